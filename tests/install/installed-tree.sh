#!/usr/bin/env bash
# Installing the build as `make install` does, staged into an empty folder, puts every file a
# desktop, a software centre, man and bash look for where they look; `make uninstall` then leaves
# not a file nor a folder of it behind.
set -u
build=$1 scripts=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
export DESTDIR=$stage/root INSTALL_RECORD=$stage/folders.txt
prefix=$DESTDIR/usr/local
bash "$scripts/install-tree.sh" install "$build" /usr/local >/dev/null || { echo "FAIL: make install"; exit 1; }
failed=0
for file in \
  bin/tidelumine bin/tidelumine-cli bin/tidelumine-thumbnailer bin/tidelumine-quicklook \
  libexec/tidelumine/tidelumine-upscale \
  share/applications/com.hollowquart.tidelumine.desktop \
  share/applications/tidelumine-quicklook.desktop \
  share/metainfo/com.hollowquart.tidelumine.metainfo.xml \
  share/mime/packages/tidelumine-project.xml \
  share/thumbnailers/tidelumine.thumbnailer \
  share/icons/hicolor/scalable/apps/tidelumine.svg \
  share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256,512x512}/apps/tidelumine.png \
  share/man/man1/{tidelumine,tidelumine-cli,tidelumine-thumbnailer,tidelumine-quicklook}.1 \
  share/bash-completion/completions/tidelumine-cli \
  share/doc/Tidelumine/LICENSE \
  share/tidelumine/default-prompts.json \
  share/tidelumine/models/realesrgan512.onnx share/tidelumine/models/realesrgan512.LICENSE; do
  [ -s "$prefix/$file" ] || { echo "FAIL: not installed: $file"; failed=1; }
done
[ ! -e "$prefix/bin/Tidelumine" ] || { echo "FAIL: the window's command is still spelt Tidelumine"; failed=1; }
grep -qx 'Exec=tidelumine %f' "$prefix/share/applications/com.hollowquart.tidelumine.desktop" \
  || { echo "FAIL: the desktop entry does not start tidelumine"; failed=1; }
grep -q '<binary>tidelumine</binary>' "$prefix/share/metainfo/com.hollowquart.tidelumine.metainfo.xml" \
  || { echo "FAIL: the metainfo does not name tidelumine"; failed=1; }
# A program finds its files beside itself; a path into the build tree would be the build machine's.
for program in "$prefix"/bin/*; do
  ! grep -qF "$build/share" "$program" || { echo "FAIL: $program names $build/share"; failed=1; }
done
# Only the upscaler's worker loads oneDNN.
for program in "$prefix"/bin/*; do
  ! ldd "$program" | grep -q libdnnl || { echo "FAIL: $program links oneDNN"; failed=1; }
done

bash "$scripts/install-tree.sh" uninstall "$build" >/dev/null || { echo "FAIL: make uninstall"; failed=1; }
left=$(find "$stage" -mindepth 1 ! -name folders.txt)
[ -z "$left" ] || { echo "FAIL: make uninstall left:"; echo "$left"; failed=1; }
exit $failed
