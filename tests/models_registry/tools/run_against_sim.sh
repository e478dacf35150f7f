#!/bin/sh
# Runs kiv-upload against a kiv-sim started with the given options and checks that it
# succeeds and names the expected Transmitter Type.
#   run_against_sim.sh KIV_SIM KIV_UPLOAD EXPECTED_TYPE SIM_OPTIONS...
set -u
sim=$1; upload=$2; expected=$3; shift 3
out=$(mktemp -d)
"$sim" "$@" > "$out/path" &
simPid=$!
trap 'kill "$simPid" 2>/dev/null; wait "$simPid" 2>/dev/null; rm -rf "$out"' EXIT
i=0
# A busy machine may take a while to start the simulator.
while [ ! -s "$out/path" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done
port=$(head -n 1 "$out/path")
[ -n "$port" ] || { echo "kiv-sim printed no port"; exit 1; }
"$upload" "$port" > "$out/upload" 2>&1
status=$?
cat "$out/upload"
[ $status -eq 0 ] || { echo "kiv-upload ended with $status"; exit 1; }
grep -q "^Transmitter Type: $expected\$" "$out/upload" || { echo "expected $expected"; exit 1; }
grep -q "^001: " "$out/upload" || { echo "no image lines"; exit 1; }
exit 0
