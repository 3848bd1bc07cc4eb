#!/usr/bin/env bash
# Starts Tarvu against the demo service (the simulated modem and service in tools/), with its own
# settings folder and working folder under build/demo/, so the user's own settings are never touched.
# Without a display it runs the session under Xvfb, logs on, and saves a screenshot of the window.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
demo="${TARVU_DEMO_DIR:-$root/build/demo}"
tarvu="$root/build/src/app/tarvu"
farend="$root/build/tools/tarvu-farend"
mkdir -p "$demo/config/tarvu" "$demo/work" "$demo/files"

# The demo service on a fresh pseudo-terminal.
rm -f "$demo/farend.out" "$demo/farend.pid"
"$farend" --files "$demo/files" --demo-files --account demo:demo --dial-delay-ms 1000 \
    --pidfile "$demo/farend.pid" >"$demo/farend.out" 2>"$demo/farend.log" &
farend_pid=$!
trap 'kill "$farend_pid" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    [ -s "$demo/farend.out" ] && break
    sleep 0.1
done
device=$(head -n 1 "$demo/farend.out")
[ -n "$device" ] || { echo "The demo service did not start; see $demo/farend.log" >&2; exit 1; }

# Settings for the demo account, in the demo's own settings folder.
user=$(id -un)
cat >"$demo/config/tarvu/Ombrisk.ini" <<INI
[$user]
ComPort=$device
PhoneNumber=555-0100
DelphiName=demo
PassWord=demo
Custom1=Read new
Custom2=Dir new
MainFontName=DejaVu Sans Mono
EditFontName=DejaVu Serif
MenuFontName=DejaVu Sans
INI
chmod 600 "$demo/config/tarvu/Ombrisk.ini"
export XDG_CONFIG_HOME="$demo/config"
cd "$demo/work"

echo "Demo service on $device"
echo "Demo settings: $demo/config/tarvu/Ombrisk.ini"
echo "Demo working folder (captures, messages, downloads): $demo/work"
echo "Demo file area on the service: $demo/files"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${TARVU_DEMO_HEADLESS:-}" ]; then
    echo "Click LogOn (or press Ctrl+L) to log on to the demo service as demo/demo."
    "$tarvu"
    exit $?
fi

echo "No display found: running the demo session under Xvfb and saving a screenshot instead."
shot="$demo/tarvu-demo.png"
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    "$1" & app=$!
    for _ in $(seq 100); do
        win=$(xdotool search --name "^Tarvu" 2>/dev/null | head -n 1) && [ -n "$win" ] && break
        sleep 0.2
    done
    sleep 1
    xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus "$win" || true
    xdotool key --window "$win" ctrl+l
    # Dialling, the connect pause and the login take about eight seconds; the service then tells of
    # waiting mail, whose box is closed with Return so that the main menu comes.
    sleep 11
    xdotool key Return
    sleep 4
    import -window root "$2"
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
' demo "$tarvu" "$shot"
echo "Screenshot of Tarvu logged on to the demo service: $shot"
