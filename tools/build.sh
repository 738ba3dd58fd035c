#!/usr/bin/env bash
# Builds the interface (when present) and the native tree into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
if [ -f ui/package.json ]; then
  (cd ui && npm run --silent build)
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build -j "$jobs"
