# What `cmake --install` puts under the prefix: the library, its header, the
# renderer, the documents, and the files by which other builds find the
# library (a CMake package and a pkg-config file). Included by the top-level
# CMakeLists.txt once every target exists.
include(CMakePackageConfigHelpers)

set(DORVIL_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/dorvil)

if(TARGET dorvil)
  install(TARGETS dorvil EXPORT dorvilTargets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES include/dorvil.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(EXPORT dorvilTargets NAMESPACE dorvil:: DESTINATION ${DORVIL_CMAKE_PACKAGE_DIR})

  configure_package_config_file(cmake/dorvilConfig.cmake.in ${PROJECT_BINARY_DIR}/dorvilConfig.cmake
                                INSTALL_DESTINATION ${DORVIL_CMAKE_PACKAGE_DIR})
  # Within one major version the exports and the record format stay
  # what they are; the SONAME says the same.
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/dorvilConfigVersion.cmake
                                   COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/dorvilConfig.cmake ${PROJECT_BINARY_DIR}/dorvilConfigVersion.cmake
          DESTINATION ${DORVIL_CMAKE_PACKAGE_DIR})

  # The pkg-config file finds the prefix from where it lies, so a tree
  # installed with `cmake --install --prefix` elsewhere, or moved, still works.
  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(DORVIL_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  else()
    file(RELATIVE_PATH DORVIL_PC_UP "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
    string(REGEX REPLACE "/$" "" DORVIL_PC_UP "${DORVIL_PC_UP}")
    set(DORVIL_PC_PREFIX "\${pcfiledir}/${DORVIL_PC_UP}")
  endif()
  configure_file(cmake/dorvil.pc.in ${PROJECT_BINARY_DIR}/dorvil.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/dorvil.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()

if(TARGET dorvil_cli)
  # The installed renderer finds the library beside it, in whatever prefix.
  if(NOT WIN32)
    file(RELATIVE_PATH DORVIL_BIN_TO_LIB "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${CMAKE_INSTALL_LIBDIR}")
    set_target_properties(dorvil_cli PROPERTIES INSTALL_RPATH "$ORIGIN/${DORVIL_BIN_TO_LIB}")
  endif()
  install(TARGETS dorvil_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(FILES README.md LICENSE docs/template-language.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(TARGET dorvil_cli)
  install(FILES docs/dorvil.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES examples/README.md examples/album-list.html.kiv examples/album-list.utf8.html.kiv
              examples/album-list.xml.kiv examples/footer.kiv examples/albums.txt examples/collection.html.kiv
              examples/collection.windows-1252.html.kiv examples/collection.css examples/collection.js
              examples/album-list.json.kiv examples/album-list.windows-1252.json.kiv examples/json-string.kiv
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES examples/host/README.md examples/host/CMakeLists.txt examples/host/album_host.c
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/host)
