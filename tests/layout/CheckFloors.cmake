# cmake -DROOT=<source tree> -P CheckFloors.cmake
# Fails when a source includes a header of a folder on a higher floor or beside its own. The floors,
# from the ground up: platform; model and generation; engine; app and desktop; ui; shell. The command
# line stands on app and desktop beside the window, never on it; the extensions on the ground alone.
set(reaches_platform platform)
set(reaches_model platform model)
set(reaches_generation platform model generation)
set(reaches_engine ${reaches_generation} engine)
set(reaches_app ${reaches_engine} app)
set(reaches_desktop ${reaches_engine} desktop)
set(reaches_ui ${reaches_engine} app desktop ui)
set(reaches_shell ${reaches_ui} shell)
set(reaches_cli ${reaches_engine} app desktop cli)
set(reaches_extensions platform extensions)
set(floors platform model generation engine app desktop ui shell cli extensions)

cmake_policy(SET CMP0057 NEW)
set(offences "")
foreach(floor IN LISTS floors)
  file(GLOB_RECURSE sources "${ROOT}/${floor}/*.h" "${ROOT}/${floor}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      if(line MATCHES "include[ \t]*\"([./]*)([a-z]+)/" AND CMAKE_MATCH_2 IN_LIST floors
          AND NOT CMAKE_MATCH_2 IN_LIST reaches_${floor})
        string(APPEND offences "\n  ${source}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(offences)
  message(FATAL_ERROR "includes a header above or beside its floor:${offences}")
endif()
message(STATUS "every include of ${ROOT} stays on its floor or below")
