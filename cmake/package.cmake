# `make package`: a Debian package of everything `make install` installs, under /usr.
set(IDF_PACKAGE_MAINTAINER "IDF toolkit team <idftools@localhost>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME idftools)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${IDF_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "IDF board to 3D scene converter and DXF to IDF outline tool")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "slabforge converts an IDF board file (.emn) and its library (.emp) into a 3D scene;\n\
tracelift turns the outline drawn in a DXF file into an IDF component outline file.\n\
The package also holds the static IDF library with its headers, CMake package and\n\
pkg-config file.")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps names the runtime libraries the programs link, whatever they are.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
