# MODE=note: generates the German locale into LOCALE_DIR when the machine has none, and writes to
# SNAPSHOT every file and folder, with its size and change time, under the folders of HOME that this
# program, its desktop integration or its tests could write, and the temporary folder's entries of
# its names. MODE=compare: fails naming what differs from SNAPSHOT now.

# The real temporary folder, not the suite's own that TMPDIR names in a test.
set(temporary /tmp)
set(watched
  .local/share/tidelumine .local/share/backgrounds .local/share/wallpapers
  .local/share/gnome-background-properties .local/share/mime .local/share/applications
  .local/share/thumbnailers .local/state/tidelumine
  .config/Tidelumine .config/tidelumine .config/systemd/user .config/autostart .config/dconf
  .config/glib-2.0 .config/plasma-org.kde.plasma.desktop-appletsrc
  .cache/Tidelumine .cache/tidelumine)

function(describe path out)
  file(TIMESTAMP "${path}" changed "%s" UTC)
  if(IS_DIRECTORY "${path}")
    set(${out} "${path} folder ${changed}" PARENT_SCOPE)
  else()
    file(SIZE "${path}" size)
    set(${out} "${path} ${size} ${changed}" PARENT_SCOPE)
  endif()
endfunction()

function(listing out)
  set(lines "")
  # A build configured with no home has none to watch.
  if(HOME STREQUAL "")
    set(watched "")
  endif()
  foreach(folder IN LISTS watched)
    set(root "${HOME}/${folder}")
    if(NOT EXISTS "${root}")
      list(APPEND lines "${root} absent")
      continue()
    endif()
    describe("${root}" line)
    list(APPEND lines "${line}")
    if(IS_DIRECTORY "${root}")
      file(GLOB_RECURSE entries LIST_DIRECTORIES true "${root}/*")
      foreach(entry IN LISTS entries)
        describe("${entry}" line)
        list(APPEND lines "${line}")
      endforeach()
    endif()
  endforeach()
  file(GLOB ours LIST_DIRECTORIES true "${temporary}/*tidelumine*" "${temporary}/*Tidelumine*")
  foreach(entry IN LISTS ours)
    list(APPEND lines "${entry} present")
  endforeach()
  list(SORT lines)
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "note")
  execute_process(COMMAND locale -a OUTPUT_VARIABLE installed ERROR_QUIET)
  if(NOT installed MATCHES "(^|\n)de_DE\\.(utf8|UTF-8)(\n|$)" AND NOT EXISTS "${LOCALE_DIR}/de_DE.UTF-8")
    file(MAKE_DIRECTORY "${LOCALE_DIR}")
    execute_process(COMMAND localedef -i de_DE -f UTF-8 "${LOCALE_DIR}/de_DE.UTF-8"
      RESULT_VARIABLE generated OUTPUT_QUIET ERROR_QUIET)
    if(NOT EXISTS "${LOCALE_DIR}/de_DE.UTF-8")
      message(STATUS "No German locale (${generated}): the locale tests will skip")
    endif()
  endif()
  listing(lines)
  list(JOIN lines "\n" text)
  file(WRITE "${SNAPSHOT}" "${text}\n")
elseif(MODE STREQUAL "compare")
  if(NOT EXISTS "${SNAPSHOT}")
    message(FATAL_ERROR "No ${SNAPSHOT}: the suite's set-up did not run")
  endif()
  file(STRINGS "${SNAPSHOT}" before)
  listing(after)
  set(gone "${before}")
  set(came "${after}")
  list(REMOVE_ITEM gone ${after})
  list(REMOVE_ITEM came ${before})
  file(REMOVE "${SNAPSHOT}")
  if(gone OR came)
    list(JOIN gone "\n  " was)
    list(JOIN came "\n  " is)
    message(FATAL_ERROR "The tests changed the real home or temporary folder.\nBefore:\n  ${was}\nAfter:\n  ${is}")
  endif()
else()
  message(FATAL_ERROR "MODE is note or compare")
endif()
