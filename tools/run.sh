#!/usr/bin/env bash
# Sets up, builds and starts the application.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh
tools/build.sh
if [ -x build/src/main/corvanite ]; then
  exec build/src/main/corvanite "$@"
fi
echo "Built everything; the desktop window is not part of the build yet (see the issue list)."
