#!/usr/bin/env bash
# Installs what is missing, builds Tarvu and starts it against the demo service (scripts/demo.sh), so it
# can be tried without a modem. --tcp (or TARVU_DEMO_TCP=1) has Tarvu dial the service over TCP with its
# built-in modem. To run Tarvu itself against a real modem: ./build/src/app/tarvu
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)"
exec bash scripts/demo.sh "$@"
