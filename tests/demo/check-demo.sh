#!/usr/bin/env bash
# Runs the demo headless, as a newcomer without a display would, in a temporary folder: it must log on
# to the demo service, print where its screenshot is, and that screenshot must be the main window.
# Usage: check-demo.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1 build=$2
demo=$(mktemp -d)
trap 'rm -rf "$demo"' EXIT
user_settings="${XDG_CONFIG_HOME:-$HOME/.config}/tarvu/Ombrisk.ini"
# A settings file of the user's own, which the demo must leave as it is.
mkdir -p "$(dirname "$user_settings")"
[ -f "$user_settings" ] || printf '[%s]\nComPort=/dev/ttyUSB0\n' "$(id -un)" >"$user_settings"
fingerprint() { if [ -f "$user_settings" ]; then md5sum <"$user_settings"; else echo none; fi; }
settings_before=$(fingerprint)

output=$(TARVU_DEMO_DIR="$demo" TARVU_BUILD_DIR="$build" TARVU_DEMO_HEADLESS=1 \
    bash "$source_dir/scripts/demo.sh" 2>"$demo/stderr") || {
    echo "FAIL: the demo ended with an error" >&2
    cat "$demo/stderr" "$demo/farend.log" >&2
    exit 1
}
echo "$output"
shot=$(sed -n 's/^Screenshot of Tarvu logged on to the demo service: //p' <<<"$output")
[ "$shot" = "$demo/tarvu-demo.png" ] || { echo "FAIL: no screenshot path printed" >&2; exit 1; }
# The window's default outer size, as the demo settings leave it.
size=$(identify -format "%wx%h" "$shot")
[ "$size" = "639x450" ] || { echo "FAIL: the screenshot is $size, not the 639x450 window" >&2; exit 1; }
# The demo logged on: the service saw the account's password and sent its main menu.
grep -q "MAIN Menu:" "$demo/farend.transcript" || { echo "FAIL: the service never sent its main menu" >&2; exit 1; }
# Over TCP (TARVU_DEMO_TCP=1) the built-in modem made the call.
if [ -n "${TARVU_DEMO_TCP:-}" ]; then
    grep -q '^ComPort=tcp$' "$demo/config/tarvu/Ombrisk.ini" || { echo "FAIL: the demo did not use ComPort=tcp" >&2; exit 1; }
fi
# The demo wrote only its own settings, never the user's.
[ -f "$demo/config/tarvu/Ombrisk.ini" ] || { echo "FAIL: no demo settings file" >&2; exit 1; }
[ "$(fingerprint)" = "$settings_before" ] ||
    { echo "FAIL: the user's settings file changed" >&2; exit 1; }
echo "demo screenshot $size"
