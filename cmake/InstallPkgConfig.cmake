# Runs at install time (from an install(CODE) rule that sets the ZADU_PC_ variables):
# writes zaDuruvadev.pc with the prefix of this installation and installs it.
block(PROPAGATE CMAKE_INSTALL_MANIFEST_FILES)
get_filename_component(ZADU_PC_PREFIX "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
# One staging file per prefix, so two installations at once do not share it.
string(MD5 prefix_key "${ZADU_PC_PREFIX}")
set(staged "${ZADU_PC_STAGE}/${prefix_key}/zaDuruvadev.pc")
configure_file("${ZADU_PC_TEMPLATE}" "${staged}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${ZADU_PC_LIBDIR}/pkgconfig" TYPE FILE FILES "${staged}")
endblock()
