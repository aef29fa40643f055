#!/usr/bin/env python3
"""The include graph of the tree by folder layers.

Reads every `#include "..."` line of the C and C++ files git tracks, maps each file to its folder
(a part: app, show, platform/toolkit, ...) and each folder to a layer, and reports the arrows
between folders: those that run up (a file naming a higher layer), those that run sideways
(between two different folders of one layer where the layer's folders are peers), and the cycles
among folders. Exit status 1 when any arrow runs up or sideways or any cycle exists.

  tools/include-graph.py            the whole tree
  tools/include-graph.py platform   only the arrows between folders under platform/
  tools/include-graph.py --edges    also lists every arrow with its count
"""
import re
import subprocess
import sys
from collections import defaultdict

# Layer of each folder, high to low; a file may include its own folder and lower layers. Folders
# of one layer that are marked as peers must not include each other either.
LAYERS = [
    ("tools", 9, False), ("tests", 9, False), ("bench", 9, False), ("fuzz", 9, False),
    ("app", 8, False),
    ("show", 7, True), ("sprites", 7, True), ("jukebox", 7, True), ("assets", 7, True),
    # the backends and the operating system's halves: they implement the seams below them
    ("platform/sdl", 5, True), ("platform/headless", 5, True), ("platform/web", 5, True),
    ("platform/posix", 5, True), ("platform/win32", 5, True),
    ("platform/toolkit", 3, False),
    ("platform/audio", 2, True), ("platform/font", 2, True),
    ("platform/base", 1, False),
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path):
    best = None
    for prefix, rank, peers in LAYERS:
        if path == prefix or path.startswith(prefix + "/"):
            if best is None or len(prefix) > len(best[0]):
                best = (prefix, rank, peers)
    return best


def main(argv):
    scope = None
    show_edges = "--edges" in argv
    args = [a for a in argv if not a.startswith("--")]
    if args:
        scope = args[0].rstrip("/")
    files = subprocess.run(["git", "ls-files", "*.cpp", "*.h", "*.c", "*.hpp", "*.in"],
                           capture_output=True, text=True, check=True).stdout.split()
    known = set(files)
    edges = defaultdict(int)
    for path in files:
        src = folder_of(path)
        if src is None:
            continue
        try:
            lines = open(path, encoding="utf-8", errors="replace").read().splitlines()
        except OSError:
            continue
        for line in lines:
            m = INCLUDE.match(line)
            if not m:
                continue
            target = m.group(1)
            if target not in known:
                continue  # a header of the build folder, a system one, or one named relative
            dst = folder_of(target)
            if dst is None or dst[0] == src[0]:
                continue
            edges[(src, dst)] += 1
    if scope:
        edges = {k: v for k, v in edges.items()
                 if k[0][0].startswith(scope + "/") and k[1][0].startswith(scope + "/")}
    up = {k: v for k, v in edges.items() if k[1][1] > k[0][1]}
    side = {k: v for k, v in edges.items() if k[1][1] == k[0][1] and k[0][2] and k[1][2]}
    graph = defaultdict(set)
    for (s, d) in edges:
        graph[s[0]].add(d[0])
    cycles = strongly_connected(graph)
    print(f"scope: {scope or 'whole tree'}")
    print(f"folder arrows: {len(edges)} ({sum(edges.values())} include lines)")
    print(f"running up: {len(up)} ({sum(up.values())} include lines)")
    for (s, d), n in sorted(up.items()):
        print(f"  up       {s[0]} -> {d[0]} ({n})")
    print(f"sideways between peers: {len(side)} ({sum(side.values())} include lines)")
    for (s, d), n in sorted(side.items()):
        print(f"  sideways {s[0]} -> {d[0]} ({n})")
    print(f"cycles: {len(cycles)}")
    for c in cycles:
        print("  cycle    " + " <-> ".join(sorted(c)))
    if show_edges:
        for (s, d), n in sorted(edges.items()):
            print(f"  {s[0]} -> {d[0]} ({n})")
    return 1 if up or side or cycles else 0


def strongly_connected(graph):
    index, low, stack, on, out = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in graph.get(v, ()):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = set()
            while True:
                w = stack.pop()
                on.discard(w)
                comp.add(w)
                if w == v:
                    break
            if len(comp) > 1:
                out.append(comp)

    for v in list(graph):
        if v not in index:
            visit(v)
    return out


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
