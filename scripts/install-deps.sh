#!/usr/bin/env bash
# Installs (as root, with apt-get) whatever the program, its tests and its
# benchmarks need and this machine lacks. Quick when nothing is missing.
set -euo pipefail

PACKAGES=(
  # build
  g++ cmake ninja-build pkg-config libgtest-dev googletest
  # Tcl/Tk and its add-ons
  tcl8.6-dev tk8.6-dev tcl-dev tk-dev tklib libtk-img libx11-dev
  # the embedded interpreter and the data-frame libraries with their readers and writers
  libpython3.11-dev pybind11-dev python3-pandas python3-numpy python3-openpyxl python3-xlrd
  python3-xlwt python3-tables python3-lxml python3-jinja2 python3-matplotlib python3-dbfread
  # the check of the program's Python modules
  pyflakes3
  # encoding guess, JSON, HTTP, crypto, HTML parsing
  libuchardet-dev nlohmann-json3-dev libcpp-httplib-dev libcurl4-openssl-dev libssl-dev libxml2-dev
  # the picture generator of the support windows (tools/make_qr_images.cpp)
  libpng-dev libjpeg-dev
  # the desktop's browser opener
  xdg-utils
  # trusted certificates for the catalogue download; openssl signs catalogues (scripts/sign-catalogue.sh)
  ca-certificates openssl
  # Chinese fonts, a virtual display for tests, screenshots
  fonts-wqy-zenhei xvfb xauth x11-apps imagemagick
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
