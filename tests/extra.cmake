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

  if(WIN32)
    add_test(NAME exported_symbols
             COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/check_dll.sh ${CMAKE_OBJDUMP} $<TARGET_FILE:dorvil>)
  else()
    add_test(NAME exported_symbols
             COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/check_exports.sh ${CMAKE_NM} $<TARGET_FILE:dorvil>)
  endif()
endif()

if(TARGET dorvil_cli)
  if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
    # The script runs the renderer as a program of its own: through a wrapper
    # that starts it under the emulator with the DLL on its path.
    file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/dorvil_emulated
         CONTENT "#!/bin/sh\nexec sh ${CMAKE_CURRENT_SOURCE_DIR}/emulated_program.sh \"${CMAKE_CROSSCOMPILING_EMULATOR}\" \"$<TARGET_FILE_DIR:dorvil>\" \"$<TARGET_FILE:dorvil_cli>\" \"$@\"\n"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    add_test(NAME command_line COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/cli_test.sh
                                            ${CMAKE_CURRENT_BINARY_DIR}/dorvil_emulated)
    set_tests_properties(command_line PROPERTIES ENVIRONMENT DORVIL_TEST_WINDOWS=1)
  elseif(NOT CMAKE_CROSSCOMPILING)
    add_test(NAME command_line COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/cli_test.sh $<TARGET_FILE:dorvil_cli>)
  endif()
endif()

# The C host once more under valgrind's memory checker: no invalid access and
# no leak over the library's whole life, from load to unload. Valgrind cannot
# run programs built with sanitizers, so only in a build without them.
if(TARGET c_host AND NOT DORVIL_SANITIZE AND NOT CMAKE_CROSSCOMPILING)
  find_program(DORVIL_VALGRIND valgrind)
  if(DORVIL_VALGRIND)
    add_test(NAME c_host_valgrind
             COMMAND ${DORVIL_VALGRIND} --error-exitcode=1 --leak-check=full
                     --errors-for-leak-kinds=definite,indirect $<TARGET_FILE:c_host> $<TARGET_FILE:dorvil>)
  endif()
endif()

# The allocation failure test also runs exports through the shared library's
# own five functions. Not on Windows: a DLL's allocations never reach the
# program's operator new there.
if(TARGET dorvil AND TARGET test_allocation_failure AND NOT WIN32)
  target_compile_definitions(test_allocation_failure PRIVATE DORVIL_LIBRARY_PATH="$<TARGET_FILE:dorvil>")
  add_dependencies(test_allocation_failure dorvil)
endif()

# The scanner of the command-line renderer: its plain parts as a unit test,
# and the whole of --scan over a folder of tagged files made at test time
# (skipped, with a message, without TagLib or the tools that make them).
if(TARGET test_scan_albums)
  target_link_libraries(test_scan_albums PRIVATE dorvil_cli_parts)
endif()
# The JSON export is read back with the renderer's JSON library.
if(TARGET test_examples AND TARGET dorvil_cli_parts)
  target_link_libraries(test_examples PRIVATE dorvil_cli_parts)
endif()
if(TARGET test_covers)
  target_link_libraries(test_covers PRIVATE dorvil_cli_parts)
endif()
if(TARGET dorvil_cli AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME command_line_scan COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scan_test.sh $<TARGET_FILE:dorvil_cli>)
  set_tests_properties(command_line_scan PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900)
  add_test(NAME command_line_covers COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/covers_test.sh $<TARGET_FILE:dorvil_cli>)
  set_tests_properties(command_line_covers PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900)
endif()
