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
# The tests keep their records in files of their own: the operator's examples/station.db (the
# file ./start.sh records into) is the same after the run as before it.
record_before=$( (cat examples/station.db examples/station.db-wal 2>/dev/null || true) | sha256sum)
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
if [ "$( (cat examples/station.db examples/station.db-wal 2>/dev/null || true) | sha256sum)" != "$record_before" ]; then
  echo "test.sh: a test wrote examples/station.db (the operator's record); tests use files of their own" >&2
  exit 1
fi
