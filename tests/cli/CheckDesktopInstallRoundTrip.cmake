# Installs SAMPLE with `tidelumine-cli desktop --apply` under a fake HOME (GNOME's settings in a
# keyfile there, no systemd user manager): for 21 June as a preview, then for today. Checks that
# --status lists it, that --refresh --date 2026-12-21 moves the setting to a new slideshow, that a
# dark picture the user chose stays theirs, and that --remove takes its files and its autostart
# entry away and puts the earlier background back. Passed: CLI, SAMPLE, SCRATCH.
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/home" "${SCRATCH}/run")
set(home "${SCRATCH}/home")
set(environment --unset=XDG_DATA_HOME --unset=XDG_CONFIG_HOME --unset=DBUS_SESSION_BUS_ADDRESS --unset=DISPLAY
    HOME=${home} XDG_RUNTIME_DIR=${SCRATCH}/run XDG_CURRENT_DESKTOP=GNOME GSETTINGS_BACKEND=keyfile TZ=UTC0)

function(run expected_status)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${environment} ${ARGN}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result EQUAL expected_status)
    message(FATAL_ERROR "${ARGN}: exit status ${result}, not ${expected_status}:\n${output}${errors}")
  endif()
  set(said "${output}${errors}" PARENT_SCOPE)
endfunction()

function(expect text)
  string(FIND "${said}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no \"${text}\" in:\n${said}")
  endif()
endfunction()

run(0 gsettings set org.gnome.desktop.background picture-uri file:///earlier.jpg)
set(folder "${home}/.local/share/backgrounds/Seaside")
set(entry "${home}/.config/autostart/tidelumine-wallpaper-refresh.desktop")

# Another day's times are a preview: no daily refresh is set up to undo them, and none does.
run(0 "${CLI}" desktop "${SAMPLE}" --apply --location 52.37,4.9 --date 2026-06-21)
expect("a preview")
if(EXISTS "${entry}")
  message(FATAL_ERROR "a preview set up a daily refresh")
endif()
run(0 "${CLI}" desktop --status)
expect("times for: 2026-06-21 (a preview for that day: never refreshed)")
run(0 "${CLI}" desktop --refresh)
expect("keeps the times of 2026-06-21")

# Today's times are kept up to date, by the command line found where it is.
string(TIMESTAMP today "%Y-%m-%d" UTC)
run(0 "${CLI}" desktop "${SAMPLE}" --apply --location 52.37,4.9)
expect("desktop --remove \"Seaside\"")
expect("${entry}")
file(READ "${entry}" text)
get_filename_component(program "${CLI}" REALPATH)
string(FIND "${text}" "Exec=\"${program}\" desktop --refresh" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the autostart entry does not run ${program}:\n${text}")
endif()

run(0 "${CLI}" desktop --status)
expect("Seaside\n")
expect("place: 52.37, 4.9")
expect("times for: ${today} (last refreshed)")
expect("shown: yes")
expect("at log-in, by the autostart entry")

run(0 gsettings get org.gnome.desktop.background picture-uri)
expect("${folder}/Seaside-b.xml")
run(0 "${CLI}" desktop --refresh --date 2026-12-21)
run(0 gsettings get org.gnome.desktop.background picture-uri)
expect("${folder}/Seaside-a.xml")
if(EXISTS "${folder}/Seaside-b.xml" OR NOT EXISTS "${folder}/Seaside-a.xml")
  message(FATAL_ERROR "the refresh did not move from Seaside-b.xml to Seaside-a.xml")
endif()
run(0 "${CLI}" desktop --status)
expect("times for: 2026-12-21")

# The user's own dark picture, chosen in Settings, stays through a refresh and a removal.
run(0 gsettings set org.gnome.desktop.background picture-uri-dark file:///mine.jpg)
run(0 "${CLI}" desktop --status)
expect("shown: no longer")
run(0 "${CLI}" desktop --refresh --date 2026-12-22)
run(0 gsettings get org.gnome.desktop.background picture-uri-dark)
expect("file:///mine.jpg")

run(1 "${CLI}" desktop --remove Elsewhere)
run(0 "${CLI}" desktop --remove Seaside)
run(0 gsettings get org.gnome.desktop.background picture-uri)
expect("file:///earlier.jpg")
run(0 gsettings get org.gnome.desktop.background picture-uri-dark)
expect("file:///mine.jpg")
if(EXISTS "${folder}" OR EXISTS "${home}/.local/share/gnome-background-properties/Seaside.xml"
   OR EXISTS "${entry}")
  message(FATAL_ERROR "files of the removed wallpaper are left")
endif()
run(0 "${CLI}" desktop --status)
expect("No desktop wallpaper is installed by this program.")
file(REMOVE_RECURSE "${SCRATCH}")
