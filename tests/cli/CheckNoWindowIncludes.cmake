# cmake -DFOLDERS=<folder>|<folder>... -P CheckNoWindowIncludes.cmake
# Fails when a source under one of the folders includes a header of the window's folder, ui/: the
# command line and the app core stand beside and below the window, never on it.
string(REPLACE "|" ";" folders "${FOLDERS}")
set(offences "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE sources "${folder}/*.h" "${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]([./]*)ui/")
    foreach(line IN LISTS includes)
      string(APPEND offences "\n  ${source}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(offences)
  message(FATAL_ERROR "includes a header of the window:${offences}")
endif()
message(STATUS "no header of the window included by ${FOLDERS}")
