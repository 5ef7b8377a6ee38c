#!/usr/bin/env bash
# Builds the station and starts it on the built-in bench in this terminal.
# Any arguments replace the default command line (write mode): ./start.sh R
set -euo pipefail
cd "$(dirname "$0")"
bash .ci/install-deps
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"
if [ $# -eq 0 ]; then set -- W; fi
cd examples
exec ../build/stamper --sim "$@"
