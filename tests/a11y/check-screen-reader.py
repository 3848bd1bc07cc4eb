"""Tarvu as a screen reader meets it: the built program under Xvfb, read over the AT-SPI bus, with this
script as the host at the far end of a pseudo-terminal and keys typed with xdotool.

Checks the controls' names (a Personal button's follows its setting), that Return in the Menu list sends
the item's first three letters and CR, that a host line raises text-inserted events on "Host text" and
is announced while the focus is in the command line, and the keys to the panes, the picks and Dload.

Usage: check-screen-reader.py BUILD_DIR (it starts its own display and session bus).
"""
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time
import tty

LIMIT = 60  # seconds for any one wait: a loaded machine only makes it slower
build = os.path.abspath(sys.argv[1])

if "TARVU_A11Y_SESSION" not in os.environ:
    # A display, runtime folder (where the accessibility bus puts its socket) and session bus of our own,
    # so that runs side by side share nothing.
    runtime = tempfile.mkdtemp()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    display = ":" + xvfb.stdout.readline().decode().strip()
    env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=runtime, TARVU_A11Y_SESSION="1")
    result = subprocess.call(["dbus-run-session", "--", sys.executable, __file__, build], env=env)
    xvfb.terminate()
    shutil.rmtree(runtime, ignore_errors=True)
    sys.exit(result)

import pyatspi  # noqa: E402 (only inside the session: it connects at once)
from gi.repository import GLib  # noqa: E402

events = []
received = b""


def fail(what):
    print("FAIL: " + what, file=sys.stderr)
    sys.exit(1)


def wait(what, until):
    """Serves the bus until until() gives something, or fails with what."""
    context, end = GLib.MainContext.default(), time.monotonic() + LIMIT
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        result = until()
        if result:
            return result
        time.sleep(0.05)
    fail(what)


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def find(role, name):
    return next((n for n in walk(app) if n.getRoleName() == role and n.name == name), None)


def focused(role, name):
    node = find(role, name)
    return node is not None and node.getState().contains(pyatspi.STATE_FOCUSED)


def key(*keys):
    subprocess.run(["xdotool", "key", *keys], check=True)


def focus_window():
    subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Tarvu ", "windowfocus", "--sync"], check=True,
                   stdout=subprocess.DEVNULL)


def host_sends(text):
    os.write(master, text.encode("latin-1"))


def tarvu_sent(expected):
    global received
    try:
        received += os.read(master, 4096)
    except BlockingIOError:
        pass
    return expected in received


def record(event):
    try:
        events.append((event.type, event.source.getRoleName(), event.source.name, str(event.any_data),
                       event.detail1))
    except GLib.Error:
        pass  # from a dialog that has gone


def inserted(text):
    return any(e[:3] == ("object:text-changed:insert", "text", "Host text") and text in e[3] for e in events)


def announced(text, times=1):
    shown = [e for e in events if e[:2] == ("object:state-changed:showing", "notification") and e[4] == 1]
    return sum(text in e[2] for e in shown) >= times


# The serial line, and settings of our own.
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
    app = wait("Tarvu never showed on the accessibility bus",
               lambda: next((a for a in desktop if a is not None and a.name == "tarvu" and a.childCount), None))
    wait("the port was never opened", lambda: tarvu_sent(b"ATE1\r\n"))

    # Every control has a name of words; a button's name is not its caption when the caption says little.
    for role, name in [("text", "Host text"), ("text", "Message editor"), ("text", "Command line"),
                       ("list", "Host menu"), ("push button", "Personal 3: Read new"),
                       ("push button", "Personal 1: empty"), ("push button", "Download a file"),
                       ("push button", "Upload a file"), ("push button", "Send Ctrl-Z"),
                       ("push button", "Hang up with +++")]:
        if find(role, name) is None:
            fail("no %s named %r" % (role, name))
    enter = find("push button", "Enter")
    wait("the clock is not in the Enter button's description", lambda: enter.description.startswith("time of day "))
    captions = [n.name for n in walk(app) if n.getRoleName() == "push button" and n.name[:1] in "0123456789>"]
    if captions:
        fail("buttons named by their captions: %r" % captions)

    # A host menu arrives: its lines reach the reader as inserted text.
    focus_window()
    wait("the focus is not in the command line", lambda: focused("text", "Command line"))
    host_sends("\r\nMAIN Menu:\r\nMAIL              FORUM             FILES\r\n\r\nMAIN>")
    menu = find("list", "Host menu")
    wait("the menu was not captured", lambda: sorted(i.name.strip() for i in menu) == ["FILES", "FORUM", "MAIL"])
    wait("no text-inserted event for the host's menu", lambda: inserted("MAIN Menu:"))

    # F11 into the list, Return picks the selected item as a double-click does; the focus comes back.
    key("F11")
    wait("F11 did not reach the Menu list", lambda: focused("list", "Host menu"))
    key("Down", "Return")
    wait("Return in the Menu list did not send FOR and CR", lambda: tarvu_sent(b"FOR\r"))
    wait("the focus did not come back to the command line", lambda: focused("text", "Command line"))

    # A host line while the user types: inserted into "Host text", and announced.
    host_sends("Hello from the host\r\n")
    wait("no text-inserted event for the host line", lambda: inserted("Hello from the host"))
    wait("the host line was not announced", lambda: announced("Hello from the host"))

    # F12 into the host text; Up to the line and Shift+F10 picks its first six characters.
    key("F12")
    wait("F12 did not reach the host text", lambda: focused("text", "Host text"))
    key("Up", "shift+F10")
    wait("Shift+F10 did not pick the line", lambda: tarvu_sent(b"Hello \r"))
    key("F12", "Escape")
    wait("Escape did not go back to the command line", lambda: focused("text", "Command line"))
    key("shift+F12")
    wait("Shift+F12 did not say the host line again", lambda: announced("Hello from the host", times=2))
    key("alt+g")  # the Dload button, which has no accelerator
    wait("Alt+G did not open the download dialog", lambda: find("dialog", "Download File"))
    key("Escape")
    wait("Escape did not close the download dialog", lambda: find("dialog", "Download File") is None)
    focus_window()  # no window manager here hands the focus back
    wait("the focus did not come back from the dialog", lambda: focused("text", "Command line"))
    print("screen reader: names, keys, text events and announcements as expected")
finally:
    tarvu.terminate()
    tarvu.wait(timeout=LIMIT)
    shutil.rmtree(home, ignore_errors=True)
