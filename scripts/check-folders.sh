#!/usr/bin/env bash
# The house is built in layers: no folder may include, through any chain of
# folders, a header of a folder that includes it. Prints a cycle it found,
# with a file that makes each step, and fails; run by ctest.
# Usage: scripts/check-folders.sh SOURCE_DIR
set -u
cd "${1:-.}" || exit 2
exec python3 - <<'PYTHON'
import os
import re
import sys

INCLUDE = re.compile(r'^#include "([A-Za-z0-9_]+)/', re.MULTILINE)
SOURCES = (".h", ".cpp")

# Every top-level folder but the builds and the hidden ones.
folders = sorted(f for f in os.listdir(".")
                 if os.path.isdir(f) and not f.startswith(".") and not f.startswith("build"))

# edges[a][b]: a file of folder a that includes a header of folder b.
edges = {folder: {} for folder in folders}
for folder in folders:
    for directory, _, names in os.walk(folder):
        for name in sorted(names):
            if not name.endswith(SOURCES):
                continue
            path = os.path.join(directory, name)
            with open(path, encoding="utf-8", errors="replace") as source:
                for to in INCLUDE.findall(source.read()):
                    if to != folder and to in edges:
                        edges[folder].setdefault(to, path)

# A depth-first search: a folder met again while still on the path closes a
# cycle.
ON_PATH, DONE = 1, 2
mark = {}
path = []


def search(folder):
    mark[folder] = ON_PATH
    path.append(folder)
    for to in sorted(edges[folder]):
        if mark.get(to) == ON_PATH:
            return path[path.index(to):] + [to]
        if to not in mark:
            cycle = search(to)
            if cycle:
                return cycle
    path.pop()
    mark[folder] = DONE
    return None


for folder in folders:
    if folder not in mark:
        cycle = search(folder)
        if cycle:
            print("the folders include each other in a cycle: " +
                  " -> ".join(f + "/" for f in cycle))
            for a, b in zip(cycle, cycle[1:]):
                print(f"  {edges[a][b]} includes a header of {b}/")
            sys.exit(1)
PYTHON
