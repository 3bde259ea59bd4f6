# The installation's folders. On Debian the library folder carries the multiarch
# triplet for every prefix (lib/x86_64-linux-gnu), as the system's own libraries do,
# so that /usr, /usr/local and a private prefix all have the same layout; the
# documentation folder is named after the Debian package.
set(ZADU_PACKAGE_NAME zaduruvadev)
if(NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR} AND CMAKE_LIBRARY_ARCHITECTURE AND EXISTS /etc/debian_version)
  set(CMAKE_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}" CACHE PATH "Object code libraries (LIBDIR)")
endif()
# An empty value stands for GNUInstallDirs' default (share/doc/<project>).
if(NOT CMAKE_INSTALL_DOCDIR)
  set(CMAKE_INSTALL_DOCDIR "share/doc/${ZADU_PACKAGE_NAME}" CACHE PATH "Documentation root (DOCDIR)" FORCE)
endif()
include(GNUInstallDirs)

# Where the CMake package file lies, found by find_package(zaDuruvadev) under the prefix.
set(ZADU_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/zaDuruvadev")
