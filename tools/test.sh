#!/usr/bin/env bash
# Sets up, builds and runs every test: the Linux tree, then the Windows tree under Wine. CTest's
# summary is the last thing printed.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh
jobs=$(nproc)

# The Windows libraries build from source once; their configure scripts overlap the Linux build.
mkdir -p build-windows
tools/build-windows.sh --deps-only > build-windows/deps.log 2>&1 &
windows_deps=$!

tools/build.sh -DCORVANITE_WERROR=ON

if [ -f ui/package.json ]; then
  (cd ui && npm run --silent test)
fi

# The search engine's threads once more under ThreadSanitizer.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANITE_WERROR=ON -DCORVANITE_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build build-tsan -j "$jobs" --target search_tests
TSAN_OPTIONS="halt_on_error=1" build-tsan/tests/miner/engine/search/search_tests --gtest_brief=1

if ! wait "$windows_deps"; then
  cat build-windows/deps.log
  exit 1
fi
# The Windows host's finds are re-derived by the Linux derivation tool.
tools/build-windows.sh -DCORVANITE_WERROR=ON \
  -DCORVANITE_LINUX_DERIVE_ADDRESS="$PWD/build/tools/derive-address/derive-address"

(cd build && ctest --output-on-failure -j "$jobs" --timeout 900)
ctest --test-dir build-windows --output-on-failure -j "$jobs" --timeout 900
