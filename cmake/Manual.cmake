# The manual pages: doc/man/<program>.1, the project's version written into each, compressed
# into the build tree at build time (gzip -9n: no name and no time stamp, so that two builds
# give the same bytes) and installed under share/man/man1.
include(GNUInstallDirs)

set(manual_programs loadprobe loadprobe-cli loadscope loadscope-cli)
set(manual_dir ${PROJECT_BINARY_DIR}/man)
set(manual_pages "")
foreach(program IN LISTS manual_programs)
  set(page ${manual_dir}/${program}.1)
  configure_file(${PROJECT_SOURCE_DIR}/doc/man/${program}.1 ${page} @ONLY)
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND gzip -9n --force --keep ${page}
    DEPENDS ${page}
    COMMENT "Compressing the manual page of ${program}"
    VERBATIM)
  list(APPEND manual_pages ${page}.gz)
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${manual_pages})
install(FILES ${manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
