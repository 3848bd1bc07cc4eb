#!/usr/bin/env bash
# The transfer soak in full: RUNS (default 200) XMODEM transfers each way against lrzsz and against our own
# far end, through the fault-injecting relay with seeded line noise (seeds SEED, SEED+1, ...; default 1).
# Prints the counts per peer and direction and exits non-zero on any false success, hang or crash; the files
# of a bad run are kept and named. Usage: scripts/soak.sh [RUNS] [SEED] [--verbose]
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-200}"
seed="${2:-1}"
shift $(( $# > 2 ? 2 : $# ))
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target tarvu-transfer-soak >/dev/null
exec build/tests/tarvu-transfer-soak --runs "$runs" --seed "$seed" "$@"
