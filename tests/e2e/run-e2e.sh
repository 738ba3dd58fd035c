#!/usr/bin/env bash
# Runs the interface's end-to-end tests against the built native side, on a virtual display.
#   run-e2e.sh <application> <command host> <derive-address tool> <screenshot folder>
# The window test skips itself while the application is not built; exit 77 (skipped) when
# nothing can run at all.
set -euo pipefail
app="$1" host="$2" derive="$3" screens="$4"
ui="$(cd "$(dirname "$0")/../../ui" && pwd)"

skip() { echo "interface end-to-end tests skipped: $*"; exit 77; }
[ -x "$app" ] || [ -x "$host" ] || skip "neither $app nor $host is built"
[ -x "$derive" ] || skip "the derivation tool $derive is not built"
[ -d "$ui/node_modules" ] || skip "the interface's packages are not installed (npm ci in ui/)"
command -v xvfb-run >/dev/null || skip "xvfb-run is not installed"

export CORVANITE_APP="$app" CORVANITE_COMMAND_HOST="$host" CORVANITE_DERIVE_ADDRESS="$derive"
export CORVANITE_E2E_OUTPUT="$screens"
cd "$ui"
bus=()
command -v dbus-run-session >/dev/null && bus=(dbus-run-session --)
xvfb-run -a -s "-screen 0 1600x1000x24" "${bus[@]}" npm run --silent e2e
if [ -x "$app" ]; then echo "screenshots: $screens"; fi
