#!/usr/bin/env bash
# Creates a fresh 64-bit Wine prefix for console programs: wine-prefix.sh DIR
# No display, no Mono/Gecko prompts; done once before tests run in parallel.
set -euo pipefail
prefix=$(realpath -m "$1")
if [ -f "$prefix/system.reg" ]; then exit 0; fi
rm -rf "$prefix"
mkdir -p "$(dirname "$prefix")"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
export WINELOADER=/usr/lib/wine/wine64
unset DISPLAY WAYLAND_DISPLAY
/usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 || true
# wineboot returns before the registry is flushed; waiting on the server makes the prefix complete.
/usr/lib/wine/wineserver64 -w
if [ ! -f "$prefix/system.reg" ]; then
  echo "wine-prefix: Wine did not create $prefix" >&2
  exit 1
fi
