#!/usr/bin/env bash
# Sets up, builds and runs every test. CTest's summary is the last thing printed.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh
tools/build.sh -DCORVANITE_WERROR=ON
if [ -f ui/package.json ]; then
  (cd ui && npm run --silent test)
fi
cd build
ctest --output-on-failure -j "$(nproc)" --timeout 900
