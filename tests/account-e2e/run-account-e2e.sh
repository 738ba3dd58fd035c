#!/usr/bin/env bash
# Builds the account test build of the application and drives it through WebKitWebDriver on a
# virtual display, against the local account service on 127.0.0.1.
#   run-account-e2e.sh <build folder> <screenshot folder>
# Exit 77 (skipped) when something it needs is missing.
set -euo pipefail
build="$(cd "$1" && pwd)" screens="$2"
root="$(cd "$(dirname "$0")/../.." && pwd)"
ui="$root/ui"
port="${CORVANITE_ACCOUNT_E2E_PORT:-3011}"

skip() { echo "account end-to-end test skipped: $*"; exit 77; }
[ -d "$ui/node_modules" ] || skip "the interface's packages are not installed (npm ci in ui/)"
[ -d "$root/tests/account-service/node_modules" ] || skip "the account service's packages are not installed (npm ci in tests/account-service/)"
command -v xvfb-run >/dev/null || skip "xvfb-run is not installed"
command -v "${CORVANITE_WEBDRIVER:-WebKitWebDriver}" >/dev/null || skip "WebKitWebDriver is not installed (Debian package webkit2gtk-driver)"
targets="$(cmake --build "$build" --target help 2>/dev/null || true)"
[[ "$targets" == *corvanite-account-e2e* ]] || skip "the build in $build has no application target"

dist="$build/tests/account-e2e/ui-dist"
echo "account e2e: building the interface for http://127.0.0.1:$port"
(cd "$ui" && NODE_ENV=production \
  VITE_CORVANITE_ACCOUNT_SERVICE_BASE_URL="http://127.0.0.1:$port" VITE_CORVANITE_TEST_WALLET=1 \
  npx vite build --outDir "$dist" --emptyOutDir --logLevel warn)
echo "account e2e: linking the application with it"
cmake --build "$build" --target corvanite-account-e2e -j 4 >/dev/null

export CORVANITE_ACCOUNT_E2E_APP="$build/tests/account-e2e/corvanite-account-e2e"
export CORVANITE_ACCOUNT_E2E_PORT="$port" CORVANITE_E2E_OUTPUT="$screens"
cd "$ui"
bus=()
command -v dbus-run-session >/dev/null && bus=(dbus-run-session --)
xvfb-run -a -s "-screen 0 1600x1000x24" "${bus[@]}" \
  npx vitest run --config e2e/vitest.config.ts e2e/account-road.e2e.test.ts
echo "screenshots: $screens"
