#!/usr/bin/env bash
# Creates a fresh 64-bit Wine prefix for console programs: wine-prefix.sh DIR
# No display, no Mono/Gecko prompts; done once before tests run in parallel.
set -euo pipefail
prefix=$(realpath -m "$1")
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
export WINELOADER=/usr/lib/wine/wine64
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$prefix/system.reg" ]; then
  rm -rf "$prefix"
  mkdir -p "$(dirname "$prefix")"
  /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 || true
  # wineboot returns before the registry is flushed; waiting on the server makes the prefix complete.
  /usr/lib/wine/wineserver64 -w
  if [ ! -f "$prefix/system.reg" ]; then
    echo "wine-prefix: Wine did not create $prefix" >&2
    exit 1
  fi
fi
# Without a display Wine creates no top-level windows, and the single-instance hand-over finds its
# hidden window by class and title: the null graphics driver gives windows without a screen.
if ! grep -q '"Graphics"="null"' "$prefix/user.reg" 2>/dev/null; then
  /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
  /usr/lib/wine/wineserver64 -w
fi
