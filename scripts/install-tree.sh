#!/usr/bin/env bash
# install BUILD_DIR PREFIX: installs what BUILD_DIR built under $DESTDIR$PREFIX, the programs
# without their debugging information, and notes in BUILD_DIR the folders the install made.
# uninstall BUILD_DIR: removes exactly the files the last install listed in CMake's manifest
# (give the same DESTDIR: the manifest lists the paths without it), then each folder that install
# made and that is now empty, deepest first. INSTALL_RECORD names another file for that list.
set -euo pipefail
action=$1 build=$2
made=${INSTALL_RECORD:-$build/install_folders.txt}

case $action in
  install)
    prefix=$3
    [ -f "$build/cmake_install.cmake" ] || { echo "Nothing built in $build: run make build first (as a user who may use sudo)"; exit 1; }
    # Everything goes below the target: the install makes its missing ancestors and what is new in
    # it. Only that is scanned, so no folder outside (another user's, one made meanwhile) is noted.
    target=${DESTDIR:-}$prefix
    missing=$(path=$target; while [ ! -d "$path" ]; do printf '%s\n' "$path"; path=$(dirname "$path"); done)
    before=$(if [ -d "$target" ]; then find "$target" -xdev -type d; fi | sort)
    cmake --install "$build" --prefix "$prefix" --strip
    # Kept from an earlier install into the same place, so a second one forgets none of them.
    { [ -f "$made" ] && cat "$made"; [ -z "$missing" ] || printf '%s\n' "$missing";
      comm -13 <(printf '%s\n' "$before") <(find "$target" -xdev -type d | sort); } | sort -u > "$made.new"
    mv "$made.new" "$made"
    ;;
  uninstall)
    [ -f "$build/install_manifest.txt" ] || { echo "No $build/install_manifest.txt: nothing was installed from this build"; exit 1; }
    sed "s|^|${DESTDIR:-}|" "$build/install_manifest.txt" | xargs -d '\n' rm -f --
    # The MIME database the install updated forgets the project type again (a staged tree leaves it
    # to its packaging, as the install does). A database in a folder the install made, with no
    # other package's types left in it, goes with that folder.
    mime=$(grep -m1 '/share/mime/packages/tidelumine-project.xml$' "$build/install_manifest.txt" || true)
    database=${mime%/packages/*}
    if [ -n "$mime" ] && [ -f "$made" ] && grep -qxF -- "${DESTDIR:-}$database" "$made" \
      && [ -z "$(ls -A "${DESTDIR:-}$database/packages" 2>/dev/null)" ]; then
      rm -rf -- "${DESTDIR:-}$database"
    elif [ -n "$mime" ] && [ -z "${DESTDIR:-}" ] && command -v update-mime-database >/dev/null; then
      update-mime-database "$database"
    fi
    if [ -f "$made" ]; then
      sort -r "$made" | while IFS= read -r folder; do
        [ ! -d "$folder" ] || rmdir --ignore-fail-on-non-empty -- "$folder"
      done
      rm -f "$made"
    fi
    ;;
  *) echo "usage: $0 install BUILD_DIR PREFIX | uninstall BUILD_DIR" >&2; exit 2 ;;
esac
