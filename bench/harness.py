#!/usr/bin/python3
"""Runs every benchmark of Tarvu beside its peers and writes bench/RESULTS.md.

Started by bench/run, which builds the programs first:

    harness.py --build BUILD_DIR --out RESULTS.md [--quick] [--only SECTION,...]

Sections: receive, xmodem, startup, core, idle. --quick shrinks sizes and time budgets to try the
harness itself; its figures are not comparable.

The program is reached only through stable entry points: the built `tarvu` binary (start-up, exit,
idle), the benchmark programs that drive a real Session (bench_receive, bench_xmodem), and the core's
benchmarks (bench_core).
"""
import argparse
import datetime
import fcntl
import json
import os
import platform
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import tty
from pathlib import Path

BENCH_DIR = Path(__file__).resolve().parent
SOURCE_DIR = BENCH_DIR.parent
PYTHON = "/usr/bin/python3"  # Debian's, which has python3-xmodem
CLK_TCK = os.sysconf("SC_CLK_TCK")

# ---------------------------------------------------------------------------------------------
# Small tools


def log(*parts):
    print("[bench]", *parts, file=sys.stderr, flush=True)


def loadavg():
    return Path("/proc/loadavg").read_text().split()[:3]


def median(values):
    values = sorted(values)
    if not values:
        return float("nan")
    mid = len(values) // 2
    return values[mid] if len(values) % 2 else (values[mid - 1] + values[mid]) / 2


def proc_cpu(pid):
    """CPU seconds (user + system) of a running process, or None when it is gone."""
    try:
        fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def proc_peak_mb(pid):
    try:
        for line in Path(f"/proc/{pid}/status").read_text().splitlines():
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024 / 1e6
    except OSError:
        pass
    return None


def children(pid):
    try:
        return [int(c) for c in Path(f"/proc/{pid}/task/{pid}/children").read_text().split()]
    except OSError:
        return []


def raw_pty():
    """A pseudo-terminal pair in raw mode: (master fd, slave fd, slave path). The slave stays open
    here so that the master never sees a hang-up between openings."""
    master, slave = os.openpty()
    tty.setraw(master, termios.TCSANOW)
    tty.setraw(slave, termios.TCSANOW)
    return master, slave, os.ttyname(slave)


def input_queued(fd):
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]


def read_until(fd, needle, limit):
    """Reads fd until needle has come; returns the time it came, or None after `limit` seconds."""
    got = b""
    deadline = time.monotonic() + limit
    while needle not in got:
        left = deadline - time.monotonic()
        if left <= 0:
            return None
        if select.select([fd], [], [], left)[0]:
            try:
                got += os.read(fd, 4096)
            except OSError:
                return None
    return time.monotonic()


def write_all(fd, data):
    view = memoryview(data)
    while view:
        n = os.write(fd, view[:65536])
        view = view[n:]


def run_json(cmd, timeout, env=None):
    """Runs a benchmark program and returns the JSON of its RESULT line (None on failure)."""
    log(" ".join(str(c) for c in cmd))
    try:
        out = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout, env=env,
                             text=True)
    except subprocess.TimeoutExpired:
        log("  timed out")
        return None
    for line in out.stdout.splitlines():
        if line.startswith("RESULT "):
            return json.loads(line[len("RESULT "):])
    log("  no result; stderr:", out.stderr[-2000:])
    return None


def tarvu_config(folder, com_port, extra=None):
    """A settings folder for the tarvu binary: the section of the user running it."""
    user = subprocess.run(["id", "-un"], stdout=subprocess.PIPE, text=True).stdout.strip()
    ini = folder / "tarvu" / "Ombrisk.ini"
    ini.parent.mkdir(parents=True, exist_ok=True)
    lines = [f"[{user}]", f"ComPort={com_port}", "PhoneNumber=555-0100", "DelphiName=demo", "PassWord=demo",
             "MainFontName=DejaVu Sans Mono", "EditFontName=DejaVu Serif", "MenuFontName=DejaVu Sans"]
    lines += extra or []
    ini.write_text("\n".join(lines) + "\n")
    ini.chmod(0o600)


class Xvfb:
    """An X server of our own for the runs that need a real platform and keys."""

    def __init__(self):
        r, w = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                     pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            if select.select([r], [], [], 1)[0]:
                chunk = os.read(r, 16)
                if not chunk:
                    break
                number += chunk
        os.close(r)
        if not number.strip():
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.decode().strip()

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


def xdotool(display, *args, timeout=10):
    env = dict(os.environ, DISPLAY=display)
    out = subprocess.run(["xdotool", *args], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=env,
                         timeout=timeout)
    return out.stdout.split()


def windows_of(display, pid):
    """Visible windows of a process, as (id, name)."""
    found = []
    for win in xdotool(display, "search", "--onlyvisible", "--pid", str(pid), "--name", "."):
        name = subprocess.run(["xdotool", "getwindowname", win], stdout=subprocess.PIPE, text=True,
                              stderr=subprocess.DEVNULL, env=dict(os.environ, DISPLAY=display)).stdout.strip()
        found.append((win, name))
    return found


def wait_window(display, pid, pattern, limit=20):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        for win, name in windows_of(display, pid):
            if re.search(pattern, name):
                return win
        time.sleep(0.1)
    return None


def press(display, window, keys):
    xdotool(display, "windowfocus", "--sync", window)
    xdotool(display, "key", "--window", window, keys)


def tarvu_env(config, platform_name, display=None):
    env = dict(os.environ, XDG_CONFIG_HOME=str(config), QT_QPA_PLATFORM=platform_name)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    env["QT_ACCESSIBILITY"] = "0"
    if display:
        env["DISPLAY"] = display
    return env


# ---------------------------------------------------------------------------------------------
# 1. Receiving text


def emit_stream(build, kind, size):
    return subprocess.run([str(build / "bench" / "bench_receive"), "--kind", kind, "--bytes", str(size), "--emit",
                           "yes"], stdout=subprocess.PIPE, check=True).stdout


def peer_head(stream):
    master, slave, path = raw_pty()
    try:
        proc = subprocess.Popen(["head", "-c", str(len(stream)), path], stdout=subprocess.DEVNULL)
        time.sleep(0.2)
        start = time.monotonic()
        write_all(master, stream)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.monotonic() - start
        proc.returncode = os.waitstatus_to_exitcode(status)
        return {"peer": "head -c (the line's limit)", "wall_s": wall, "cpu_s": usage.ru_utime + usage.ru_stime,
                "peak_mb": usage.ru_maxrss * 1024 / 1e6, "ok": proc.returncode == 0, "bytes": len(stream)}
    finally:
        os.close(master)
        os.close(slave)


def peer_in_script(stream, command, done, name, tmp):
    """Runs a terminal program inside `script`, so that it draws on a terminal, while the stream is
    written into its line. `done()` tells when the program has taken everything in."""
    master, slave, path = raw_pty()
    env = dict(os.environ, TERM="xterm")
    proc = subprocess.Popen(["script", "-qfec", command.format(path=path), "/dev/null"], stdin=subprocess.PIPE,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, cwd=tmp)
    try:
        time.sleep(1.0)
        pids = [proc.pid] + children(proc.pid)
        cpu0 = {p: proc_cpu(p) or 0 for p in pids}
        start = time.monotonic()
        writer = threading.Thread(target=write_all, args=(master, stream))
        writer.start()
        deadline = start + 300
        while not done(writer, slave) and time.monotonic() < deadline:
            time.sleep(0.002)
        wall = time.monotonic() - start
        writer.join()
        cpu = {p: (proc_cpu(p) or 0) - cpu0[p] for p in pids}
        peaks = [proc_peak_mb(p) or 0 for p in pids[1:]]
        return {"peer": name, "wall_s": wall, "cpu_s": sum(cpu.values()),
                "cpu_program_s": sum(v for p, v in cpu.items() if p != proc.pid),
                "peak_mb": max(peaks) if peaks else None, "ok": time.monotonic() < deadline, "bytes": len(stream)}
    finally:
        for p in children(proc.pid):
            try:
                os.kill(p, signal.SIGTERM)
            except ProcessLookupError:
                pass
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        os.close(master)
        os.close(slave)


def peer_picocom(stream, tmp):
    logfile = tmp / "picocom.log"

    def done(writer, slave):
        return logfile.exists() and logfile.stat().st_size >= len(stream)

    return peer_in_script(stream, f"picocom -q --noreset --nolock -b 115200 --logfile {logfile} {{path}}", done,
                          "picocom in script (log file, drawing on a terminal)", tmp)


def peer_minicom(stream, tmp):
    capture = tmp / "minicom.cap"
    quiet = {"n": 0}

    def done(writer, slave):
        # Everything written and nothing left waiting in the line: minicom has read it all.
        if writer.is_alive() or input_queued(slave) != 0:
            quiet["n"] = 0
            return False
        quiet["n"] += 1
        return quiet["n"] >= 3

    return peer_in_script(stream, f"minicom -D {{path}} -b 115200 -o -C {capture}", done,
                          "minicom in script (capture file)", tmp)


def section_receive(args, results):
    build = args.build
    quick = args.quick
    mb10 = 1_000_000 if quick else 10_000_000
    mb100 = 2_000_000 if quick else 100_000_000
    kb100 = 20_000 if quick else 100_000
    scale = 0.2 if quick else args.budget_scale
    res = results.setdefault("receive", {"load": [], "tarvu": {}, "peers": []})
    res["sizes"] = {"lines": mb10, "lines_big": mb100, "linear": kb100}
    res["load"].append(loadavg())

    log("receive: peers")
    stream = emit_stream(build, "lines", mb10)
    with tempfile.TemporaryDirectory(prefix="tarvu-bench-peers-") as tmpname:
        tmp = Path(tmpname)
        for fn in (peer_head, lambda s: peer_picocom(s, tmp), lambda s: peer_minicom(s, tmp)):
            results_peer = fn(stream)
            results_peer["mb_per_s"] = results_peer["bytes"] / 1e6 / results_peer["wall_s"]
            res["peers"].append(results_peer)
            log("  ", results_peer)
    del stream

    exe = str(build / "bench" / "bench_receive")
    cases = [
        ("lines_on", ["--kind", "lines", "--bytes", mb10, "--buffer", "on"], 45),
        ("lines_off", ["--kind", "lines", "--bytes", mb10, "--buffer", "off"], 30),
        ("lines_big", ["--kind", "lines", "--bytes", mb100, "--buffer", "on"], 60),
        ("noeol", ["--kind", "noeol", "--bytes", kb100, "--buffer", "on"], 40),
        ("prompts", ["--kind", "prompts", "--bytes", kb100, "--buffer", "on"], 40),
    ]
    for name, case_args, budget in cases:
        budget = budget * scale
        res["load"].append(loadavg())
        cmd = [exe] + [str(a) for a in case_args] + ["--budget", f"{budget:g}"]
        res["tarvu"][name] = run_json(cmd, timeout=budget + 300)
        res["tarvu"][name + "_cmd"] = " ".join(cmd[1:])
        log("  ", name, res["tarvu"][name])
    res["load"].append(loadavg())


# ---------------------------------------------------------------------------------------------
# 2. XMODEM


def section_xmodem(args, results):
    exe = str(args.build / "bench" / "bench_xmodem")
    size = 131072 if args.quick else 1 << 20
    res = results.setdefault("xmodem", {"load": [], "runs": {}})
    res["bytes"] = size
    repeats = 1 if args.quick else 3
    whole = 1 if args.quick else 2
    plan = [("sx-rx", repeats), ("sx-py", repeats), ("sx-core", 1), ("sx-tarvu", whole),
            ("sx-rx-up", repeats), ("py-rx", repeats), ("core-rx", 1), ("tarvu-rx", whole)]
    for pair, n in plan:
        res["load"].append(loadavg())
        runs = []
        for _ in range(n):
            r = run_json([exe, "--pair", pair, "--bytes", str(size), "--python", PYTHON], timeout=400)
            if r:
                runs.append(r)
        res["runs"][pair] = runs
        log("  ", pair, [(round(r["data_s"], 3), round(r["whole_s"], 3), r["ok"]) for r in runs])


# ---------------------------------------------------------------------------------------------
# 3. Start-up and exit


def startup_tarvu(build, platform_name, display, runs):
    out = []
    for _ in range(runs):
        master, slave, path = raw_pty()
        with tempfile.TemporaryDirectory(prefix="tarvu-bench-start-") as tmpname:
            tmp = Path(tmpname)
            tarvu_config(tmp / "config", path)
            env = tarvu_env(tmp / "config", platform_name, display)
            start = time.monotonic()
            proc = subprocess.Popen([str(build / "src" / "app" / "tarvu")], env=env, cwd=tmp,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            ate1 = read_until(master, b"ATE1\r\n", 30)
            row = {"ate1_s": ate1 - start if ate1 else None}
            if display:
                win = wait_window(display, proc.pid, "^Tarvu")
                if win:
                    before = time.monotonic()
                    press(display, win, "ctrl+x")
                    try:
                        proc.wait(timeout=30)
                        row["exit_s"] = time.monotonic() - before
                    except subprocess.TimeoutExpired:
                        pass
            if proc.poll() is None:
                proc.terminate()
                proc.wait()
            out.append(row)
        os.close(master)
        os.close(slave)
    return out


def startup_picocom(runs):
    out = []
    for _ in range(runs):
        master, slave, path = raw_pty()
        term_master, term_slave = os.openpty()
        start = time.monotonic()
        proc = subprocess.Popen(["picocom", "-q", "--noreset", "--nolock", "-b", "2400", "--initstring", "ATE1\r\n",
                                 path], stdin=term_slave, stdout=term_slave, stderr=term_slave,
                                env=dict(os.environ, TERM="xterm"), start_new_session=True)
        os.close(term_slave)
        drain = threading.Thread(target=lambda: _drain(term_master), daemon=True)
        drain.start()
        ate1 = read_until(master, b"ATE1\r\n", 30)
        row = {"ate1_s": ate1 - start if ate1 else None}
        before = time.monotonic()
        os.write(term_master, b"\x01\x18")  # C-a C-x: exit
        try:
            proc.wait(timeout=30)
            row["exit_s"] = time.monotonic() - before
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        out.append(row)
        for fd in (master, slave):
            os.close(fd)
    return out


def _drain(fd):
    try:
        while os.read(fd, 4096):
            pass
    except OSError:
        pass
    finally:
        try:
            os.close(fd)
        except OSError:
            pass


def section_startup(args, results, xvfb):
    runs = 3 if args.quick else 7
    res = results.setdefault("startup", {"load": []})
    res["load"].append(loadavg())
    log("startup: tarvu on Xvfb")
    res["tarvu_xcb"] = startup_tarvu(args.build, "xcb", xvfb.display, runs)
    log("  ", res["tarvu_xcb"])
    log("startup: tarvu offscreen")
    res["tarvu_offscreen"] = startup_tarvu(args.build, "offscreen", None, runs)
    log("  ", res["tarvu_offscreen"])
    log("startup: picocom")
    res["picocom"] = startup_picocom(runs)
    log("  ", res["picocom"])
    res["load"].append(loadavg())


# ---------------------------------------------------------------------------------------------
# 4. The core alone


def section_core(args, results):
    exe = str(args.build / "bench" / "bench_core")
    min_time = "0.05" if args.quick else "0.5"
    log(exe)
    res = results.setdefault("core", {"load": [loadavg()]})
    out = subprocess.run([exe, "--benchmark_format=json", f"--benchmark_min_time={min_time}"], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True, timeout=600)
    data = json.loads(out.stdout)
    res["context"] = data.get("context", {})
    res["benchmarks"] = data["benchmarks"]
    res["cmd"] = f"bench_core --benchmark_min_time={min_time}"
    res["load"].append(loadavg())


# ---------------------------------------------------------------------------------------------
# 5. Idle


def section_idle(args, results, xvfb):
    seconds = 10 if args.quick else 60
    res = results.setdefault("idle", {"load": [loadavg()], "seconds": seconds})
    tarvu = str(args.build / "src" / "app" / "tarvu")
    farend_exe = str(args.build / "tools" / "tarvu-farend")
    tmp = Path(tempfile.mkdtemp(prefix="tarvu-bench-idle-"))
    procs = {}
    keep = []
    try:
        # Connected: logged on to the simulated service at its main menu.
        (tmp / "files").mkdir()
        farend = subprocess.Popen([farend_exe, "--files", str(tmp / "files"), "--demo-files", "--dial-delay-ms", "200",
                                   "--transcript", str(tmp / "transcript"), "--pidfile", str(tmp / "farend.pid")],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        keep.append(farend)
        device = farend.stdout.readline().strip()
        tarvu_config(tmp / "c1", device)
        connected = subprocess.Popen([tarvu], env=tarvu_env(tmp / "c1", "xcb", xvfb.display), cwd=tmp,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        procs["connected"] = connected
        win = wait_window(xvfb.display, connected.pid, "^Tarvu")
        if win:
            press(xvfb.display, win, "ctrl+l")
        deadline = time.monotonic() + 60
        text = b""
        while time.monotonic() < deadline:
            text = (tmp / "transcript").read_bytes() if (tmp / "transcript").exists() else b""
            if b"MAIN>" in text:
                break
            time.sleep(0.2)
        box = wait_window(xvfb.display, connected.pid, "^Notice$", limit=15)
        if box:
            press(xvfb.display, box, "Return")
        res["connected_note"] = "logged on, at the main menu" if b"MAIN>" in text else "log-on did not finish"

        # The port cannot be opened: the box is closed, the program carries on offline.
        tarvu_config(tmp / "c2", "/dev/tarvu-no-such-port")
        unopenable = subprocess.Popen([tarvu], env=tarvu_env(tmp / "c2", "xcb", xvfb.display), cwd=tmp,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        procs["unopenable"] = unopenable
        box = wait_window(xvfb.display, unopenable.pid, r"^(?!Tarvu)")
        if box:
            press(xvfb.display, box, "Return")

        # The port goes away under the program: the far end of the line closes.
        master, slave, path = raw_pty()
        tarvu_config(tmp / "c3", path)
        gone = subprocess.Popen([tarvu], env=tarvu_env(tmp / "c3", "xcb", xvfb.display), cwd=tmp,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        procs["gone"] = gone
        read_until(master, b"ATE1\r\n", 30)
        os.close(slave)
        os.close(master)
        box = wait_window(xvfb.display, gone.pid, r"^(?!Tarvu)")
        if box:
            press(xvfb.display, box, "Return")

        time.sleep(2)  # settle
        start = {name: proc_cpu(p.pid) for name, p in procs.items()}
        t0 = time.monotonic()
        time.sleep(seconds)
        wall = time.monotonic() - t0
        for name, p in procs.items():
            end = proc_cpu(p.pid)
            res[name] = {"cpu_s": (end - start[name]) if end is not None and start[name] is not None else None,
                         "wall_s": wall, "alive": p.poll() is None}
            if res[name]["cpu_s"] is not None:
                res[name]["core_percent"] = 100 * res[name]["cpu_s"] / wall
        log("  ", {k: res[k] for k in procs})
    finally:
        for p in procs.values():
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        for p in keep:
            p.terminate()
            p.wait()
        shutil.rmtree(tmp, ignore_errors=True)
    res["load"].append(loadavg())


# ---------------------------------------------------------------------------------------------
# The report


def machine():
    cpu = "?"
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break
    mem = Path("/proc/meminfo").read_text().splitlines()[0].split()[1]
    qt = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "libqt6core6"], stdout=subprocess.PIPE,
                        stderr=subprocess.DEVNULL, text=True).stdout
    commit = subprocess.run(["git", "-C", str(SOURCE_DIR), "rev-parse", "--short", "HEAD"], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True).stdout.strip()
    dirty = subprocess.run(["git", "-C", str(SOURCE_DIR), "status", "--porcelain", "--", "src", "tools"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.strip()
    return {"cpu": cpu, "cores": os.cpu_count(), "mem_gb": int(mem) / 1024 / 1024, "kernel": platform.release(),
            "qt": qt, "commit": commit + (" (src/ or tools/ changed since)" if dirty else ""),
            "date": datetime.datetime.now().strftime("%Y-%m-%d %H:%M"),
            "os": Path("/etc/debian_version").read_text().strip() if Path("/etc/debian_version").exists() else "?"}


def fmt(value, digits=2):
    if value is None:
        return "–"
    if isinstance(value, bool):
        return "yes" if value else "no"
    if isinstance(value, (int, float)):
        if value != value:
            return "–"
        if abs(value) >= 100:
            return f"{value:,.0f}"
        return f"{value:.{digits}f}"
    return str(value)


def verdict(ok):
    if ok is None:
        return "not measured"
    if isinstance(ok, str):
        return ok
    return "**met**" if ok else "**missed**"


def write_results(args, results):
    m = results["machine"]
    out = []
    w = out.append
    w("# Benchmark results")
    w("")
    w("Written by `bench/run` (which runs `bench/harness.py`); do not edit by hand. Rerun with `bench/run`.")
    w("")
    quick = " (quick run: sizes and budgets shrunk, not comparable)" if results.get("quick") else ""
    w(f"- Date: {m['date']}; commit {m['commit']}{quick}")
    w(f"- Machine: {m['cpu']}, {m['cores']} cores, {m['mem_gb']:.0f} GB; Debian {m['os']}, Linux {m['kernel']}, Qt {m['qt']}")
    w(f"- Build: RelWithDebInfo (`{results.get('build', args.build)}`); the program on the offscreen platform unless "
      "said otherwise")
    w(f"- Load average (1, 5, 15 min) at the start: {' '.join(results['load_start'])}; at the end: "
      f"{' '.join(results.get('load_end', ['?']))}. The machine is shared with other builds: wall-clock figures are "
      "disturbed by the load, CPU-second figures much less, so the comparisons below give both.")
    split = ", ".join(f"{k} {v:.0f} s" for k, v in results.get("section_seconds", {}).items())
    w(f"- Whole run: {results.get('elapsed_s', 0) / 60:.1f} min ({split}), after the build")
    w("")
    targets = []

    rec = results.get("receive")
    if rec:
        t = rec["tarvu"]
        sizes = rec["sizes"]
        w("## 1. Receiving text end to end")
        w("")
        w(f"{sizes['lines'] / 1e6:g} MB of 80-column lines ending in CR LF written into the far end of a pseudo-terminal; "
          "Tarvu: through the worker, the line builder and the interpreter into the shown TerminalView of a real "
          "Session's main window (`bench_receive`; the port open, not logged on, so every line is one the "
          "interpreter does nothing with). CPU is the receiving program's (Tarvu's whole process without the "
          "writer thread; the peers' processes, `script` included). Peak memory is the resident peak during the run; "
          "bytes per byte kept = (peak − resident size before the text) / bytes received. A run that hits its time "
          "budget stops writing, drops what the program has not yet read, and reports on what got through "
          "(\"capped\").")
        w("")
        w("| Receiver | MB received | capped | wall s | MB/s | lines/s | CPU s | MB per CPU s | peak MB | bytes per byte kept |")
        w("|---|---|---|---|---|---|---|---|---|---|")
        for p in rec["peers"]:
            lines = p["bytes"] / 80
            w(f"| {p['peer']} | {p['bytes'] / 1e6:.1f} | {'' if p['ok'] else 'failed'} | {fmt(p['wall_s'])} | "
              f"{fmt(p['mb_per_s'])} | {fmt(lines / p['wall_s'])} | {fmt(p['cpu_s'])} | "
              f"{fmt(p['bytes'] / 1e6 / p['cpu_s'] if p['cpu_s'] else None)} | {fmt(p.get('peak_mb'))} | |")
        for key, label in (("lines_on", "Tarvu, Buffer Text on"), ("lines_off", "Tarvu, Buffer Text off"),
                           ("lines_big", "Tarvu, Buffer Text on, large")):
            r = t.get(key)
            if not r:
                w(f"| {label} | failed | | | | | | | | |")
                continue
            w(f"| {label} | {r['bytes_delivered'] / 1e6:.1f} of {r['bytes_requested'] / 1e6:g} | "
              f"{'capped' if r['capped'] else ''} | {fmt(r['wall_s'])} | {fmt(r['mb_per_s'], 3)} | "
              f"{fmt(r['units_per_s'])} | {fmt(r['cpu_s'])} | {fmt(r['bytes_delivered'] / 1e6 / r['cpu_s'], 3)} | "
              f"{fmt(r['peak_mb'])} | {fmt(r['bytes_per_byte_kept'])} |")
        w("")
        w("Per-line cost as the pane grows (CPU µs per line, Buffer Text on):")
        w("")
        w("| Run | lines in the pane | over the whole run | over its last tenth |")
        w("|---|---|---|---|")
        for key in ("lines_on", "lines_big"):
            r = t.get(key)
            if r:
                w(f"| {r['bytes_requested'] / 1e6:g} MB{' (capped)' if r['capped'] else ''} | "
                  f"{fmt(r['bytes_delivered'] / 80)} | {fmt(r['cpu_us_per_unit'])} | {fmt(r['cpu_us_per_unit_last_tenth'])} |")
        w("")
        w("Linear cost: text with no line end, and \"More?\" prompts run together, per byte against ordinary lines "
          "(Buffer Text on):")
        w("")
        w("| Text | bytes received | capped | wall s | CPU s | CPU µs per byte | × ordinary lines |")
        w("|---|---|---|---|---|---|---|")
        base = t.get("lines_on")
        base_pb = base["cpu_us_per_byte"] if base else None
        for key, label in (("lines_on", "80-column lines"), ("noeol", "no line end"),
                           ("prompts", "\"More?\" prompts run together")):
            r = t.get(key)
            if not r:
                w(f"| {label} | failed | | | | | |")
                continue
            ratio = r["cpu_us_per_byte"] / base_pb if base_pb else None
            w(f"| {label} | {r['bytes_delivered']:,} of {r['bytes_requested']:,} | {'capped' if r['capped'] else ''} | "
              f"{fmt(r['wall_s'])} | {fmt(r['cpu_s'])} | {fmt(r['cpu_us_per_byte'], 3)} | {fmt(ratio)} |")
        w("")
        w("What the window does meanwhile (while the lines arrive; a queued event is posted to the window thread "
          "every 20 ms from another thread, standing in for a click: its wait is what a click waits):")
        w("")
        w("| Run | pane repaints/s | longest gap between repaints ms | events | wait median ms | wait 95 % ms | wait worst ms |")
        w("|---|---|---|---|---|---|---|")
        for key, label in (("lines_on", "Buffer Text on"), ("lines_off", "Buffer Text off")):
            r = t.get(key)
            if r:
                w(f"| {label} | {fmt(r['paints_per_s'])} | {fmt(r['paint_max_gap_ms'])} | {r['probe_count']} | "
                  f"{fmt(r['probe_median_ms'])} | {fmt(r['probe_p95_ms'])} | {fmt(r['probe_max_ms'])} |")
        w("")
        w("Commands (in the build folder): " + "; ".join(f"`bench/bench_receive {t[k + '_cmd']}`"
                                                          for k in ("lines_on", "lines_off", "lines_big", "noeol", "prompts")
                                                          if k + "_cmd" in t))
        w("")
        w("Peers, each on a fresh raw pseudo-terminal with the same bytes (`bench_receive --emit yes`): "
          "`head -c N /dev/pts/X`; `script -qfec \"picocom -q --noreset --nolock -b 115200 --logfile F /dev/pts/X\" "
          "/dev/null` (done when the log holds every byte); `script -qfec \"minicom -D /dev/pts/X -b 115200 -o -C F\" "
          "/dev/null` (done when everything is written and the line's input queue stays empty).")
        w("")
        w("Load average during this section: " + ", ".join(" ".join(l) for l in rec["load"]))
        w("")
        picocom = next((p for p in rec["peers"] if p["peer"].startswith("picocom")), None)
        minicom = next((p for p in rec["peers"] if p["peer"].startswith("minicom")), None)
        on = t.get("lines_on")
        big = t.get("lines_big")
        if on and picocom:
            targets.append(("Receiving, Buffer Text on: faster than picocom drawing on a terminal",
                            f"{on['mb_per_s']:.3f} MB/s against {picocom['mb_per_s']:.2f} MB/s "
                            f"(per CPU second: {on['bytes_delivered'] / 1e6 / on['cpu_s']:.3f} against "
                            f"{picocom['bytes'] / 1e6 / picocom['cpu_s']:.2f} MB)",
                            on["mb_per_s"] > picocom["mb_per_s"]))
        if on and minicom:
            targets.append(("Receiving, Buffer Text on: at least 3 × minicom",
                            f"{on['mb_per_s']:.3f} MB/s against 3 × {minicom['mb_per_s']:.2f} MB/s",
                            on["mb_per_s"] >= 3 * minicom["mb_per_s"]))
        if on and big:
            ratio = big["cpu_us_per_unit_last_tenth"] / on["cpu_us_per_unit"] if on["cpu_us_per_unit"] else None
            ok = ratio is not None and ratio <= 1.5
            if big["capped"]:
                # The pane never reached the size the target is about.
                ok = "**missed**: the large run did not get through in its time" if ok else False
            targets.append(("Per-line cost at 100 MB within 1.5 × the cost at 10 MB",
                            f"{big['cpu_us_per_unit_last_tenth']:.1f} µs a line over the last tenth of "
                            f"{big['bytes_delivered'] / 1e6:.1f} MB against {on['cpu_us_per_unit']:.1f} µs over the "
                            f"whole 10 MB run: × {ratio:.2f}", ok))
        if on:
            targets.append(("Peak memory under 6 bytes per byte kept (Buffer Text on)",
                            f"{on['bytes_per_byte_kept']:.1f} bytes per byte over {on['bytes_delivered'] / 1e6:.1f} MB",
                            on["bytes_per_byte_kept"] < 6))
        for key, label in (("noeol", "100 KB with no line end"), ("prompts", "20,000 prompts run together")):
            r = t.get(key)
            if r and on:
                ratio = r["cpu_us_per_byte"] / on["cpu_us_per_byte"]
                note = f"; capped at {r['bytes_delivered']:,} bytes" if r["capped"] else ""
                targets.append((f"Linear cost: {label} within 2 × ordinary lines per byte",
                                f"× {ratio:.2f} ({r['cpu_us_per_byte']:.2f} against {on['cpu_us_per_byte']:.2f} "
                                f"CPU µs per byte{note})", ratio <= 2 and not r["capped"]))
        if on:
            targets.append(("While 10 MB arrive: at least 10 repaints a second",
                            f"{on['paints_per_s']:.0f} repaints/s, longest gap {on['paint_max_gap_ms']:.0f} ms",
                            on["paints_per_s"] >= 10))
            targets.append(("While 10 MB arrive: a click answered within 100 ms",
                            f"worst wait {on['probe_max_ms']:.0f} ms (95 %: {on['probe_p95_ms']:.1f} ms, "
                            f"median {on['probe_median_ms']:.2f} ms)", on["probe_max_ms"] <= 100))

    xm = results.get("xmodem")
    if xm:
        runs = xm["runs"]

        def best(pair):
            ok = [r for r in runs.get(pair, []) if r["ok"]]
            return min(ok, key=lambda r: r["data_s"]) if ok else None

        def med(pair, key):
            ok = [r[key] for r in runs.get(pair, []) if r["ok"]]
            return median(ok) if ok else None

        w(f"## 2. XMODEM, {xm['bytes'] / 1048576:g} MiB")
        w("")
        w("Every pair goes through the far end's relay (`tools/farend/XmodemRelay`, the one the tests use): lrzsz on "
          "the host side behind pipes, the terminal side on a pseudo-terminal. Timed at the relay: *data* runs from the "
          "receiver's NAK that the first block answers (or from the click, when that NAK came earlier) to the ACK of "
          "the last data block; *whole* runs on to the ACK "
          "of the end of file; *EOT* is the difference; *lead-in* is from the start (the click on Dload/Uload for "
          "Tarvu, pressed 0.3 s after the host's \"Start your XMODEM ... now.\" line shows, as a person would) to "
          "that first NAK. Figures are the median of the runs (the best data phase in brackets). "
          "The terminal side's lrzsz also runs behind pipes: on a terminal device rx throws away what is waiting "
          "after each ACK, which at pseudo-terminal speed is often the next block and costs its 10 s time-out.")
        w("")
        w("| Pair (sender → receiver) | runs | data s | whole s | EOT s | lead-in s | data × sx→rx | whole × sx→rx | NAKs |")
        w("|---|---|---|---|---|---|---|---|---|")
        labels = [("sx-rx", "sx → rx (download direction)"), ("sx-py", "sx → python3-xmodem"),
                  ("sx-core", "sx → Tarvu's receiver alone (no window)"),
                  ("sx-tarvu", "**sx → Tarvu** (whole program: Download, Dload)"),
                  ("sx-rx-up", "sx → rx (upload direction)"), ("py-rx", "python3-xmodem → rx"),
                  ("core-rx", "Tarvu's sender alone (no window) → rx"),
                  ("tarvu-rx", "**Tarvu → rx** (whole program: Upload, Uload)")]
        for pair, label in labels:
            rs = runs.get(pair, [])
            ok = [r for r in rs if r["ok"]]
            if not ok:
                w(f"| {label} | {len(rs)} | failed | | | | | | |")
                continue
            ref = "sx-rx" if pair in ("sx-rx", "sx-py", "sx-core", "sx-tarvu") else "sx-rx-up"
            d, wh = med(pair, "data_s"), med(pair, "whole_s")
            rd, rw = med(ref, "data_s"), med(ref, "whole_s")
            b = best(pair)
            w(f"| {label} | {len(ok)}/{len(rs)} | {fmt(d, 3)} ({fmt(b['data_s'], 3)}) | {fmt(wh, 3)} | "
              f"{fmt(med(pair, 'eot_s'), 3)} | {fmt(med(pair, 'lead_s'), 3)} | {fmt(d / rd if rd else None)} | "
              f"{fmt(wh / rw if rw else None)} | {sum(r['naks'] for r in ok)} |")
        w("")
        sx_t, t_rx = best("sx-tarvu"), best("tarvu-rx")
        w("Tarvu's own protocol time-outs, kept and reported apart from the data phase:")
        w("")
        if sx_t:
            w(f"- Download: after the last block, the end of file waits {sx_t['eot_s']:.1f} s: the receiver reads a whole "
              "block (132 bytes) and takes the EOT only when that read times out (132 × ReadTimeout 100 ms + 3.3 s). "
              f"The result box came {sx_t['box_s']:.1f} s after the first NAK.")
        if sx_t:
            w(f"- Download: lead-in {sx_t['lead_s']:.2f} s: the worker takes the Dload at its next pass, after the "
              "read of the byte it waits for times out (ReadTimeout, 100 ms).")
        if t_rx:
            w(f"- Upload: lead-in {t_rx['lead_s']:.1f} s. rx asks for the first block as soon as the host starts it; "
              "that NAK goes by as text in the terminal before Uload is pressed, so the sender starts at rx's next "
              "NAK, after rx's own 10 s wait (a lead-in near 0 means the NAK was still unread at the click). "
              f"The result box came {t_rx['box_s']:.1f} s after the first NAK.")
        w("")
        w("Command (in the build folder): `bench/bench_xmodem --pair PAIR --bytes 1048576 --python /usr/bin/python3`")
        w("")
        w("Load average during this section: " + ", ".join(" ".join(l) for l in xm["load"]))
        w("")
        # Round trips on a loaded machine wait for the scheduler more than for either program: the best run
        # of each pair is the fairest figure of its own cost.
        for pairs, direction, tarvu_pair in ((("sx-rx", "sx-py"), "download", "sx-tarvu"),
                                             (("sx-rx-up", "py-rx"), "upload", "tarvu-rx")):
            bests = [(best(p)["data_s"], p) for p in pairs if best(p)]
            mine = best(tarvu_pair)
            if bests and mine:
                fastest, pair = min(bests)
                ratio = mine["data_s"] / fastest
                targets.append((f"XMODEM data phase within 1.1 × the fastest peer pair ({direction})",
                                f"best runs: {mine['data_s']:.3f} s against {fastest:.3f} s ({pair}): × {ratio:.1f}",
                                ratio <= 1.1))

    st = results.get("startup")
    if st:
        w("## 3. Start-up and exit")
        w("")
        w("Process start to \"ATE1\" CR LF read on the far end of the line (the worker starts after the main window "
          "has been shown and painted, so the window is up by then); Exit (Ctrl+X sent with xdotool) to the end of the "
          "process. picocom: `picocom -q --noreset --nolock -b 2400 --initstring \"ATE1\\r\\n\" /dev/pts/X` on a "
          "terminal of its own, exit with C-a C-x. Tarvu sends its initialisation line once the line has been quiet "
          "for a read time-out (ReadTimeout 100 ms), so 100 ms of its start-up figure is that wait.")
        w("")
        w("| Program | runs | to ATE1 median ms | best ms | Exit to end median ms | best ms |")
        w("|---|---|---|---|---|---|")
        for key, label in (("tarvu_xcb", "Tarvu (X server: Xvfb)"), ("tarvu_offscreen", "Tarvu (offscreen)"),
                           ("picocom", "picocom")):
            rows = st.get(key, [])
            a = [r["ate1_s"] * 1000 for r in rows if r.get("ate1_s")]
            e = [r["exit_s"] * 1000 for r in rows if r.get("exit_s")]
            w(f"| {label} | {len(rows)} | {fmt(median(a) if a else None)} | {fmt(min(a) if a else None)} | "
              f"{fmt(median(e) if e else None)} | {fmt(min(e) if e else None)} |")
        w("")
        w("Load average during this section: " + ", ".join(" ".join(l) for l in st["load"]))
        w("")
        a = [r["ate1_s"] * 1000 for r in st.get("tarvu_xcb", []) if r.get("ate1_s")]
        if a:
            targets.append(("Start-up to \"ATE1\" on the line under 300 ms", f"median {median(a):.0f} ms (X server)",
                            median(a) < 300))

    core = results.get("core")
    if core:
        w("## 4. The core alone (Google Benchmark)")
        w("")
        w("No window and no line: the do-nothing window side of `bench/support/CoreRig.h` and the in-memory port of "
          "`bench/support/BenchPorts.h`. Rates are per CPU second.")
        w("")
        w("| Benchmark | what | CPU time per iteration | rate |")
        w("|---|---|---|---|")
        what = {"BM_LineBuilder_Lines": "line builder, 80-column lines", "BM_LineBuilder_NoLineEnd": "line builder, no line end",
                "BM_LineBuilder_Prompts": "line builder, \"More?\" prompts", "BM_Interpreter_OrdinaryLines": "interpreter, ordinary lines (logged on)",
                "BM_Interpreter_MenuCapture": "interpreter, lines of a menu being captured",
                "BM_Receiver_Blocks": "XMODEM receiver, 1 MiB from memory", "BM_Sender_Blocks": "XMODEM sender, 1 MiB to memory",
                "BM_Typist_InstantEcho": "message typist, 8 KB against an instant echo"}
        for b in core["benchmarks"]:
            base = b["name"].split("/")[0]
            rate = []
            if "bytes_per_second" in b and not base.startswith(("BM_Receiver", "BM_Sender")):
                rate.append(f"{b['bytes_per_second'] / 1e6:,.1f} MB/s")
            if "items_per_second" in b:
                unit = {"BM_Receiver_Blocks": "blocks", "BM_Sender_Blocks": "blocks",
                        "BM_Typist_InstantEcho": "characters"}.get(base, "lines")
                rate.append(f"{b['items_per_second'] / 1e6:,.2f} M {unit}/s")
            w(f"| `{b['name']}` | {what.get(base, '')} | {b['cpu_time']:,.3g} {b['time_unit']} | {', '.join(rate)} |")
        w("")
        w(f"Command (in the build folder): `bench/{core['cmd']}`. Load average: " + ", ".join(" ".join(l) for l in core["load"]))
        w("")

    idle = results.get("idle")
    if idle:
        w(f"## 5. Idle")
        w("")
        w(f"The built `tarvu` on an X server (Xvfb), CPU over the same {idle['seconds']} s for three programs at once: "
          "connected (logged on to the simulated service at its main menu, the mail notice closed), the port "
          "unopenable (a device that does not exist; the box closed), and the port gone (the far end of the "
          "pseudo-terminal closed after start-up; the box closed).")
        w("")
        w("| Case | CPU s | % of a core |")
        w("|---|---|---|")
        for key, label in (("connected", f"connected and idle ({idle.get('connected_note', '')})"),
                           ("unopenable", "port unopenable"), ("gone", "port gone")):
            r = idle.get(key)
            if r:
                w(f"| {label} | {fmt(r['cpu_s'])} | {fmt(r.get('core_percent'))} |")
                if r.get("core_percent") is not None:
                    targets.append((f"Idle under 1 % of a core: {label}", f"{r['core_percent']:.2f} %",
                                    r["core_percent"] < 1))
        w("")
        w("Load average: " + ", ".join(" ".join(l) for l in idle["load"]))
        w("")

    w("## Targets (issue 11)")
    w("")
    w("| Target | figure | |")
    w("|---|---|---|")
    for name, figure, ok in targets:
        w(f"| {name} | {figure} | {verdict(ok)} |")
    w("")
    w("## How to rerun")
    w("")
    w("`bench/run` builds `tarvu`, `tarvu-farend` and the benchmark programs in `build-bench/` (RelWithDebInfo), "
      "runs every section and rewrites this file and `RESULTS.json` (every figure, for comparing runs). "
      "`bench/run --quick` tries the harness with small sizes; `bench/run --only receive,xmodem` runs some sections.")
    w("")
    args.out.write_text("\n".join(out))
    args.out.with_suffix(".json").write_text(json.dumps(results, indent=1) + "\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", type=Path, default=SOURCE_DIR / "build-bench")
    parser.add_argument("--out", type=Path, required=True)
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--only", default="receive,xmodem,startup,core,idle")
    parser.add_argument("--budget-scale", type=float, default=1.0, help="scales the receive cases' time budgets")
    parser.add_argument("--from-json", type=Path, help="only write the report again from the figures of a run")
    args = parser.parse_args()
    if args.from_json:
        write_results(args, json.loads(args.from_json.read_text()))
        return
    args.build = args.build.resolve()
    sections = args.only.split(",")
    began = time.monotonic()
    results = {"machine": machine(), "load_start": loadavg(), "quick": args.quick,
               "build": os.path.relpath(args.build, SOURCE_DIR)}
    xvfb = Xvfb() if ("startup" in sections or "idle" in sections) else None
    runs = {"core": lambda: section_core(args, results), "receive": lambda: section_receive(args, results),
            "xmodem": lambda: section_xmodem(args, results), "startup": lambda: section_startup(args, results, xvfb),
            "idle": lambda: section_idle(args, results, xvfb)}
    try:
        for name, run in runs.items():
            if name in sections:
                began_section = time.monotonic()
                run()
                results.setdefault("section_seconds", {})[name] = time.monotonic() - began_section
    finally:
        if xvfb:
            xvfb.stop()
    results["load_end"] = loadavg()
    results["elapsed_s"] = time.monotonic() - began
    write_results(args, results)
    log(f"wrote {args.out} in {results['elapsed_s'] / 60:.1f} min")


if __name__ == "__main__":
    main()
