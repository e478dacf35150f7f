#!/usr/bin/env bash
# Idle CPU of the real program: kiv runs under Xvfb with its port open on the
# direct-interface simulator and the 165 ms main timer running; after a few seconds to
# settle, the CPU time it uses (user + system) over the measuring period is printed as a
# share of one core against the limit of 1 %.
#   bench/idle_cpu.sh [BUILD_DIR]      (a Release build with the tests, default build-bench)
#   KIV_IDLE_SECONDS=60                measuring period in seconds
# The figure is reported, never asserted: the exit status only tells whether it could run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
seconds=${KIV_IDLE_SECONDS:-60}
limit=1
kiv=$build/app/kiv
sim=$build/tests/app/main_frame/kiv_sim_direct
for program in "$kiv" "$sim"; do
  [ -x "$program" ] || { echo "idle_cpu: $program is not built" >&2; exit 1; }
done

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
[ -s "$work/sim.out" ] || { echo "idle_cpu: the simulator did not start" >&2; exit 1; }
port=$(head -n1 "$work/sim.out")

cat > "$work/session.sh" <<SESSION
#!/usr/bin/env bash
"$(realpath "$kiv")" -Embedding > "$work/kiv.log" 2>&1 &
pid=\$!
sleep 5
cpu_ticks() { awk '{ sub(/.*\\) /, ""); print \$12 + \$13 }' /proc/\$pid/stat; }
open=no
for fd in /proc/\$pid/fd/*; do [ "\$(readlink "\$fd")" = "$port" ] && open=yes; done
start=\$(cpu_ticks)
sleep $seconds
end=\$(cpu_ticks)
kill \$pid 2>/dev/null
wait \$pid 2>/dev/null
echo "\$start \$end \$(getconf CLK_TCK) \$open" > "$work/result"
SESSION
chmod +x "$work/session.sh"
xvfb-run -a -s "-screen 0 1024x768x24" "$work/session.sh"
[ -s "$work/result" ] || { echo "idle_cpu: the program did not run" >&2; exit 1; }
read -r start end hz open < "$work/result"
[ "$open" = yes ] || echo "idle_cpu: warning: the port $port was not open in the program" >&2
awk -v s="$start" -v e="$end" -v hz="$hz" -v t="$seconds" -v limit="$limit" 'BEGIN {
  cpu = (e - s) / hz; share = 100 * cpu / t;
  printf "idle CPU: %.2f s over %d s = %.3f %% of one core (limit %d %%): %s\n",
         cpu, t, share, limit, share < limit ? "within the limit" : "OVER THE LIMIT" }'
