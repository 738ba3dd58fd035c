#!/usr/bin/env bash
# Runs the interface's end-to-end tests against the built application on a virtual display.
#   run-e2e.sh <application> <derive-address tool> <screenshot folder>
# Exit 77 (skipped) when something they need is not there.
set -euo pipefail
app="$1" derive="$2" screens="$3"
ui="$(cd "$(dirname "$0")/../../ui" && pwd)"

skip() { echo "interface end-to-end tests skipped: $*"; exit 77; }
[ -x "$app" ] || skip "the application $app is not built yet"
[ -x "$derive" ] || skip "the derivation tool $derive is not built"
command -v WebKitWebDriver >/dev/null || skip "WebKitWebDriver is not installed (webkit2gtk-driver)"
command -v xvfb-run >/dev/null || skip "xvfb-run is not installed"
[ -d "$ui/node_modules" ] || skip "the interface's packages are not installed (npm ci in ui/)"

export CORVANITE_APP="$app" CORVANITE_DERIVE_ADDRESS="$derive" CORVANITE_E2E_OUTPUT="$screens"
cd "$ui"
bus=()
command -v dbus-run-session >/dev/null && bus=(dbus-run-session --)
xvfb-run -a -s "-screen 0 1600x1000x24" "${bus[@]}" npm run --silent e2e
echo "screenshots: $screens"
