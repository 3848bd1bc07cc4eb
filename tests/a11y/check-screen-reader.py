"""Tarvu as a screen reader meets it: the built program under Xvfb, read over the AT-SPI bus, this script the
host at the far end of a pseudo-terminal, keys typed with xdotool. Usage: check-screen-reader.py BUILD_DIR"""
import os, pwd, shutil, subprocess, sys, tempfile, time, tty

LIMIT = 60  # seconds for any one wait: a loaded machine only makes it slower
build = os.path.abspath(sys.argv[1])
if "TARVU_A11Y_SESSION" not in os.environ:
    # A display, runtime folder (the accessibility bus's socket) and session bus of our own: runs side by side
    # share nothing.
    runtime = tempfile.mkdtemp()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    env = dict(os.environ, DISPLAY=":" + xvfb.stdout.readline().decode().strip(), XDG_RUNTIME_DIR=runtime,
               TARVU_A11Y_SESSION="1")
    result = subprocess.call(["dbus-run-session", "--", sys.executable, __file__, build], env=env)
    xvfb.terminate()
    shutil.rmtree(runtime, ignore_errors=True)
    sys.exit(result)

import pyatspi  # noqa: E402 (it connects to the bus at once)
from gi.repository import GLib  # noqa: E402

events, received = [], b""

def wait(what, until):
    context, end = GLib.MainContext.default(), time.monotonic() + LIMIT
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        if until():
            return until()
        time.sleep(0.05)
    sys.exit("FAIL: " + what)

def walk(node):
    yield node
    for child in filter(None, node):
        yield from walk(child)

def find(role, name):
    return next((n for n in walk(app) if n.getRoleName() == role and n.name == name), None)

def focused(name):
    node = find("list" if name == "Host menu" else "text", name)
    return node is not None and node.getState().contains(pyatspi.STATE_FOCUSED)

def key(*keys):
    subprocess.run(["xdotool", "key", *keys], check=True)

def focus_window():  # at start, and after a dialog: no window manager here hands the focus back
    subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Tarvu ", "windowfocus", "--sync"],
                   check=True, stdout=subprocess.DEVNULL)

def sent(expected):
    global received
    try:
        received += os.read(master, 4096)
    except BlockingIOError:
        pass
    return expected in received

def record(event):
    try:
        events.append((event.type, event.source.getRoleName(), event.source.name, str(event.any_data), event.detail1))
    except GLib.Error:
        pass  # from a dialog that has gone

def inserted(text):
    return any(e[:3] == ("object:text-changed:insert", "text", "Host text") and text in e[3] for e in events)

def announced(text, times=1):
    return sum(e[:2] == ("object:state-changed:showing", "notification") and e[4] == 1 and text in e[2]
               for e in events) >= times

master, slave = os.openpty()
tty.setraw(slave)
os.set_blocking(master, False)
home = tempfile.mkdtemp()
os.makedirs(home + "/tarvu")
with open(home + "/tarvu/Ombrisk.ini", "w") as settings:
    settings.write("[%s]\nComPort=%s\nCustom3=Read new\nReadTimeout=10\n"
                   % (pwd.getpwuid(os.geteuid()).pw_name, os.ttyname(slave)))
os.environ.update(XDG_CONFIG_HOME=home, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
pyatspi.Registry.registerEventListener(
    record, "object:text-changed:insert", "object:state-changed:showing", "object:state-changed:focused")
tarvu = subprocess.Popen([build + "/src/app/tarvu"], cwd=home)
try:
    desktop = pyatspi.Registry.getDesktop(0)
    app = wait("Tarvu is not on the bus", lambda: next((a for a in filter(None, desktop) if a.name == "tarvu"
                                                        and a.childCount), None))
    wait("the port was never opened", lambda: sent(b"ATE1\r\n"))

    # Named in words, a Personal button after its setting; no button is named by a digit or the clock.
    for role, name in [("text", "Host text"), ("text", "Message editor"), ("text", "Command line"),
                       ("list", "Host menu"), ("push button", "Personal 3: Read new"),
                       ("push button", "Personal 1: empty"), ("push button", "Download a file"),
                       ("push button", "Send Ctrl-Z"), ("push button", "Hang up with +++")]:
        wait("no %s named %r" % (role, name), lambda: find(role, name))
    wait("the clock is not the Enter button's description",
         lambda: find("push button", "Enter").description.startswith("time of day "))
    if any(n.getRoleName() == "push button" and n.name[:1] in "0123456789>" for n in walk(app)):
        sys.exit("FAIL: a button is named by its caption")

    # A host menu's lines reach the reader as text inserted into "Host text".
    focus_window()
    wait("the focus is not in the command line", lambda: focused("Command line"))
    os.write(master, b"\r\nMAIN Menu:\r\nMAIL              FORUM             FILES\r\n\r\nMAIN>")
    wait("the menu was not captured", lambda: sorted(i.name.strip() for i in find("list", "Host menu"))
         == ["FILES", "FORUM", "MAIL"])
    wait("no text-inserted event for the menu", lambda: inserted("MAIN Menu:"))

    # F11 into the list; Return sends the selected item's three letters and CR; the focus comes back.
    key("F11")
    wait("F11 did not reach the Menu list", lambda: focused("Host menu"))
    key("Down", "Return")
    wait("Return in the Menu list did not send FOR and CR", lambda: sent(b"FOR\r"))
    wait("the focus did not come back", lambda: focused("Command line"))

    # A host line while the focus is in the command line: inserted, and announced (again with Shift+F12).
    os.write(master, b"Hello from the host\r\n")
    wait("no text-inserted event for the host line", lambda: inserted("Hello from the host"))
    wait("the host line was not announced", lambda: announced("Hello from the host"))
    key("shift+F12")
    wait("Shift+F12 did not say it again", lambda: announced("Hello from the host", times=2))

    # F12 into the host text, Shift+F10 picks the caret's line; Escape back; Alt+G is Dload.
    key("F12")
    wait("F12 did not reach the host text", lambda: focused("Host text"))
    key("Up", "shift+F10")
    wait("Shift+F10 did not pick the line", lambda: sent(b"Hello \r"))
    key("F12", "Escape")
    wait("Escape did not go back to the command line", lambda: focused("Command line"))
    key("alt+g")
    wait("Alt+G did not open the download dialog", lambda: find("dialog", "Download File"))
    key("Escape")
    wait("Escape did not close the download dialog", lambda: find("dialog", "Download File") is None)
    print("screen reader: names, keys, text events and announcements as expected")
finally:
    tarvu.terminate()
    tarvu.wait(timeout=LIMIT)
    shutil.rmtree(home, ignore_errors=True)
