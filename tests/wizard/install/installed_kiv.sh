#!/usr/bin/env bash
# Installs the build into a temporary prefix, hides the build tree from the installed
# program (a private mount namespace with an empty folder over it) and runs the probe from
# the installation's bin/ folder on a private X server.
#   installed_kiv.sh BUILD_DIR PROBE RUN_ON_X
set -euo pipefail
build=$(cd "$1" && pwd)
probe=$2
run_on_x=$3
prefix=$(mktemp -d /tmp/kiv-install.XXXXXX)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" > "$prefix.log" 2>&1 || { cat "$prefix.log"; rm -f "$prefix.log"; exit 1; }
rm -f "$prefix.log"
missing=0
for file in bin/kiv bin/libLanguage.so bin/libgraph.so bin/libLinkbox.so share/kiv/TIPS.TXT share/kiv/Graph.html \
            share/kiv/data/Fluid/Water.txt share/kiv/data/Templates/Elvix.MDT; do
  if [ ! -f "$prefix/$file" ]; then echo "installed_kiv: $file is not installed" >&2; missing=1; fi
done
[ "$missing" -eq 0 ] || exit 1
cp "$probe" "$prefix/bin/"

# Unshared as root (CI and the development machines run the tests as root); otherwise a
# user namespace gives the mount rights.
unshare_args=(--mount --propagation private)
[ "$(id -u)" -eq 0 ] || unshare_args+=(--map-root-user)
export KIV_INSTALL_PREFIX="$prefix"
exec unshare "${unshare_args[@]}" bash -c '
  set -e
  mount -t tmpfs -o size=1m kiv-hidden "$1"
  cd /
  exec "$2" "$3"
' hide "$build" "$run_on_x" "$prefix/bin/$(basename "$probe")"
