#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs. Idempotent and quiet when
# everything is already there. Run as root.
set -euo pipefail
packages=(
  cmake ninja-build g++ g++-multilib ccache pkg-config
  libcpprest-dev libboost-system-dev libpng-dev zlib1g-dev libjpeg62-turbo-dev libpugixml-dev
  libsqlite3-dev libssl-dev libcairo2-dev libfreetype-dev libfontconfig-dev
  fonts-dejavu-core libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format openssl ca-certificates python3
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >/dev/null
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
