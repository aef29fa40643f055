#!/usr/bin/env python3
"""Every figure of README.md's "Figures" section, measured in one run on this machine and printed as
that section's Markdown: the date, the machine (processor, the processors this run may use) and
the load average before and after, then one table per benchmark.

    bench/readme-figures.py [BUILD (default build)] [--runs N] [--skip NAME,...]

Runs, from BUILD: bench_frame (composition), bench_mixer (the mixer), bench_present under an Xvfb
of its own at 1920x1080 (the presentation, the X server's part included), bench/intro-cpu.py (the
real intro's CPU at 1920x1080), bench/startup-times.py (start-up and Escape), and
bench/capture/jobs-scaling.sh (the MP4 capture at each --jobs, and on two processors when this
machine has more than two), and bench/web/compare.sh when the web build (build-web beside BUILD)
is there. --runs sets the runs of the slow ones (startup 10, the intro 3, the capture 5 by
default: N for all of them); --skip leaves out some of: frame, mixer, present, intro, startup,
capture, web. Needs what those need: Xvfb and xdotool, ffmpeg for the capture, node for the web.
Takes about a quarter of an hour with the default runs.
"""
import datetime
import json
import os
import re
import statistics
import subprocess
import sys

from xvfb import start_xvfb

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def machine():
    model = "unknown processor"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return f"{model}, {len(os.sched_getaffinity(0))} of {os.cpu_count()} processors usable"


def run(cmd, env=None, timeout=3600):
    return subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=timeout, check=True).stdout


def medians(exe, filt, env=None, repetitions=5):
    """The medians of a Google Benchmark executable's cases, by name: (time in its unit, unit,
    counters, label)."""
    out = run([exe, "--benchmark_filter=" + filt, f"--benchmark_repetitions={repetitions}",
               "--benchmark_report_aggregates_only=true", "--benchmark_format=json"], env=env)
    found = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        found[b["run_name"]] = b
    return found


def us(b):
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b["time_unit"]]
    return b["real_time"] * scale


def table(head, rows):
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    for r in rows:
        print("| " + " | ".join(str(c) for c in r) + " |")
    print()


def section(title):
    print(f"### {title} (load before: {load()})")
    print()


def frame(build):
    section("Composition of one main-scene frame (`bench_frame`, medians of 5)")
    m = medians(f"{build}/bench/frame/bench_frame", "Plain|Compose|SdlBlitFrame$")
    copy = us(m["BM_PlainFrameCopy"])
    rows = [["a plain copy of a 640x480 16-bit frame (memcpy)", f"{copy:.1f}", "1.00"]]
    names = [("BM_ComposeMainFrame", "the whole frame"), ("BM_SdlBlitFrame", "the same frame with SDL's blitter")]
    names += [(f"BM_ComposePart/{i}", None) for i in range(6)]
    for key, name in names:
        if key in m:
            b = m[key]
            rows.append([name or "part: " + b.get("label", key), f"{us(b):.1f}", f"{us(b) / copy:.2f}"])
    table(["", "us", "x memcpy"], rows)


def mixer(build):
    section("The mixer (`bench_mixer`, medians of 5; % of one core for one second of sound)")
    m = medians(f"{build}/bench/mixer/bench_mixer", ".")
    table(["", "ms a second of sound", "% of a core"],
          [[b.get("label", k), f"{us(b) / 1000:.2f}", f"{b['percent_of_1s']:.2f}"]
           for k, b in m.items() if "percent_of_1s" in b])


def present(build):
    section("Presentation into the window surface at each size (`bench_present` under Xvfb, medians of 5; "
            "noise changes every pixel, the show's own main scene only part of each frame)")
    xvfb, display = start_xvfb("1920x1080")
    try:
        m = medians(f"{build}/bench/present/bench_present", "way:0/|PresentShow", dict(os.environ, DISPLAY=display))
    finally:
        xvfb.terminate()
        xvfb.wait()
    rows = []
    for key, b in m.items():
        size = re.search(r"w:(\d+)/h:(\d+)", key)
        rule = "sharp fit" if "fit:1" in key else "whole multiples"
        own = b["cpu_time"] * {"ms": 1.0, "us": 1e-3, "ns": 1e-6}[b["time_unit"]]
        server = b.get("server_ms")
        frames = "the show's" if key.startswith("BM_PresentShow") else "noise"
        rows.append([f"{size.group(1)}x{size.group(2)}", rule, frames, f"{own:.2f}",
                     f"{server:.2f}" if server is not None else "-",
                     f"{b['total_ms']:.2f}" if "total_ms" in b else "-",
                     f"{60 * b['total_ms'] / 10:.1f}" if "total_ms" in b else "-"])
    table(["window", "rule", "frames", "program's CPU ms a frame", "X server's ms", "both", "% of a core at 60 fps"],
          rows)


def intro(build, runs):
    section(f"The real intro full screen at 1920x1080 under Xvfb (`bench/intro-cpu.py`, medians of {runs})")
    out = run([sys.executable, f"{HERE}/intro-cpu.py", f"{build}/app/qvvororeve1", str(runs)])
    rows = []
    for line in out.splitlines():
        m = re.match(r"(\S+) --scale=(\w+): intro ([0-9.]+) %, X server ([0-9.]+) %, frames a second ([0-9.]+)", line)
        if m:
            rows.append([m.group(2), m.group(3), m.group(4), f"{float(m.group(3)) + float(m.group(4)):.2f}",
                         m.group(5)])
    table(["--scale", "intro, % of a core", "X server", "both", "frames presented a second"], rows)


def startup(build, runs):
    section(f"Start-up and shut-down (`bench/startup-times.py`, medians of {runs})")
    out = run([sys.executable, f"{HERE}/startup-times.py", f"{build}/app/qvvororeve1", str(runs)])
    rows = []
    for line in out.splitlines():
        m = re.match(r"(.+): median ([0-9.]+) ms of \d+ runs \(min ([0-9.]+), max ([0-9.]+)\)", line)
        if m:
            rows.append([m.group(1), m.group(2), m.group(3), m.group(4)])
    table(["from exec (or the key) to", "median ms", "min", "max"], rows)


def capture(build, runs):
    tool = f"{build}/tools/capture/qvvororeve1-capture"
    cases = [({}, "1 2 4 8 15 default")]
    usable = sorted(os.sched_getaffinity(0))
    if len(usable) > 2:
        cases.append(({"CPUS": f"{usable[-2]},{usable[-1]}"}, "1 2 default"))
    section(f"The MP4 capture of the default length (`bench/capture/jobs-scaling.sh`, medians of {runs})")
    rows = []
    for extra, jobs in cases:
        out = run(["sh", f"{HERE}/capture/jobs-scaling.sh", tool, str(runs), jobs], dict(os.environ, **extra))
        for line in out.splitlines():
            m = re.match(r"jobs (\S+)( on cpus \S+)?: wall median ([0-9.]+) s .*?, ([0-9.]+)x real time, "
                         r"cpu median ([0-9.]+) s; load (.*)", line)
            if m:
                rows.append([m.group(1), (m.group(2) or "").replace(" on cpus ", "") or "all", m.group(3),
                             m.group(4), m.group(5), m.group(6)])
            elif line.strip():
                rows.append([line.strip(), "", "", "", "", ""])
    table(["--jobs", "processors", "wall s", "x real time", "CPU s", "load"], rows)


def web(build):
    web_build = os.path.join(os.path.dirname(os.path.abspath(build)), "build-web")
    if not os.path.isdir(web_build):
        print(f"(No web build ({os.path.basename(web_build)} beside {os.path.basename(build)}): the browser's "
              "figures are left out.)")
        print()
        return
    section("One main-scene frame natively and as WebAssembly under node (`bench/web/compare.sh`)")
    out = run(["sh", f"{HERE}/web/compare.sh", build, web_build])
    rows = [[line.split(":", 1)[0].strip(), line.split(":", 1)[1].strip()] for line in out.splitlines() if ":" in line]
    table(["", ""], rows)


def main():
    args = sys.argv[1:]
    build, runs, skip = "build", None, set()
    while args:
        a = args.pop(0)
        if a == "--runs":
            runs = int(args.pop(0))
        elif a == "--skip":
            skip = set(args.pop(0).split(","))
        elif a.startswith("-"):
            raise SystemExit(__doc__)
        else:
            build = a
    build = os.path.abspath(build)
    print("## Figures")
    print()
    print(f"Measured by `bench/readme-figures.py` on {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC, "
          f"{machine()}; load average (1, 5, 15 minutes) at the start {load()}.")
    print()
    steps = [("frame", lambda: frame(build)), ("mixer", lambda: mixer(build)),
             ("present", lambda: present(build)), ("intro", lambda: intro(build, runs or 3)),
             ("startup", lambda: startup(build, runs or 10)), ("capture", lambda: capture(build, runs or 5)),
             ("web", lambda: web(build))]
    for name, step in steps:
        if name not in skip:
            step()
    print(f"Load average at the end: {load()}.")


if __name__ == "__main__":
    main()
