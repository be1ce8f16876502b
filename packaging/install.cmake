# A real install (GNU install dirs): the game, its data under share/inkfall, the desktop entry,
# icons in the hicolor theme (SVG and PNG sizes drawn at install time), the AppStream
# metainfo, and screenshots the game makes of itself as it is installed. `cpack` builds a .deb
# of the same.
include(GNUInstallDirs)

set(INKFALL_APP_ID example.inkfall.Inkfall)
set(INKFALL_ICON_SIZES 16 24 32 48 64 128 256 512)

# The installed binary finds its data beside it, wherever the prefix is.
file(RELATIVE_PATH INKFALL_INSTALLED_DATA_RELATIVE "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_FULL_DATADIR}/inkfall")
# (A generated header rather than a definition, so the precompiled header stays shared.)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/inkfall_install_paths.h CONTENT
  "#pragma once\n// Made by CMake: where the installed data lies from the installed binary.\n#define INKFALL_INSTALLED_DATA_RELATIVE \"${INKFALL_INSTALLED_DATA_RELATIVE}\"\n")
target_include_directories(inkfall_engine PRIVATE ${CMAKE_BINARY_DIR}/generated)

install(TARGETS inkfall RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/inkfall)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${INKFALL_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${INKFALL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
set(INKFALL_ICON_SVG ${CMAKE_SOURCE_DIR}/data/sprites/menu/ink_drop.svg)
install(FILES ${INKFALL_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${INKFALL_APP_ID}.svg)

# Drawn when installing, into the destination (file(INSTALL) adds DESTDIR itself).
install(CODE "
  set(root \"\${CMAKE_INSTALL_PREFIX}\")
  set(work \"${CMAKE_BINARY_DIR}/install-work\")
  file(REMOVE_RECURSE \"\${work}\")
  execute_process(COMMAND \"$<TARGET_FILE:icon_render>\" \"${INKFALL_ICON_SVG}\" \"\${work}/icons\"
                          ${INKFALL_ICON_SIZES} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR \"icon_render failed: \${rc}\")
  endif()
  foreach(size ${INKFALL_ICON_SIZES})
    file(INSTALL \"\${work}/icons/\${size}x\${size}.png\"
         DESTINATION \"\${root}/${CMAKE_INSTALL_DATADIR}/icons/hicolor/\${size}x\${size}/apps\"
         RENAME ${INKFALL_APP_ID}.png)
  endforeach()
  # The game's own pictures of itself: a level in play and the menu.
  foreach(shot \"play;GameplayDTS;95\" \"menu;MainMenu;200\")
    list(GET shot 0 name)
    list(GET shot 1 scene)
    list(GET shot 2 frame)
    math(EXPR frames \"\${frame} + 1\")
    execute_process(COMMAND \"$<TARGET_FILE:inkfall>\" --headless --data \"${CMAKE_SOURCE_DIR}/data\"
                            --scene \${scene} --user-dir \"\${work}/user-\${name}\"
                            --input \"${CMAKE_SOURCE_DIR}/packaging/screenshots/\${name}.input\"
                            --frames \${frames} --screenshot \"\${work}/\${name}.png@\${frame}\"
                    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
    if(NOT rc EQUAL 0 OR NOT EXISTS \"\${work}/\${name}.png\")
      message(FATAL_ERROR \"the \${name} screenshot was not made (\${rc})\")
    endif()
    file(INSTALL \"\${work}/\${name}.png\"
         DESTINATION \"\${root}/${CMAKE_INSTALL_DATADIR}/inkfall/screenshots\")
  endforeach()
  file(REMOVE_RECURSE \"\${work}\")
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME inkfall)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Draw one stroke and let it fall: a physics puzzle game")
set(CPACK_PACKAGE_CONTACT "Inkfall Games <games@inkfall.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)
