# What `make install` puts where: the two programs, the IDF library (static, public headers
# under include/idftools), its CMake package and pkg-config file, the manual pages and the docs.
include(CMakePackageConfigHelpers)

# The IDF library as other projects link it: the readers and writers of every section and the
# board model. vrml_layer stays with slabforge: it is the converter's tessellation stage, not
# part of reading or writing IDF.
set(IDF_LIBRARY_TARGETS plane_geometry idf_core idf_outlines idf_parser)
set(IDF_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/idftools)

install(TARGETS slabforge tracelift RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${IDF_LIBRARY_TARGETS} EXPORT idftoolsTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/idftools)
install(EXPORT idftoolsTargets NAMESPACE idftools:: DESTINATION ${IDF_CMAKE_DIR})

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/idftoolsConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/idftoolsConfig.cmake
                              INSTALL_DESTINATION ${IDF_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/idftoolsConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/idftoolsConfig.cmake
              ${PROJECT_BINARY_DIR}/idftoolsConfigVersion.cmake
        DESTINATION ${IDF_CMAKE_DIR})

# The pkg-config file finds the prefix from its own place, so a tree moved or installed under
# DESTDIR still gives the right paths.
set(IDF_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH IDF_PC_PREFIX /${IDF_PC_DIR} /)
string(REGEX REPLACE "/$" "" IDF_PC_PREFIX "${IDF_PC_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/idftools.pc.in ${PROJECT_BINARY_DIR}/idftools.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/idftools.pc DESTINATION ${IDF_PC_DIR})

# Manual pages: the version comes in from project(); installed compressed, as Debian keeps them.
set(IDF_MAN_PAGES "")
foreach(page slabforge.1 tracelift.1)
    configure_file(${PROJECT_SOURCE_DIR}/docs/man/${page}.in ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/man/${page}.gz
                       COMMAND gzip -9 -n -c ${PROJECT_BINARY_DIR}/man/${page}
                               > ${PROJECT_BINARY_DIR}/man/${page}.gz
                       DEPENDS ${PROJECT_BINARY_DIR}/man/${page}
                       COMMENT "Compressing the manual page ${page}")
    list(APPEND IDF_MAN_PAGES ${PROJECT_BINARY_DIR}/man/${page}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${IDF_MAN_PAGES})
install(FILES ${IDF_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
