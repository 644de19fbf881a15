#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing.
set -euo pipefail
# clang-14 with its runtime libraries builds the clang and fuzz presets
# (libFuzzer and the sanitizers' runtimes come with libclang-rt-14-dev).
pkgs=(g++ cmake ninja-build lld libgtest-dev libgmock-dev libbenchmark-dev libpng-dev libsqlite3-dev pkg-config python3
      libfreetype-dev fonts-dejavu-core liblcms2-dev libisal-dev
      clang-14 libclang-rt-14-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
