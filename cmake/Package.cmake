# The Debian package: `cpack -G DEB` in the build folder (scripts/package.sh builds a Release
# and calls it) makes loadprobe_<version>_amd64.deb of everything the install rules place.
include(GNUInstallDirs)

# What Debian asks of every package besides the programs: the copyright and the changelog.
set(package_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})
configure_file(${CMAKE_CURRENT_LIST_DIR}/package/changelog ${PROJECT_BINARY_DIR}/package/changelog
               @ONLY)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/package/changelog.gz
  COMMAND gzip -9n --force --keep ${PROJECT_BINARY_DIR}/package/changelog
  DEPENDS ${PROJECT_BINARY_DIR}/package/changelog
  COMMENT "Compressing the package's changelog"
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/package/changelog.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/package/copyright
              ${PROJECT_BINARY_DIR}/package/changelog.gz
        DESTINATION ${package_doc_dir})

# Everything the install rules take from the build: scripts/package.sh builds only this.
add_custom_target(package_files)
add_dependencies(package_files loadprobe loadprobe-cli loadscope loadscope-cli manual_pages
                 package_changelog)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "loadprobe maintainers <maintainers@loadprobe.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries come from the programs themselves (dpkg-shlibdeps); what they load at run time
# by name is added here: the fonts both windows draw their texts with. Qt's platform plugins
# (xcb, offscreen) ship in libqt6gui6, which the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, fonts-dejavu-core")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "processor load of positional 3D sound: benchmark and analyzer")
# CPack puts the summary above this as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "loadprobe measures how much of the processor it takes to play looping sound
sources through OpenAL Soft: first idle, then in 2D, software 3D, hardware 3D
and EAX reverb modes, on a sound card or on the built-in software renderer that
needs no sound hardware. Each run writes a results file and a run log.
loadprobe-cli runs the same benchmark from a terminal or a script.
.
loadscope opens the results files, rejects outliers and charts the load of
each mode; loadscope-cli prints the same analysis and compares many results
files in one table.")

include(CPack)
