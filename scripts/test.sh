#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (GUI tests on a private Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# the program's Python modules: no unused or undefined names
pyflakes3 mycore/python/*.py
bash scripts/build.sh
# every test program starts its own Xvfb (scripts/with-xvfb.sh)
ctest --test-dir build --output-on-failure -j "$(nproc)"
