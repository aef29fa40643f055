#!/usr/bin/env python3
"""CPU of the real intro, full screen under an Xvfb of its own at a given size (no window manager,
the dummy sound driver), and of that X server, which reads each presented picture out of the shared
image: over a fixed span of the main scene, with the frames presented in that span counted from the
intro's own trace of every present (QV_TRACE_TIMING=presents), so that a run that drops frames
shows as fewer than 60 a second. Medians of RUNS runs for each scale rule.

    bench/intro-cpu.py <qvvororeve1> [RUNS (default 3)] [WIDTHxHEIGHT (default 1920x1080)]

Prints, per rule, the intro's and the X server's share of one core and the frames presented a
second. Each run starts the intro anew, lets it run SETTLE seconds (past the decrunch and into the
balls and scrollers), then reads both processes' CPU time over SPAN seconds from /proc.
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from xvfb import start_xvfb

SETTLE = 20.0
SPAN = 10.0
PRESENT = re.compile(r"qv-timing: present [0-9]+ ([0-9.]+) ms")
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User and system time of a process and all its threads so far."""
    with open(f"/proc/{pid}/stat") as f:
        stat = f.read()
    fields = stat[stat.rindex(")") + 2:].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def since_start_ms(pid):
    with open(f"/proc/{pid}/stat") as f:
        stat = f.read()
    start = int(stat[stat.rindex(")") + 2:].split()[19]) * 1000.0 / TICK
    return time.clock_gettime(time.CLOCK_BOOTTIME) * 1000.0 - start


def one_run(intro, rule, xvfb, display):
    work = tempfile.mkdtemp(prefix="qv-intro-cpu-")
    env = dict(os.environ, DISPLAY=display, QV_TRACE_TIMING="presents", SDL_AUDIODRIVER="dummy")
    proc = subprocess.Popen([intro, "--scale=" + rule], cwd=work, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    presents = []

    def read():
        for line in proc.stderr:
            if m := PRESENT.match(line):
                presents.append(float(m.group(1)))

    reader = threading.Thread(target=read)
    reader.start()
    try:
        time.sleep(SETTLE)
        if proc.poll() is not None:
            raise SystemExit(f"the intro ended early (status {proc.returncode})")
        # The span on the intro's own clock (milliseconds since its start) and on the CPU counters.
        begin_ms = since_start_ms(proc.pid)
        intro_0, server_0 = cpu_seconds(proc.pid), cpu_seconds(xvfb.pid)
        time.sleep(SPAN)
        intro_1, server_1 = cpu_seconds(proc.pid), cpu_seconds(xvfb.pid)
        end_ms = since_start_ms(proc.pid)
    finally:
        proc.terminate()
        proc.wait(20)
        reader.join()
        shutil.rmtree(work, ignore_errors=True)
    span = (end_ms - begin_ms) / 1000.0
    frames = sum(1 for t in presents if begin_ms <= t < end_ms)
    return {
        "intro": 100.0 * (intro_1 - intro_0) / span,
        "X server": 100.0 * (server_1 - server_0) / span,
        "frames a second": frames / span,
    }


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    intro = os.path.realpath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    size = sys.argv[3] if len(sys.argv) > 3 else "1920x1080"
    xvfb, display = start_xvfb(size)
    try:
        for rule in ("fit", "integer"):
            results = [one_run(intro, rule, xvfb, display) for _ in range(runs)]
            figures = ", ".join(
                f"{name} {statistics.median(r[name] for r in results):.{1 if name == 'frames a second' else 2}f}"
                + ("" if name == "frames a second" else " %")
                for name in results[0])
            print(f"{size} --scale={rule}: {figures} (medians of {runs} runs of {SPAN:.0f} s; "
                  f"% of one core)")
    finally:
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
