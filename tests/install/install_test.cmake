# Installs the build into a fresh prefix and starts the installed game from there, headless,
# from another working folder and without --data: it must find its own data and reach the menu.
#   cmake -DBUILD=<build dir> -DPREFIX=<empty folder to install into> -P install_test.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}")
endif()

set(id example.inkfall.Inkfall)
foreach(file
    bin/inkfall
    share/inkfall/project.json
    share/inkfall/links.json
    share/inkfall/scenes/MainMenu.json
    share/inkfall/screenshots/play.png
    share/inkfall/screenshots/menu.png
    share/applications/${id}.desktop
    share/metainfo/${id}.metainfo.xml
    share/icons/hicolor/scalable/apps/${id}.svg
    share/icons/hicolor/48x48/apps/${id}.png
    share/icons/hicolor/256x256/apps/${id}.png)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# The desktop entry starts the installed binary by name and shows the installed icon.
file(READ "${PREFIX}/share/applications/${id}.desktop" desktop)
foreach(line "Type=Application" "Exec=inkfall" "Icon=${id}" "Categories=Game;")
  string(FIND "${desktop}" "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()
find_program(APPSTREAMCLI appstreamcli)
if(APPSTREAMCLI)
  execute_process(COMMAND "${APPSTREAMCLI}" validate --no-net "${PREFIX}/share/metainfo/${id}.metainfo.xml"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the metainfo does not validate:\n${out}")
  endif()
endif()

file(MAKE_DIRECTORY "${PREFIX}/elsewhere")
execute_process(COMMAND "${PREFIX}/bin/inkfall" --headless --frames 200 --user-dir "${PREFIX}/user"
                        --log "${PREFIX}/log.txt"
                WORKING_DIRECTORY "${PREFIX}/elsewhere"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed game exited with ${rc}:\n${out}")
endif()
file(READ "${PREFIX}/log.txt" log)
foreach(line "Data folder: ${PREFIX}/share/inkfall" "Loaded scene \"MainMenu\"")
  string(FIND "${log}" "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the installed game's log lacks '${line}':\n${log}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
message(STATUS "installed into ${PREFIX} and started from there")
