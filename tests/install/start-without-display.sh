#!/usr/bin/env bash
# The window program without any display says so and fails, and so do it and the previewer given a
# display that cannot be reached; the helpers answer --help and --version on stdout without one.
set -u
app=$1 thumbnailer=$2 previewer=$3 package=$4
failed=0
fail() { echo "FAIL: $*"; failed=1; }

message=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$app" 2>&1 >/dev/null)
status=$?
[ "$status" -eq 1 ] || fail "tidelumine without a display exited $status, not 1"
[[ "$message" == *"no display found"*"xvfb-run"*"QT_QPA_PLATFORM=offscreen"* ]] || fail "tidelumine said: $message"

# An X display no server listens on (Xvfb -a numbers its displays from 99 up): one line that names
# it, exit status 1, not Qt's abort. The previewer also without any display.
unreachable() {
  local expected=$1
  shift
  message=$("$@" 2>&1 >/dev/null)
  status=$?
  [ "$status" -eq 1 ] || fail "$* exited $status, not 1: $message"
  [[ "$message" == *"$expected"* && "$message" != *$'\n'* ]] || fail "$* said: $message"
}
unreachable "tidelumine: cannot reach the display :77" \
  env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:77 "$app" "$package"
unreachable "tidelumine-quicklook: cannot reach the display :77" \
  env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:77 "$previewer" "$package"
unreachable "tidelumine-quicklook: no display found" \
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$previewer" "$package"

for program in "$thumbnailer" "$previewer"; do
  name=$(basename "$program")
  for option in --help --version; do
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$option" 2>/dev/null)
    status=$?
    [ "$status" -eq 0 ] || fail "$name $option exited $status"
    case $option in
      --help) [[ "$out" == "usage: $name"* ]] || fail "$name --help printed: $out" ;;
      --version) [[ "$out" =~ ^$name\ [0-9]+\.[0-9]+ ]] || fail "$name --version printed: $out" ;;
    esac
  done
done
exit $failed
