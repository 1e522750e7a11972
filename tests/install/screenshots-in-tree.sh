#!/usr/bin/env bash
# Every screenshot the software-centre record names is a PNG kept in the tree, where the address
# it gives publishes it from.
set -u
metainfo=$1 folder=$2
images=$(grep -o '<image[^>]*>[^<]*</image>' "$metainfo" | sed 's/<[^>]*>//g')
[ -n "$images" ] || { echo "FAIL: $metainfo names no screenshot"; exit 1; }
failed=0
for image in $images; do
  file=$folder/$(basename "$image")
  [[ $(file -b --mime-type "$file" 2>/dev/null) == image/png ]] || { echo "FAIL: $image is not a PNG at $file"; failed=1; }
done
exit $failed
