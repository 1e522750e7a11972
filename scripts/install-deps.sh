#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages that building and running the program need; with
# --test also those only the tests need (GoogleTest, the validators, Xvfb, the desktops' files);
# with --package also those that build and check the Debian packages (debhelper, lintian).
# Only what is missing is installed, so a second run costs one dpkg query.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-positioning-dev libqt6positioning6-plugins
  qt6-qpa-plugins qt6-image-formats-plugins
  libopencv-core-dev libopencv-imgproc-dev libopencv-imgcodecs-dev libdnnl-dev
  libheif-dev libx265-dev libcurl4-openssl-dev nlohmann-json3-dev libicu-dev
  liblcms2-dev libpng-dev libwebp-dev libtiff-dev libglib2.0-dev
)
test_packages=(
  libopencv-dnn-dev libcpp-httplib-dev libjpeg-dev libplist-dev libgtest-dev libgmock-dev
  libheif-examples libimage-exiftool-perl libplist-utils
  fonts-dejavu-core xvfb xauth shared-mime-info desktop-file-utils appstream locales libxml2-utils
  plasma-workspace-wallpapers
  libgnome-bg-4-dev gsettings-desktop-schemas dconf-gsettings-backend qt6-declarative-dev
)
package_packages=(debhelper lintian)

case "${1:-}" in
  --test) packages+=("${test_packages[@]}") ;;
  --package) packages+=("${test_packages[@]}" "${package_packages[@]}") ;;
  "") ;;
  *) echo "usage: $0 [--test | --package]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Missing: ${missing[*]}: run this as root, or install sudo" >&2; exit 1; }
  sudo=sudo
else
  sudo=
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
