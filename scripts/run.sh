#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program in build/run, which
# holds its config.ini and mydata/ (seeded from the repository, kept between runs).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh datazerav
mkdir -p build/run/mydata
# a newer shipped file replaces the run copy; the user's changes stay otherwise
cp -u config.ini build/run/config.ini
cp -u license.txt build/run/license.txt
find mydata -maxdepth 1 -name '*.json' -exec cp -u {} build/run/mydata/ \;
if [ -z "${DISPLAY:-}" ]; then
  source scripts/xvfb.sh
  start_xvfb
  echo "No display was set: the program runs on a virtual display $DISPLAY"
  echo "(take a picture with: DISPLAY=$DISPLAY import -window root shot.png)"
fi
cd build/run
../datazerav
