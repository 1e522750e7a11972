#!/usr/bin/env bash
# Runs a validator, or skips (ctest's status 77) with the reason where it is not installed.
# usage: run-if-installed.sh DEBIAN-PACKAGE COMMAND [ARGUMENT...]
package=$1
shift
if ! command -v "$1" >/dev/null; then
  echo "skipped: $1 is not installed (Debian package $package)"
  exit 77
fi
exec "$@"
