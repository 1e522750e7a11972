# The command line's exit statuses and messages as a script meets them: output that cannot be
# written, each command's own --help, --option=value and --, usage errors that say what is allowed,
# and failures that name the file and the cause. Passed: CLI, SAMPLE (a package), SCRATCH.
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/damaged.vorrind" "${SCRATCH}/folder.heic")
file(WRITE "${SCRATCH}/text.heic" "not a picture\n")
file(WRITE "${SCRATCH}/damaged.vorrind/project.json" "{\n  \"version\": \"1.0\",\n  \"images\": [ , ]\n}\n")
file(GLOB frames "${SAMPLE}/images/*.png")
list(GET frames 0 png)

# Runs the command line (through sh when the row redirects a stream), checks its exit status and
# that what it printed holds `text`; `absent`, when given, must not appear.
function(row expected_status text absent)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  set(said "${output}${errors}")
  if(NOT result EQUAL expected_status)
    message(SEND_ERROR "${ARGN}: exit status ${result}, not ${expected_status}:\n${said}")
  endif()
  string(FIND "${said}" "${text}" at)
  if(at EQUAL -1)
    message(SEND_ERROR "${ARGN}: no \"${text}\" in:\n${said}")
  endif()
  if(NOT absent STREQUAL "")
    string(FIND "${said}" "${absent}" at)
    if(NOT at EQUAL -1)
      message(SEND_ERROR "${ARGN}: \"${absent}\" in:\n${said}")
    endif()
  endif()
endfunction()

set(out "${SCRATCH}/out.heic")

# Output that was not written is no success.
row(1 "output could not be written: No space left on device" "" sh -c "\"$0\" --help >/dev/full" "${CLI}")
row(1 "output could not be written: Bad file descriptor" "" sh -c "\"$0\" --version >&-" "${CLI}")
row(0 "usage: tidelumine-cli desktop" "" "${CLI}" --help)

# Each command answers --help with its own usage.
row(0 "usage: tidelumine-cli export PACKAGE" "open-heic" "${CLI}" export --help)
row(0 "usage: tidelumine-cli open-heic" "desktop" "${CLI}" open-heic "${SAMPLE}" -h)
row(0 "usage: tidelumine-cli desktop" "export" "${CLI}" desktop --help --gnome)
row(0 "usage: tidelumine-cli export PACKAGE" "open-heic" "${CLI}" help export)
row(2 "no help for frobnicate" "" "${CLI}" help frobnicate)
# -V is --version, as most programs have it.
row(0 "tidelumine-cli " "usage" "${CLI}" -V)

# Usage errors exit 2 and say what is allowed; a joined value is read as a separate one is.
row(2 "--canvas 0x0: The custom width “0” is below 1 pixel. Each side is a whole number of pixels from 1 to 16384."
  "" "${CLI}" export "${SAMPLE}" "${out}" --canvas 0x0)
row(2 "--canvas 20000x90: The custom width “20000” is above 16384" "" "${CLI}" export "${SAMPLE}" "${out}" --canvas=20000x90)
row(2 "--location takes LATITUDE,LONGITUDE in degrees, not \"0x10,0\"" ""
  "${CLI}" desktop "${SAMPLE}" --gnome "${SCRATCH}/gnome" --location 0x10,0)
row(2 "--location takes" "" "${CLI}" desktop "${SAMPLE}" --gnome "${SCRATCH}/gnome" --location=1e1,0)
row(2 "--dither takes no value" "" "${CLI}" export "${SAMPLE}" "${out}" --dither=yes)
row(2 "unknown option --sharpen" "" "${CLI}" export "${SAMPLE}" "${out}" --sharpen=2)

# After -- a name that starts with a dash is a file; every failure names its file and the cause.
row(1 "“-missing.heic”: No such file or directory" "" "${CLI}" open-heic -- -missing.heic "${SCRATCH}/Out")
row(1 "is not a HEIC image: it is a PNG picture." "" "${CLI}" open-heic "${png}" "${SCRATCH}/Out")
row(1 "“${SCRATCH}/text.heic” is not a HEIC image: it is no picture at all." ""
  "${CLI}" open-heic "${SCRATCH}/text.heic" "${SCRATCH}/Out")
row(1 "“${SCRATCH}/damaged.vorrind/project.json”, line 3, column 15: " ""
  "${CLI}" export "${SCRATCH}/damaged.vorrind" "${out}")
row(1 "“${SCRATCH}/text.heic/gnome”: Not a directory" ""
  "${CLI}" desktop "${SAMPLE}" --gnome "${SCRATCH}/text.heic/gnome" --location=1,1)
row(1 "${SCRATCH}/folder.heic" "Success" "${CLI}" export "${SAMPLE}" "${SCRATCH}/folder.heic" --canvas 160x90 --no-upscale)

file(REMOVE_RECURSE "${SCRATCH}")
