#!/usr/bin/env bash
# Runs a command on a private Xvfb display of its own, so that GUI test
# programs running side by side never share focus, pointer or selections.
set -uo pipefail
source "$(dirname "$0")/xvfb.sh"
start_xvfb || exit 1
"$@"
