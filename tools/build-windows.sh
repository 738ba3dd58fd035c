#!/usr/bin/env bash
# Cross-builds the native tree for Windows x86_64 into build-windows/ with Debian's mingw-w64.
# The libraries are built once into build-windows/third_party and reused; tests run under Wine in
# build-windows/wineprefix (ctest --test-dir build-windows).
#   tools/build-windows.sh [--deps-only] [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
deps_only=0
if [ "${1:-}" = "--deps-only" ]; then deps_only=1; shift; fi

for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres /usr/lib/wine/wine64 wine \
            autoreconf libtoolize dpkg-source cmake pkg-config; do
  if ! command -v "$tool" >/dev/null 2>&1; then tools/setup-debian.sh; break; fi
done

# Wine's first start takes a while on its own; it overlaps the library builds.
mkdir -p build-windows
tools/windows/wine-prefix.sh build-windows/wineprefix &
prefix_pid=$!
tools/windows/third-party.sh
wait "$prefix_pid"
if [ "$deps_only" -eq 1 ]; then exit 0; fi

cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=tools/windows/mingw64.cmake \
  -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build build-windows -j "$jobs"
