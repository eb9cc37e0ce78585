# What `cmake --install` lays out under its prefix, and the Debian package CPack makes of it.
# The program finds its data from where it runs (src/platform/paths.cpp): games/gemtide and
# share/games/gemtide/ stay together, whatever the prefix, as Debian lays out its games.
set(GEMTIDE_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
set(GEMTIDE_STAGED ${CMAKE_BINARY_DIR}/packaging)

install(TARGETS gemtide RUNTIME DESTINATION games)
install(DIRECTORY scenes assets DESTINATION share/games/gemtide PATTERN README.md EXCLUDE)
install(FILES ${GEMTIDE_PACKAGING}/gemtide.desktop DESTINATION share/applications)
install(FILES ${GEMTIDE_PACKAGING}/io.github.gemtide.Gemtide.metainfo.xml DESTINATION share/metainfo)
install(FILES ${GEMTIDE_PACKAGING}/gemtide.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${GEMTIDE_PACKAGING}/copyright DESTINATION share/doc/gemtide)

# The icon theme's fixed sizes, drawn from the same SVG as the window's icon.
add_executable(gemtide_render_icon ${GEMTIDE_PACKAGING}/render_icon.cpp)
target_link_libraries(gemtide_render_icon PRIVATE gemtide_frontend)
set(staged "")
foreach(size 16 22 24 32 48 64 128 256)
  set(png ${GEMTIDE_STAGED}/icons/${size}x${size}/gemtide.png)
  # A sanitized build draws them too; SDL's own allocations are no finding of ours.
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GEMTIDE_STAGED}/icons/${size}x${size}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
      $<TARGET_FILE:gemtide_render_icon> ${size} ${png}
    DEPENDS gemtide_render_icon VERBATIM)
  install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps)
  list(APPEND staged ${png})
endforeach()

# Debian wants the manual and the changelog compressed, without a name or time in the header.
foreach(file gemtide.6 changelog)
  set(gz ${GEMTIDE_STAGED}/${file}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E copy ${GEMTIDE_PACKAGING}/${file} ${GEMTIDE_STAGED}/${file}
    COMMAND gzip -9nf ${GEMTIDE_STAGED}/${file}
    DEPENDS ${GEMTIDE_PACKAGING}/${file} VERBATIM)
  list(APPEND staged ${gz})
endforeach()
install(FILES ${GEMTIDE_STAGED}/gemtide.6.gz DESTINATION share/man/man6)
install(FILES ${GEMTIDE_STAGED}/changelog.gz DESTINATION share/doc/gemtide)
add_custom_target(gemtide_desktop_files ALL DEPENDS ${staged})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gemtide)
set(CPACK_PACKAGE_VENDOR "The Gemtide developers")
set(CPACK_PACKAGE_CONTACT "The Gemtide developers <gemtide@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "timed match-3 puzzle game")
set(CPACK_PACKAGE_DESCRIPTION
  "Swap neighbouring gems to line up three or more of a kind, let the
cascades fall, and beat the clock. Special gems shuffle or clear the
board, blow up a cross, swallow the gems around them or give time back,
while others freeze gems, cloud the board or take time away. Best scores
and levels are kept between games.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)  # the build's debugging data stays in the build
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The runtime libraries the program links, as dpkg-shlibdeps finds them, and the fonts of the
# labels (src/platform/paths.h).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-comfortaa, fonts-dejavu-core")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
