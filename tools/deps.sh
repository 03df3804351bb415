#!/usr/bin/env bash
# Installs the Debian packages the build needs. As root it installs what is
# missing; otherwise it prints the one apt-get line to run and stops.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config ccache nlohmann-json3-dev libfmt-dev
          libgtest-dev libgmock-dev libbenchmark-dev libbullet-dev librecast-dev zlib1g-dev python3
          libsdl2-dev libvorbis-dev libgl1-mesa-dri libegl-mesa0
          libegl-dev libgl-dev libepoxy-dev libfreetype-dev fonts-dejavu-core libstb-dev libtinyobjloader-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Run this, then try again:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null 2>&1 || {
    apt-get update >/dev/null
    apt-get install -y --no-install-recommends "${missing[@]}"
}
