#!/usr/bin/env bash
# Installs everything a fresh Debian machine needs to build, run and test the project.
# Safe to run again: it installs only what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config git
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsodium-dev liblz4-dev lz4 libbrotli-dev zlib1g-dev libssl-dev
  nlohmann-json3-dev libcurl4-openssl-dev libzip-dev
  libwebkit2gtk-4.1-dev libgtk-3-dev
  xvfb xauth dbus-x11 webkit2gtk-driver
  python3 age golang-go golang-filippo-age-dev golang-golang-x-crypto-dev golang-golang-x-sys-dev
  chromium
  minisign openssl
  g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 wine autoconf automake libtool dpkg-dev
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# Node.js may come from another source than Debian's; only install it when there is none.
if ! command -v node >/dev/null 2>&1; then missing+=(nodejs); fi
if ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm packages: every folder with a lock file gets exactly what the lock names.
while IFS= read -r lock; do
  dir=$(dirname "$lock")
  if [ ! -d "$dir/node_modules" ] || [ "$lock" -nt "$dir/node_modules/.package-lock.json" ]; then
    echo "setup: npm ci in $dir"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
done < <(find . -name package-lock.json -not -path '*/node_modules/*' -not -path './build*' | sort)
