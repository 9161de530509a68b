#!/usr/bin/env python3
"""Time Kithra's desktop start against a bare GTK + WebKitGTK window.

usage: bench/startup.py [--kithra CMD] [--baseline CMD] [--runs N] [--results FILE]

Both programs are started the same way, N times each, alternating, after one
untimed warm-up run each. Each program keeps one temporary profile (XDG data,
state, config and cache) for all its runs, so the timed runs start warm, as a
user's second launch would, and nothing touches the real profile.

  startup.first_paint  ms from spawning the program to its first composited
                       frame. The program logs `first paint at <epoch ms>` (log
                       domain "Kithra", enabled by G_MESSAGES_DEBUG=Kithra).
  startup.memory_pss   MB, the PSS of the program and every process under it
                       (WebKit's web and network processes), read just after
                       first paint plus --settle seconds.

Medians go into --results (a JSON array; entries of the same name are replaced,
others kept) and a table is printed. Without DISPLAY an Xvfb is started for the
run and stopped afterwards. Python standard library only.
"""
import argparse
import ctypes
import json
import os
import re
import shlex
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
FIRST_PAINT = re.compile(r"first paint at (\d+(?:\.\d+)?)")
PR_SET_CHILD_SUBREAPER = 36
TERM_GRACE_S = 3.0


# ---------------------------------------------------------------- processes

def become_subreaper():
    """Orphans of a measured program (WebKit helpers outliving it) get
    reparented to us instead of init, so we can still find and reap them."""
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    except (OSError, AttributeError):
        pass


def proc_table():
    """{pid: (ppid, state)} for every live process."""
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as f:
                stat = f.read().decode("utf-8", "replace")
        except OSError:
            continue
        # comm may contain spaces and parentheses; the fields after the last ')' don't.
        fields = stat[stat.rfind(")") + 2:].split()
        table[int(entry)] = (int(fields[1]), fields[0])
    return table


def descendants(root, table=None, include_root=True):
    table = table if table is not None else proc_table()
    children = {}
    for pid, (ppid, _) in table.items():
        children.setdefault(ppid, []).append(pid)
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        if pid in table and (pid != root or include_root):
            found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            stat = f.read().decode("utf-8", "replace")
    except OSError:
        return False
    return stat[stat.rfind(")") + 2:].split()[0] not in ("Z", "X")


def reap_children():
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


def pss_kb(pid):
    for name in ("smaps_rollup", "smaps"):
        try:
            with open(f"/proc/{pid}/{name}") as f:
                total = sum(int(line.split()[1]) for line in f if line.startswith("Pss:"))
            return total
        except (OSError, ValueError, IndexError):
            continue
    return 0


def tree_pss_mb(root):
    return sum(pss_kb(pid) for pid in descendants(root)) / 1024.0


def signal_all(pids, sig):
    for pid in pids:
        try:
            os.kill(pid, sig)
        except ProcessLookupError:
            pass


def terminate_tree(proc, keep=()):
    """SIGTERM the program and everything under it, SIGKILL what is left after
    TERM_GRACE_S. Also sweeps the program's process group and any orphan that
    was reparented to us, so no WebKit process outlives the run."""
    pids = set(descendants(proc.pid))
    signal_all(sorted(pids), signal.SIGTERM)
    deadline = time.monotonic() + TERM_GRACE_S
    while time.monotonic() < deadline:
        reap_children()
        pids |= set(descendants(os.getpid(), include_root=False)) - set(keep)
        if not any(alive(p) for p in pids):
            break
        time.sleep(0.05)
    left = [p for p in pids if alive(p)]
    if left:
        signal_all(left, signal.SIGKILL)
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        pass
    time.sleep(0.05)
    reap_children()
    strays = [p for p in descendants(os.getpid(), include_root=False) if p not in keep and alive(p)]
    if strays:
        signal_all(strays, signal.SIGKILL)
        time.sleep(0.1)
        reap_children()
    return len(left)


# ---------------------------------------------------------------- display

class Xvfb:
    """A private X server on a display number it picks itself."""

    def __init__(self):
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as f:
            while not number.endswith(b"\n"):
                chunk = f.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip().isdigit():
            self.stop()
            raise SystemExit("startup: Xvfb did not start")
        self.display = f":{number.strip().decode()}"

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


# ---------------------------------------------------------------- one run

class Program:
    def __init__(self, label, command, tmp_root):
        self.label = label
        self.argv = shlex.split(command)
        exe = Path(self.argv[0])
        if not (exe.is_file() and os.access(exe, os.X_OK)):
            raise SystemExit(f"startup: {label} program {exe} is missing or not executable")
        self.profile = Path(tempfile.mkdtemp(prefix=f"{label}-", dir=tmp_root))
        self.first_paint_ms = []
        self.memory_mb = []

    def env(self, display, own_display):
        env = dict(os.environ)
        env["DISPLAY"] = display
        if own_display:
            # Keep GTK on our X server even on a Wayland desktop.
            env["GDK_BACKEND"] = "x11"
            env.pop("WAYLAND_DISPLAY", None)
        env["G_MESSAGES_DEBUG"] = "Kithra"
        for var in ("DATA", "STATE", "CONFIG", "CACHE"):
            path = self.profile / var.lower()
            path.mkdir(exist_ok=True)
            env[f"XDG_{var}_HOME"] = str(path)
        return env

    def run(self, display, own_display, timeout, settle, keep):
        env = self.env(display, own_display)
        output, painted = [], threading.Event()
        paint_epoch_ms = []

        def drain(stream):
            # Keep reading until EOF so a chatty program never blocks on a full pipe.
            for raw in iter(stream.readline, b""):
                line = raw.decode("utf-8", "replace").rstrip("\n")
                output.append(line)
                m = FIRST_PAINT.search(line)
                if m and not painted.is_set():
                    paint_epoch_ms.append(float(m.group(1)))
                    painted.set()
            stream.close()

        spawn_epoch_s = time.time()
        proc = subprocess.Popen(self.argv, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                start_new_session=True)
        reader = threading.Thread(target=drain, args=(proc.stdout,), daemon=True)
        reader.start()
        try:
            deadline = time.monotonic() + timeout
            while not painted.wait(0.05):
                if proc.poll() is not None or time.monotonic() > deadline:
                    break
            if not painted.is_set():
                painted.wait(0.5)  # the line may still be in the pipe after exit
            if not painted.is_set():
                why = f"exited with {proc.returncode}" if proc.poll() is not None else f"no first paint in {timeout:.0f} s"
                tail = "\n    ".join(output[-15:]) or "(no output)"
                raise RuntimeError(f"{self.label}: {why}; last output:\n    {tail}")
            first_paint = paint_epoch_ms[0] - spawn_epoch_s * 1000.0
            time.sleep(settle)
            memory = tree_pss_mb(proc.pid)
        finally:
            left = terminate_tree(proc, keep)
            reader.join(timeout=2)
        if left:
            print(f"  note: {self.label} needed SIGKILL for {left} process(es)", file=sys.stderr)
        return first_paint, memory


# ---------------------------------------------------------------- results

METRICS = (
    ("startup.first_paint", "ms", "first_paint_ms"),
    ("startup.memory_pss", "MB", "memory_mb"),
)
TARGET = "<= 1.2x"
TARGET_RATIO = 1.2


def merge_results(path, entries):
    path.parent.mkdir(parents=True, exist_ok=True)
    existing = []
    if path.exists():
        try:
            existing = json.loads(path.read_text())
        except json.JSONDecodeError:
            print(f"startup: {path} was not valid JSON; starting it afresh", file=sys.stderr)
        if not isinstance(existing, list):
            existing = []
    names = {e["name"] for e in entries}
    merged = [e for e in existing if not (isinstance(e, dict) and e.get("name") in names)] + entries
    tmp = path.with_suffix(path.suffix + ".tmp")
    tmp.write_text(json.dumps(merged, indent=2) + "\n")
    tmp.replace(path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--kithra", default=str(ROOT / "build" / "kithra"),
                    help="Kithra command (default: build/kithra)")
    ap.add_argument("--baseline", default=str(ROOT / "build" / "bench" / "kithra-bench-baseline"),
                    help="baseline command (default: build/bench/kithra-bench-baseline)")
    ap.add_argument("--runs", type=int, default=7, help="timed runs per program (default 7)")
    ap.add_argument("--results", default=str(ROOT / "build" / "bench" / "results.json"),
                    help="JSON file to merge the medians into (default build/bench/results.json)")
    ap.add_argument("--timeout", type=float, default=60.0, help="seconds to wait for first paint (default 60)")
    ap.add_argument("--settle", type=float, default=1.0,
                    help="seconds after first paint before memory is read (default 1)")
    ap.add_argument("--fail-over-target", action="store_true",
                    help="exit 1 when a ratio is above its target")
    args = ap.parse_args()
    if args.runs < 1:
        ap.error("--runs must be at least 1")

    become_subreaper()
    xvfb = None
    own_display = not os.environ.get("DISPLAY")
    if own_display:
        xvfb = Xvfb()
        display = xvfb.display
    else:
        display = os.environ["DISPLAY"]
    keep = {xvfb.proc.pid} if xvfb else set()

    # SIGTERM to us should still clean up programs and Xvfb.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))

    with tempfile.TemporaryDirectory(prefix="kithra-bench-") as tmp_root:
        try:
            kithra = Program("kithra", args.kithra, tmp_root)
            baseline = Program("baseline", args.baseline, tmp_root)
            print(f"startup: display {display}, {args.runs} timed runs each after one warm-up")
            for prog in (kithra, baseline):
                prog.run(display, own_display, args.timeout, args.settle, keep)
            for i in range(args.runs):
                order = (kithra, baseline) if i % 2 == 0 else (baseline, kithra)
                for prog in order:
                    paint, mem = prog.run(display, own_display, args.timeout, args.settle, keep)
                    prog.first_paint_ms.append(paint)
                    prog.memory_mb.append(mem)
                    print(f"  run {i + 1}/{args.runs} {prog.label:8s} first paint {paint:8.1f} ms   PSS {mem:7.1f} MB")
        except RuntimeError as e:
            raise SystemExit(f"startup: {e}")
        finally:
            if xvfb:
                xvfb.stop()

    entries, over = [], []
    for name, unit, attr in METRICS:
        value = statistics.median(getattr(kithra, attr))
        base = statistics.median(getattr(baseline, attr))
        ratio = round(value / base, 2) if base else None
        entries.append({"name": name, "value": round(value, 1), "unit": unit,
                        "baseline": round(base, 1), "ratio": ratio, "target": TARGET})
        if ratio is None or ratio > TARGET_RATIO:
            over.append(name)
    merge_results(Path(args.results), entries)

    print()
    print(f"{'metric':22s} {'kithra':>10s} {'baseline':>10s} {'ratio':>7s}  {'target':9s} spread (min-max) kithra / baseline")
    for e, (_, _, attr) in zip(entries, METRICS):
        flag = "  OVER" if e["name"] in over else ""
        ratio = f"{e['ratio']:>6.2f}x" if e["ratio"] is not None else "     -"
        spread = " / ".join(f"{min(getattr(p, attr)):.0f}-{max(getattr(p, attr)):.0f}" for p in (kithra, baseline))
        print(f"{e['name']:22s} {e['value']:>7.1f} {e['unit']:2s} {e['baseline']:>7.1f} {e['unit']:2s}"
              f" {ratio}  {e['target']:9s} {spread}{flag}")
    print(f"(medians of {args.runs} runs; written to {args.results})")
    if over and args.fail_over_target:
        sys.exit(1)


if __name__ == "__main__":
    main()
