# Installs SAMPLE with `tidelumine-cli desktop --apply` for 21 June under a fake HOME (GNOME's
# settings in a keyfile there, no systemd user manager), then checks that --status lists it, that
# --refresh --date 2026-12-21 moves the setting to a new slideshow, and that --remove takes its files
# and its autostart entry away and puts the earlier background back. Passed: CLI, SAMPLE, SCRATCH.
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
run(0 "${CLI}" desktop "${SAMPLE}" --apply --location 52.37,4.9 --date 2026-06-21)
expect("desktop --remove \"Seaside\"")
expect("${home}/.config/autostart/tidelumine-wallpaper-refresh.desktop")

run(0 "${CLI}" desktop --status)
expect("Seaside\n")
expect("place: 52.37, 4.9")
expect("times for: 2026-06-21")
expect("at log-in, by the autostart entry")

set(folder "${home}/.local/share/backgrounds/Seaside")
run(0 gsettings get org.gnome.desktop.background picture-uri)
expect("${folder}/Seaside-a.xml")
run(0 "${CLI}" desktop --refresh --date 2026-12-21)
run(0 gsettings get org.gnome.desktop.background picture-uri)
expect("${folder}/Seaside-b.xml")
if(EXISTS "${folder}/Seaside-a.xml" OR NOT EXISTS "${folder}/Seaside-b.xml")
  message(FATAL_ERROR "the refresh did not move from Seaside-a.xml to Seaside-b.xml")
endif()
run(0 "${CLI}" desktop --status)
expect("times for: 2026-12-21")

run(1 "${CLI}" desktop --remove Elsewhere)
run(0 "${CLI}" desktop --remove Seaside)
run(0 gsettings get org.gnome.desktop.background picture-uri)
expect("file:///earlier.jpg")
if(EXISTS "${folder}" OR EXISTS "${home}/.local/share/gnome-background-properties/Seaside.xml"
   OR EXISTS "${home}/.config/autostart/tidelumine-wallpaper-refresh.desktop")
  message(FATAL_ERROR "files of the removed wallpaper are left")
endif()
run(0 "${CLI}" desktop --status)
expect("No desktop wallpaper is installed by this program.")
file(REMOVE_RECURSE "${SCRATCH}")
