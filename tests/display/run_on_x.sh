#!/usr/bin/env bash
# Runs a program on a private X server: Xvfb on a free display (1280 x 1024, 24 bits) with
# the openbox window manager, the program on Qt's xcb platform. An X server or window
# manager that cannot start fails the run; nothing is skipped.
#   run_on_x.sh PROGRAM [ARGUMENTS...]
set -euo pipefail
for tool in Xvfb openbox; do
  command -v "$tool" > /dev/null || { echo "run_on_x: $tool is not installed (./deps.sh installs it)" >&2; exit 1; }
done
work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
cleanup() {
  if [ -n "$wm_pid" ]; then kill "$wm_pid" 2> /dev/null || true; wait "$wm_pid" 2> /dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2> /dev/null || true; wait "$xvfb_pid" 2> /dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to the descriptor given.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2> /dev/null || break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "run_on_x: the X server did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"

# openbox runs its start-up command once it manages the screen.
openbox --sm-disable --startup "touch $work/wm-ready" > "$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
  [ -e "$work/wm-ready" ] && break
  kill -0 "$wm_pid" 2> /dev/null || break
  sleep 0.1
done
if [ ! -e "$work/wm-ready" ]; then
  echo "run_on_x: the window manager did not start" >&2
  cat "$work/openbox.log" >&2
  exit 1
fi

export QT_QPA_PLATFORM=xcb
echo "run_on_x: X server $DISPLAY with openbox"
"$@"
