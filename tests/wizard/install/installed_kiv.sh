#!/usr/bin/env bash
# Installs the build into a temporary prefix, hides the build tree from the installed
# program (a private mount namespace with an empty folder over it) and runs the probe from
# the installation's bin/ folder on a private X server.
# Where no private mount namespace can be made (a chroot, a container without the right to
# mount) the build tree stays visible: the probe still runs from the installation and
# checks that every library is mapped from it and nothing from the build tree, and the test
# then reports itself skipped (exit 77), with the reason, since it could not hide the tree.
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
installed_probe="$prefix/bin/$(basename "$probe")"

# Unshared as root (CI and the development machines run the tests as root); otherwise a
# user namespace gives the mount rights.
unshare_args=(--mount --propagation private)
[ "$(id -u)" -eq 0 ] || unshare_args+=(--map-root-user)
export KIV_INSTALL_PREFIX="$prefix" KIV_BUILD_TREE="$build"
hide='mount -t tmpfs -o size=1m kiv-hidden "$1"'
if why=$(unshare "${unshare_args[@]}" bash -c "$hide" hide "$build" 2>&1); then
  exec unshare "${unshare_args[@]}" bash -c '
    set -e
    '"$hide"'
    cd /
    exec "$2" "$3"
  ' hide "$build" "$run_on_x" "$installed_probe"
fi

(cd / && "$run_on_x" "$installed_probe")
echo "installed_kiv: skipped: the build tree could not be hidden (no private mount namespace here:" \
     "${why//$'\n'/ }); the installed program ran with its libraries from the installation only"
exit 77
