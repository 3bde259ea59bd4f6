# Installation beyond the targets of host/: the package files through which a host's
# build finds the header and the library, the font alias the forms rely on, and the
# documentation. The targets themselves are installed in host/CMakeLists.txt.
include(CMakePackageConfigHelpers)

set(ZADU_LIBRARY_NAME zaDuruvadev.so)
set(ZADU_LIBRARY_SONAME zaDuruvadev.so.${PROJECT_VERSION_MAJOR})

# CMake package: the imported targets zaDuruvadev::header and zaDuruvadev::zaDuruvadev,
# and the library's path for dlopen. Relocatable: every path is relative to the file.
install(EXPORT zaDuruvadevTargets NAMESPACE zaDuruvadev:: DESTINATION ${ZADU_INSTALL_CMAKEDIR})
set(ZADU_INSTALL_LIBRARY_FILE "${CMAKE_INSTALL_LIBDIR}/${ZADU_LIBRARY_NAME}")
configure_package_config_file(cmake/zaDuruvadevConfig.cmake.in
  ${PROJECT_BINARY_DIR}/zaDuruvadevConfig.cmake
  INSTALL_DESTINATION ${ZADU_INSTALL_CMAKEDIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR ZADU_INSTALL_LIBRARY_FILE)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zaDuruvadevConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zaDuruvadevConfig.cmake ${PROJECT_BINARY_DIR}/zaDuruvadevConfigVersion.cmake
  DESTINATION ${ZADU_INSTALL_CMAKEDIR})

# pkg-config file: written when installing, with the prefix of that installation
# (cmake --install --prefix may differ from the configured one).
install(CODE "
  set(ZADU_PC_TEMPLATE \"${PROJECT_SOURCE_DIR}/cmake/zaDuruvadev.pc.in\")
  set(ZADU_PC_STAGE \"${PROJECT_BINARY_DIR}/pkgconfig-stage\")
  set(ZADU_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(ZADU_PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(ZADU_PC_LIBRARY_NAME \"${ZADU_LIBRARY_NAME}\")
  set(ZADU_PC_SONAME \"${ZADU_LIBRARY_SONAME}\")
  set(ZADU_PC_VERSION \"${PROJECT_VERSION}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/InstallPkgConfig.cmake\")")

# The forms are laid out for Arial; the alias lets "Arial" find Liberation Sans.
# fontconfig reads it through the link in its configuration folder.
set(ZADU_FONT_ALIAS 30-zaduruvadev-arial.conf)
install(FILES scripts/fontconfig/${ZADU_FONT_ALIAS} DESTINATION ${CMAKE_INSTALL_DATADIR}/fontconfig/conf.avail)
install(CODE "
  set(ZADU_FONT_ALIAS \"${ZADU_FONT_ALIAS}\")
  set(ZADU_FONT_ALIAS_DIR \"${CMAKE_INSTALL_DATADIR}/fontconfig/conf.avail\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/InstallFontAliasLink.cmake\")")

install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
