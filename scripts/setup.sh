#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs. Idempotent and quiet when
# everything is already there. Run as root.
#
# The x86 twins are built in a second tree against the i386 libraries of a
# multiarch install; where the kernel does not run 32-bit programs, qemu-user
# runs their tests (cmake/ZqI386Emulator.cmake decides which).
set -euo pipefail
usage="usage: scripts/setup.sh
Installs the Debian 12 packages the project needs (run as root). It takes no
arguments."
for arg in "$@"; do
  case "$arg" in -h|--help) echo "$usage"; exit 0 ;; esac
done
if [ $# -gt 0 ]; then
  echo "setup: unknown argument '$1': it takes none (--help says what it does)" >&2
  exit 2
fi
packages=(
  cmake ninja-build g++ g++-multilib ccache pkg-config
  libcpprest-dev libboost-system-dev libpng-dev zlib1g-dev libjpeg62-turbo-dev libpugixml-dev
  libsqlite3-dev libssl-dev libcairo2-dev libfreetype-dev libfontconfig-dev
  fonts-dejavu-core libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format lld openssl ca-certificates python3
  qemu-user
)
# What the 32-bit tree links: the platform layer, the stand-ins, the two
# modules, zqspool and their tests.
packages_i386=(
  libpng-dev zlib1g-dev libjpeg62-turbo-dev libpugixml-dev libsqlite3-dev
  libssl-dev libcairo2-dev libfreetype-dev libfontconfig-dev libgtest-dev libgmock-dev
)
for p in "${packages_i386[@]}"; do
  packages+=("$p:i386")
done

# One look at the package database: a name without an architecture is the
# machine's own (or an architecture-independent) package.
native=$(dpkg --print-architecture)
declare -A have=()
while read -r name arch status; do
  [ "$status" = ii ] || continue
  have["$name:$arch"]=1
  if [ "$arch" = all ] || [ "$arch" = "$native" ]; then
    have["$name"]=1
  fi
done < <(dpkg-query -W -f='${Package} ${Architecture} ${db:Status-Abbrev}\n' 2>/dev/null)
installed() {
  [ -n "${have[$1]:-}" ]
}

# The i386 packages need the architecture first; the update below reads its lists.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >/dev/null
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
