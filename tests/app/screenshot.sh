#!/usr/bin/env bash
# Starts the real program under Xvfb against the direct-interface simulator and saves a
# screenshot of the screen with its main window.
#   tests/app/screenshot.sh [BUILD_DIR] [OUTPUT.png]
# BUILD_DIR defaults to build-test; the picture goes to BUILD_DIR/artefacts/main_window.png
# unless named. Settings, data and runtime folders are temporary, so nothing of the user's
# is read or changed.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-test}
out=${2:-$build/artefacts/main_window.png}
kiv=$build/app/kiv
sim=$build/tests/app/main_frame/kiv_sim_direct
grab=$build/tests/app/main_frame/kiv_screen_grab
command -v xvfb-run > /dev/null || { echo "screenshot: no xvfb-run, skipped"; exit 77; }
for program in "$kiv" "$sim" "$grab"; do
  [ -x "$program" ] || { echo "screenshot: $program is not built" >&2; exit 1; }
done
mkdir -p "$(dirname "$out")"

work=$(mktemp -d)
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/run" && chmod 700 "$work/run"
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config KIV_REGISTRY_ROOT=$work/registry
export XDG_RUNTIME_DIR=$work/run
unset QT_QPA_PLATFORM

"$sim" > "$work/sim.out" &
sim_pid=$!
for _ in $(seq 50); do [ -s "$work/sim.out" ] && break; sleep 0.1; done
[ -s "$work/sim.out" ] || { echo "screenshot: the simulator did not start" >&2; exit 1; }
echo "simulator on $(head -n1 "$work/sim.out")"

# Inside the X server: the program (no splash window), a few seconds for the link to
# find the simulator and the panes to settle, then the grab; the program is closed after.
cat > "$work/session.sh" <<SESSION
#!/usr/bin/env bash
"$(realpath "$kiv")" -Embedding > "$work/kiv.log" 2>&1 &
pid=\$!
sleep 4
"$(realpath "$grab")" "$(realpath -m "$out")"
status=\$?
kill \$pid 2>/dev/null
wait \$pid 2>/dev/null
exit \$status
SESSION
chmod +x "$work/session.sh"
xvfb-run -a -s "-screen 0 1024x768x24" "$work/session.sh"
[ -s "$out" ] || { echo "screenshot: no picture was written" >&2; exit 1; }
echo "screenshot: $out"
