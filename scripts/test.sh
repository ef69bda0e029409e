#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (GUI tests on a private Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
source scripts/xvfb.sh
start_xvfb
echo "Tests on display $DISPLAY"
ctest --test-dir build --output-on-failure -j "$(nproc)"
