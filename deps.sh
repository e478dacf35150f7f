#!/usr/bin/env bash
# Installs the Debian packages Kiv needs to build, test and run. Only what is missing is
# installed, so a second run costs a few dpkg queries.
set -euo pipefail
packages=(
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev lld
  qt6-base-dev libqt6opengl6-dev qt6-tools-dev libqt6uitools6 qt6-qpa-plugins libgsf-1-dev libacl1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth python3-olefile libgsf-bin python3-iapws python3-numpy
  openbox
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  echo "Installing: ${missing[*]}"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
