#!/usr/bin/env python3
"""Fails when a file of a layer includes a header of a layer above it (or beside it).

Reads the #include "..." lines of every source under <root>/src, finds the file each one
names (beside the including file, else the files under src whose path ends with the name)
and compares the layers of the two folders. Prints file:line for each include against the
layers and exits 1 when there is any; a name that matches no file under src (a system or
generated header) is not ours to judge.
"""

import os
import re
import sys

# The layers: each folder under src with the folders it stands on, as their libraries link
# (records <- engine, core <- engine host <- charts <- shell <- app). A file may include
# the files of its own folder and of every folder below it, never of one above or beside
# it: core and the engine know nothing of each other, nor do the chart families.
LAYERS = {
    "records": [],
    "engine": ["records"],
    "core": ["records"],
    "enginehost": ["engine", "core"],
    "serverfiles": ["core"],
    "charts/kit": [],
    "charts/base": ["charts/kit", "enginehost"],
    "charts/line": ["charts/base"],
    "charts/bars": ["charts/base", "serverfiles"],
    "charts/histograms": ["charts/base", "serverfiles"],
    "charts/server": ["charts/base", "serverfiles"],
    "charts": ["charts/line", "charts/bars", "charts/histograms", "charts/server"],
    "shell": ["charts"],
    "app": ["shell"],
}
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def folder_of(rel):
    """The layer folder of a path relative to src (the longest listed prefix), or None.

    A folder whose subfolders are layers of their own (charts) holds its own files only: a
    file in a subfolder it does not list is in no layer, as at the top level, so that a new
    folder does not inherit what its parent may include."""
    found = [f for f in LAYERS if rel.startswith(f + "/")]
    if not found:
        return None
    folder = max(found, key=len)
    split = any(f.startswith(folder + "/") for f in LAYERS)
    if split and "/" in rel[len(folder) + 1:]:
        return None
    return folder


def below(folder):
    """Every folder that folder stands on, directly or through others."""
    seen, todo = set(), list(LAYERS[folder])
    while todo:
        f = todo.pop()
        if f not in seen:
            seen.add(f)
            todo.extend(LAYERS[f])
    return seen


def sources(src):
    for dirpath, dirnames, filenames in os.walk(src):
        dirnames.sort()
        for name in sorted(filenames):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(dirpath, name), src).replace(os.sep, "/")


def resolve(including, name, files):
    beside = os.path.normpath(os.path.join(os.path.dirname(including), name)).replace(os.sep, "/")
    if beside in files:
        return [beside]
    return [f for f in files if f == name or f.endswith("/" + name)]


def check(root):
    src = os.path.join(root, "src")
    files = set(sources(src))
    allowed = {f: below(f) | {f} for f in LAYERS}
    problems = []
    for rel in sorted(files):
        own = folder_of(rel)
        if own is None:
            problems.append(f"src/{rel}: in no layer (add its folder to LAYERS in include_layers.py)")
            continue
        with open(os.path.join(src, rel), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                for target in resolve(rel, m.group(1), files):
                    theirs = folder_of(target)
                    if theirs is not None and theirs not in allowed[own]:
                        problems.append(f"src/{rel}:{number}: {own} includes {m.group(1)} of {theirs} (src/{target})")
    return problems


def main(argv):
    if len(argv) != 2:
        print(f"usage: {argv[0]} <source root>", file=sys.stderr)
        return 2
    if not os.path.isdir(os.path.join(argv[1], "src")):
        print(f"{argv[1]}: no src folder", file=sys.stderr)
        return 2
    problems = check(argv[1])
    for p in problems:
        print(p)
    print(f"{len(problems)} include(s) against the layers")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
