#!/usr/bin/env python3
"""Start-up and shut-down of the real intro under an Xvfb of its own (no window manager, the
dummy sound driver), each run in a scratch folder, with the medians of RUNS runs:

- exec to the first present and to the first frame that is not all black (QV_TRACE_TIMING);
- Escape to exit: from sending the key (xdotool, its own start included) to the process's end,
  and the part of it from the end of the loop (the window hidden) to the first file removal.

    bench/startup-times.py <qvvororeve1> [RUNS (default 10)]

Needs Xvfb and xdotool. Times of the program's own lines are on its probe's clock (milliseconds
since the process started, to within the kernel's 10 ms record of the start); the key and the
exit are on the same clock, read here the same way, so the differences hold to about 1 ms.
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

# "qv-timing: 12.3 ms CALL ARGUMENT" for a platform call, "qv-timing: first present 45.6 ms" and
# "qv-timing: first non-black frame 78.9 ms (frame 3)" for the frames.
CALL = re.compile(r"qv-timing:\s+([0-9.]+) ms (.*)")
FRAME = re.compile(r"qv-timing: (first [a-z -]+?) ([0-9.]+) ms")


def process_start_ms(pid):
    with open(f"/proc/{pid}/stat") as f:
        stat = f.read()
    fields = stat[stat.rindex(")") + 2:].split()
    return int(fields[19]) * 1000.0 / os.sysconf("SC_CLK_TCK")


def now_ms():
    return time.clock_gettime(time.CLOCK_BOOTTIME) * 1000.0


def one_run(intro, display):
    work = tempfile.mkdtemp(prefix="qv-startup-")
    env = dict(os.environ, DISPLAY=display, QV_TRACE_TIMING="1", SDL_AUDIODRIVER="dummy")
    proc = subprocess.Popen([intro], cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            text=True)
    start = process_start_ms(proc.pid)
    lines = []
    picture = threading.Event()

    def read():
        for line in proc.stderr:
            if m := CALL.match(line):
                lines.append((float(m.group(1)), m.group(2)))
            elif m := FRAME.match(line):
                lines.append((float(m.group(2)), m.group(1)))
                if m.group(1) == "first non-black frame":
                    picture.set()

    reader = threading.Thread(target=read)
    reader.start()
    if not picture.wait(20):
        proc.kill()
        raise SystemExit("no picture within 20 s")
    time.sleep(0.5)
    key = now_ms() - start
    subprocess.run(["xdotool", "key", "Escape"], env=env, check=True)
    proc.wait(20)
    end = now_ms() - start
    reader.join()
    shutil.rmtree(work, ignore_errors=True)

    def first(prefix, after=0.0):
        return next(t for t, what in lines if what.startswith(prefix) and t >= after)

    terminate = first("Terminate")
    return {
        "first present": first("first present"),
        "first non-black frame": first("first non-black frame"),
        "Escape to exit": end - key,
        "Terminate to first DeleteFile": first("DeleteFile", terminate) - terminate,
        "Terminate to exit": end - terminate,
    }


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    intro = os.path.realpath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    xvfb, display = start_xvfb()
    try:
        results = [one_run(intro, display) for _ in range(runs)]
    finally:
        xvfb.terminate()
        xvfb.wait()
    for name in results[0]:
        values = sorted(r[name] for r in results)
        print(f"{name}: median {statistics.median(values):.1f} ms of {runs} runs "
              f"(min {values[0]:.1f}, max {values[-1]:.1f})")


if __name__ == "__main__":
    main()
