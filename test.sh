#!/usr/bin/env bash
# Builds everything and runs every test. Extra CMake options may follow, e.g.
#   ./test.sh -DSTATION_SANITIZE=ON      (AddressSanitizer and UBSan, in build-sanitize/)
set -euo pipefail
cd "$(dirname "$0")"
bash .ci/install-deps
# The layering of the includes first: it takes a second and names the file and the include.
python3 .ci/check-layers
dir=build
for a in "$@"; do [ "$a" = "-DSTATION_SANITIZE=ON" ] && dir=build-sanitize; done
cmake -S . -B "$dir" -G Ninja -DSTATION_WERROR=ON "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
