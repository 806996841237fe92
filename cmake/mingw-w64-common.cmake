# What both MinGW-w64 toolchain files share; they set DORVIL_MINGW_TRIPLET
# and CMAKE_SYSTEM_PROCESSOR first.
#
# The posix flavour of the compilers is the one with std::thread and friends.
# Tests run under wine when it is installed (CTest's cross-compiling emulator).
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${DORVIL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DORVIL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${DORVIL_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${DORVIL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(DORVIL_WINE wine)
if(DORVIL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DORVIL_WINE})
endif()
