# The Debian package (cpack -G DEB in a build folder, or scripts/make-deb.sh): the
# installed tree under /usr, with the font alias's link in /etc/fonts/conf.d.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ZADU_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "selection editor dialog over a host program's Firebird database")
set(CPACK_PACKAGE_DESCRIPTION "A shared library that a host program loads with dlopen; its showform
call shows one modal dialog in which the user keeps named selections, and returns
the SQL condition, the sort list and their descriptions. With the small host
selhost, the public header, and pkg-config and CMake package files.")
set(ZADU_DEB_MAINTAINER "zaDuruvadev developers <zaduruvadev@localhost>" CACHE STRING
  "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZADU_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Installed as into /usr itself, so that the install rules see the package's prefix
# (the font alias's link goes to /etc, not into the staging folder's /usr).
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
# The libraries the binaries link come from dpkg-shlibdeps (Qt Widgets, Svg and Print
# Support, the Firebird client); these are what they load or read at run time: Qt's
# platform plugins and German translations, the embedded Firebird engine for
# databases named by a plain path, and the font the alias names.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qt6-qpa-plugins, qt6-translations-l10n, firebird3.0-server-core, fontconfig, fonts-liberation2")
set(CPACK_STRIP_FILES ON)
include(CPack)
