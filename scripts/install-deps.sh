#!/usr/bin/env bash
# Installs (as root, with apt-get) whatever the program, its tests and its
# benchmarks need and this machine lacks. Quick when nothing is missing.
set -euo pipefail

PACKAGES=(
  # build
  g++ cmake ninja-build pkg-config libgtest-dev googletest
  # a faster linker for the test programs and benchmarks
  lld
  # Tcl/Tk and its add-ons
  tcl8.6-dev tk8.6-dev tcl-dev tk-dev tklib libtk-img libx11-dev
  # the embedded interpreter and the data-frame libraries with their readers and writers
  libpython3.11-dev pybind11-dev python3-pandas python3-numpy python3-openpyxl python3-xlrd
  python3-xlwt python3-tables python3-lxml python3-jinja2 python3-matplotlib python3-dbfread
  # Feather files (version 1) and SPSS files (GNU PSPP's pspp and pspp-convert)
  python3-feather-format pspp
  # the accelerated engine's runtime: dask with its distributed scheduler
  python3-dask python3-distributed
  # the check of the program's Python modules
  pyflakes3
  # encoding guess, JSON, HTTP, crypto, HTML parsing, time-based UUIDs
  libuchardet-dev nlohmann-json3-dev libcpp-httplib-dev libcurl4-openssl-dev libssl-dev libxml2-dev uuid-dev
  # the picture generator of the support windows (tools/make_qr_images.cpp)
  libpng-dev libjpeg-dev
  # the desktop's browser opener
  xdg-utils
  # the regex builder's fuzz target (libFuzzer comes with clang's runtime)
  clang libclang-rt-14-dev
  # the regex editor page: a browser for its tests, a load generator for its benchmark
  chromium chromium-driver wrk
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

# npm brings the editor page's drawing library (and the page test's driver)
# at the versions their lock files pin; Node.js may come from elsewhere.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# DuckDB's C library (the out-of-core engine's storage and query engine) comes
# from the npm registry: the native package holds libduckdb.so, the source
# package its C header. Both versions are pinned and the tarballs checked
# against scripts/duckdb.sha512 before anything is unpacked. Unpacked into
# .deps/duckdb-<version> (lib/, include/, LICENSE); nothing is done when that
# folder is complete. CMake finds it there (ZERAV_DUCKDB_DIR).
DUCKDB_VERSION=1.4.4
DUCKDB_NATIVE="@duckdb/node-bindings-linux-x64@${DUCKDB_VERSION}-r.1"
DUCKDB_SOURCE="duckdb@${DUCKDB_VERSION}"
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
DUCKDB_DIR="${ZERAV_DEPS_DIR:-$ROOT/.deps}/duckdb-${DUCKDB_VERSION}"
if [ ! -f "$DUCKDB_DIR/.complete" ]; then
  if ! command -v npm >/dev/null 2>&1; then
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update
    $SUDO apt-get install -y --no-install-recommends nodejs npm
  fi
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && npm pack --silent "$DUCKDB_NATIVE" "$DUCKDB_SOURCE" >/dev/null)
  (cd "$work" && sha512sum --quiet -c "$ROOT/scripts/duckdb.sha512")
  rm -rf "$DUCKDB_DIR"
  mkdir -p "$DUCKDB_DIR/lib" "$DUCKDB_DIR/include" "$work/native" "$work/source"
  tar -xzf "$work/duckdb-node-bindings-linux-x64-${DUCKDB_VERSION}-r.1.tgz" -C "$work/native" \
    package/libduckdb.so package/LICENSE
  # the source tarball is large: only the header is taken out of it
  tar -xzf "$work/duckdb-${DUCKDB_VERSION}.tgz" -C "$work/source" package/src/duckdb/src/include/duckdb.h
  mv "$work/native/package/libduckdb.so" "$DUCKDB_DIR/lib/"
  mv "$work/native/package/LICENSE" "$DUCKDB_DIR/LICENSE"
  mv "$work/source/package/src/duckdb/src/include/duckdb.h" "$DUCKDB_DIR/include/"
  touch "$DUCKDB_DIR/.complete"
  echo "DuckDB ${DUCKDB_VERSION} unpacked into $DUCKDB_DIR"
fi
