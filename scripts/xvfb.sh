#!/usr/bin/env bash
# Sourced: starts a private Xvfb, waits until it reports its display, exports
# DISPLAY and stops the server when the calling script ends.
start_xvfb() {
  local fdfile
  fdfile=$(mktemp)
  Xvfb -displayfd 9 -screen 0 1366x768x24 -nolisten tcp 9>"$fdfile" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 1 100); do
    if [ -s "$fdfile" ]; then break; fi
    if ! kill -0 "$XVFB_PID" 2>/dev/null; then echo "Xvfb did not start" >&2; return 1; fi
    sleep 0.1
  done
  if [ ! -s "$fdfile" ]; then echo "Xvfb did not report a display" >&2; return 1; fi
  export DISPLAY=":$(head -n1 "$fdfile" | tr -d '[:space:]')"
  rm -f "$fdfile"
  trap 'kill "$XVFB_PID" 2>/dev/null || true' EXIT
}
