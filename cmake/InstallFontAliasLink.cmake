# Runs at install time (from an install(CODE) rule that sets ZADU_FONT_ALIAS and
# ZADU_FONT_ALIAS_DIR): links the font alias into fontconfig's configuration folder
# of this installation, /etc/fonts/conf.d for the prefix /usr (as GNUInstallDirs
# places /usr's configuration in /etc), <prefix>/etc/fonts/conf.d otherwise.
block(PROPAGATE CMAKE_INSTALL_MANIFEST_FILES)
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
if(prefix STREQUAL "/usr")
  set(link_dir "/etc/fonts/conf.d")
else()
  set(link_dir "${prefix}/etc/fonts/conf.d")
endif()
# Relative, so that the link stays right inside a package or a staging folder.
file(RELATIVE_PATH target "${link_dir}" "${prefix}/${ZADU_FONT_ALIAS_DIR}/${ZADU_FONT_ALIAS}")
set(link "$ENV{DESTDIR}${link_dir}/${ZADU_FONT_ALIAS}")
message(STATUS "Installing: ${link} -> ${target}")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${link_dir}")
file(CREATE_LINK "${target}" "${link}" SYMBOLIC)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${link_dir}/${ZADU_FONT_ALIAS}")
endblock()
