#!/usr/bin/env bash
# Remakes docs/images/main-window.png, the README's picture of the main window logged on to the demo
# service, by running the demo headless in a temporary folder. Run after building (scripts/run.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
TARVU_DEMO_DIR="$tmp" TARVU_DEMO_HEADLESS=1 bash scripts/demo.sh >/dev/null
mkdir -p docs/images
# Fewer colours keep the committed picture small; the window uses few anyway.
convert "$tmp/tarvu-demo.png" -strip -colors 64 PNG8:docs/images/main-window.png
echo "docs/images/main-window.png"
