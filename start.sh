#!/usr/bin/env bash
# Builds the station and starts it on the built-in bench in this terminal.
# Any arguments replace the default command line (write mode): ./start.sh R
# --sim settings given here join the bench's own (./start.sh R --sim=eeprom=basic.hex): the
# station takes --sim once, with its settings joined by commas.
# STATION_BUILD=DIR starts the programs already built in DIR, without installing or building.
set -euo pipefail
cd "$(dirname "$0")"
if [ -n "${STATION_BUILD:-}" ]; then
  build=$(cd "$STATION_BUILD" && pwd)
else
  bash .ci/install-deps
  cmake -S . -B build -G Ninja >/dev/null
  cmake --build build -j "$(nproc)"
  build=$PWD/build
fi

sim=""         # the --sim settings given, joined by commas
args=()        # every other word, in its order
station=0      # a station argument (the mode) was given
after_dashes=0
expect_value=0
for a in "$@"; do
  if [ "$after_dashes" = 1 ]; then args+=("$a"); station=1; continue; fi
  if [ "$expect_value" = 1 ]; then args+=("$a"); expect_value=0; continue; fi
  case "$a" in
    --sim) ;;
    --sim=*) v=${a#--sim=}; if [ -n "$v" ]; then sim=${sim:+$sim,}$v; fi ;;
    --) args+=("$a"); after_dashes=1 ;;
    # options whose value is the next word (unless given as --opt=VALUE)
    --lpt|--com1|--com2|--ddc|--script|--trace|--record|--junit|--bus) args+=("$a"); expect_value=1 ;;
    # help and version start no station: no mode is added for them
    --help|-h|--version) args+=("$a"); station=1 ;;
    -*) args+=("$a") ;;
    *) args+=("$a"); station=1 ;;
  esac
done
if [ "$station" = 0 ]; then args+=(W); fi

cd examples
exec "$build/stamper" "--sim${sim:+=$sim}" "${args[@]}"
