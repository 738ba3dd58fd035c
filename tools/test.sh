#!/usr/bin/env bash
# Sets up, builds and runs every test. CTest's summary is the last thing printed.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh
tools/build.sh -DCORVANITE_WERROR=ON
jobs=$(nproc)

if [ -f ui/package.json ]; then
  (cd ui && npm run --silent test)
fi

# The search engine's threads once more under ThreadSanitizer.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANITE_WERROR=ON -DCORVANITE_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build build-tsan -j "$jobs" --target search_tests
TSAN_OPTIONS="halt_on_error=1" build-tsan/tests/miner/engine/search/search_tests --gtest_brief=1

cd build
ctest --output-on-failure -j "$jobs" --timeout 900
