# Tests of the shared library from outside: a host written in C that loads it
# at run time, the check of its exported names, and the command-line renderer
# run as a program. Included by tests/CMakeLists.txt.
if(TARGET dorvil)
  add_executable(c_host ${CMAKE_CURRENT_SOURCE_DIR}/c_host.c)
  set_target_properties(c_host PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
  target_include_directories(c_host PRIVATE ${PROJECT_SOURCE_DIR}/include)
  target_compile_definitions(c_host PRIVATE DORVIL_VERSION="${PROJECT_VERSION}")
  target_link_libraries(c_host PRIVATE ${CMAKE_DL_LIBS})
  # Loaded with dlopen, not linked: build it with the host.
  add_dependencies(c_host dorvil)
  add_test(NAME c_host COMMAND c_host $<TARGET_FILE:dorvil>)

  add_test(NAME exported_symbols
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/check_exports.sh ${CMAKE_NM} $<TARGET_FILE:dorvil>)
endif()

if(TARGET dorvil_cli)
  add_test(NAME command_line COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/cli_test.sh $<TARGET_FILE:dorvil_cli>)
endif()

# The C host once more under valgrind's memory checker: no invalid access and
# no leak over the library's whole life, from load to unload. Valgrind cannot
# run programs built with sanitizers, so only in a build without them.
if(TARGET c_host AND NOT DORVIL_SANITIZE)
  find_program(DORVIL_VALGRIND valgrind)
  if(DORVIL_VALGRIND)
    add_test(NAME c_host_valgrind
             COMMAND ${DORVIL_VALGRIND} --error-exitcode=1 --leak-check=full
                     --errors-for-leak-kinds=definite,indirect $<TARGET_FILE:c_host> $<TARGET_FILE:dorvil>)
  endif()
endif()

# The allocation failure test also runs exports through the shared library's
# own five functions.
if(TARGET dorvil AND TARGET test_allocation_failure)
  target_compile_definitions(test_allocation_failure PRIVATE DORVIL_LIBRARY_PATH="$<TARGET_FILE:dorvil>")
  add_dependencies(test_allocation_failure dorvil)
endif()
