# Cross-builds for 32-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-i686-posix).
#
#   cmake -S . -B build-win32 --toolchain cmake/i686-w64-mingw32.cmake
#
# The posix flavour of the compilers is the one with std::thread and friends.
# Tests run under wine when it is installed (CTest's cross-compiling emulator).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(DORVIL_MINGW_TRIPLET i686-w64-mingw32)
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
