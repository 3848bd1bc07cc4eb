#!/usr/bin/env bash
# Starts Tarvu against the demo service (the simulated modem and service in tools/), with its own
# settings folder and working folder under build/demo/, so the user's own settings are never touched.
# Without a display it runs the session under Xvfb, logs on, and saves a screenshot of the window.
# With --tcp (or TARVU_DEMO_TCP=1) the service is a telnet host on 127.0.0.1 and Tarvu dials it with its
# built-in modem (ComPort=tcp) instead of a modem on a pseudo-terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
tcp="${TARVU_DEMO_TCP:-}"
for arg in "$@"; do
    case "$arg" in
    --tcp) tcp=1 ;;
    *) echo "usage: $0 [--tcp]" >&2; exit 2 ;;
    esac
done
root=$PWD
demo="${TARVU_DEMO_DIR:-$root/build/demo}"
build="${TARVU_BUILD_DIR:-$root/build}"
tarvu="$build/src/app/tarvu"
farend="$build/tools/tarvu-farend"
for program in "$tarvu" "$farend"; do
    [ -x "$program" ] || { echo "$program is not built yet: run scripts/run.sh, which builds and starts the demo." >&2; exit 1; }
done
mkdir -p "$demo/config/tarvu" "$demo/work" "$demo/files"

# The demo service on a fresh pseudo-terminal, or on a free TCP port of the loopback address.
rm -f "$demo/farend.out" "$demo/farend.pid" "$demo/farend.transcript"
line=(--dial-delay-ms 1000)
[ -n "$tcp" ] && line=(--tcp 0)
"$farend" --files "$demo/files" --demo-files --account demo:demo "${line[@]}" \
    --pidfile "$demo/farend.pid" --transcript "$demo/farend.transcript" >"$demo/farend.out" 2>"$demo/farend.log" &
farend_pid=$!
trap 'kill "$farend_pid" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    [ -s "$demo/farend.out" ] && break
    sleep 0.1
done
device=$(head -n 1 "$demo/farend.out")
[ -n "$device" ] || { echo "The demo service did not start; see $demo/farend.log" >&2; exit 1; }

# Settings for the demo account, in the demo's own settings folder. Over TCP the service prints the
# address to dial, and the built-in modem dials it.
if [ -n "$tcp" ]; then
    port=tcp number=$device
else
    port=$device number=555-0100
fi
user=$(id -un)
cat >"$demo/config/tarvu/Ombrisk.ini" <<INI
[$user]
ComPort=$port
PhoneNumber=$number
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

if [ -n "$tcp" ]; then
    echo "Demo service: a telnet host on $device, dialled by Tarvu's built-in modem (ComPort=tcp)"
else
    echo "Demo service on $device"
fi
echo "Demo settings: $demo/config/tarvu/Ombrisk.ini"
echo "Demo working folder (captures, messages, downloads): $demo/work"
echo "Demo file area on the service: $demo/files"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${TARVU_DEMO_HEADLESS:-}" ]; then
    echo "Click LogOn (or press Ctrl+L) to log on to the demo service as demo/demo."
    # A platform that shows no window (left exported by a test run, say) would hide the demo.
    case "${QT_QPA_PLATFORM:-}" in offscreen* | minimal*) unset QT_QPA_PLATFORM ;; esac
    "$tarvu"
    exit $?
fi

echo "No display found: running the demo session under Xvfb and saving a screenshot instead."
command -v xvfb-run >/dev/null && command -v xdotool >/dev/null && command -v import >/dev/null || {
    echo "The headless demo needs xvfb, xdotool and imagemagick: run scripts/install-deps.sh" >&2
    exit 1
}
shot="$demo/tarvu-demo.png"
rm -f "$shot"
# Every step waits for what it needs (the window, the main menu in the service's transcript, the mail
# box, a settled picture) with a generous limit, so a slow machine only makes it slower.
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    set -u
    tarvu=$1 shot=$2 transcript=$3
    fail() { echo "$1" >&2; kill "$app" 2>/dev/null; exit 1; }
    # until LIMIT-IN-TENTHS COMMAND...: runs COMMAND ten times a second until it succeeds.
    until_ok() {
        local n=$1; shift
        for _ in $(seq "$n"); do "$@" && return 0; sleep 0.1; done
        return 1
    }
    find_window() { win=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) && [ -n "$win" ]; }
    # On the Xvfb display, whatever platform the caller exported.
    QT_QPA_PLATFORM=xcb "$tarvu" & app=$!
    until_ok 300 find_window "^Tarvu" || fail "The Tarvu window did not appear."
    main=$win
    xdotool windowfocus --sync "$main" 2>/dev/null || true
    xdotool key --window "$main" ctrl+l
    # Dialling, the connect pause and the login take about eight seconds.
    until_ok 600 grep -q "MAIN Menu:" "$transcript" || fail "The demo login did not reach the main menu."
    # The service tells of waiting mail; close that box so that the captured menu shows.
    if until_ok 150 find_window "^Notice$"; then
        xdotool windowfocus --sync "$win" 2>/dev/null || true
        xdotool key Return
        until_ok 100 eval "! xdotool search --onlyvisible --name \"^Notice\$\" >/dev/null 2>&1" || fail "The mail box did not close."
    fi
    # Wait until the working area (below the buttons, whose clock ticks) stays the same for half a second.
    area() { import -window "$main" -crop 2000x2000+0+70 +repage ppm:- 2>/dev/null | md5sum; }
    last=$(area)
    for _ in $(seq 40); do
        sleep 0.5
        now=$(area)
        [ "$now" = "$last" ] && break
        last=$now
    done
    # The clock on the Enter button turns to the connect time at its next tick, once a second.
    sleep 1.2
    import -window "$main" "$shot" || fail "The screenshot could not be taken."
    kill "$app" 2>/dev/null
    wait "$app" 2>/dev/null
    exit 0
' demo "$tarvu" "$shot" "$demo/farend.transcript"
[ -s "$shot" ] || { echo "The demo did not finish; see $demo/farend.log" >&2; exit 1; }
echo "Screenshot of Tarvu logged on to the demo service: $shot"
