#!/usr/bin/env python3
"""Fails when a file of a layer includes a header of a layer above it (or beside it).

Reads the includes of every source under <root>/src in every spelling the compiler takes
("..." or <...>, after "#" or "%:", split over lines or around comments), and of every file
under src a source includes whatever its suffix; finds the file each one names (beside the
including file, else the files under src whose path ends with the name) and compares the
layers of the two folders. An include whose name is a macro (computed) is refused: it
could name any file. Prints file:line for each include against the layers and exits 1 when
there is any; a name that matches no file under src (a system or generated header) is not
ours to judge.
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
SOURCE_SUFFIXES = (".h", ".hh", ".hpp", ".hxx", ".h++", ".inc", ".inl", ".ipp", ".tpp", ".tcc", ".cpp", ".cc", ".cxx",
                   ".c++", ".c")
DIRECTIVE = re.compile(r'\s*(?:#|%:)\s*(?:include|include_next|import)\b\s*(.*)', re.S)


def logical_lines(text):
    """The lines as the preprocessor reads its directives: a backslash before a line break
    joins the next line, a comment is one blank; each with the number of its first line.
    Literals stay as they are (a "//" or a line break inside one ends nothing)."""
    out, cur, start, line, i, n = [], [], 1, 1, 0, len(text)
    while i < n:
        c = text[i]
        if c == '\\' and text.startswith('\n', i + 1):
            i, line = i + 2, line + 1
        elif c == '\\' and text.startswith('\r\n', i + 1):
            i, line = i + 3, line + 1
        elif c == '\n':
            out.append((start, ''.join(cur)))
            cur, i, line = [], i + 1, line + 1
            start = line
        elif text.startswith('//', i):
            while i < n and text[i] != '\n':
                if text[i] == '\\' and text.startswith('\n', i + 1):
                    line += 1
                    i += 1
                i += 1
            cur.append(' ')
        elif text.startswith('/*', i):
            end = text.find('*/', i + 2)
            end = n if end < 0 else end + 2
            line += text.count('\n', i, end)
            cur.append(' ')
            i = end
        elif c == 'R' and text.startswith('"', i + 1) and re.search(r'(?<![\w])(?:u8|u|U|L)?$', text[max(0, i - 3):i]):
            m = re.match(r'R"([^()\\\s]{0,16})\(', text[i:])
            end = text.find(')' + m.group(1) + '"', i) if m else -1
            end = n if end < 0 else end + len(m.group(1)) + 2
            cur.append(text[i:end].replace('\n', ' '))
            line += text.count('\n', i, end)
            i = end
        elif c == '"' or (c == "'" and not re.search(r'(?<![\w.])\d[\w.\']*$', text[max(0, i - 40):i])):
            # A literal ends at its quote or at the line's end; 10'000 holds no literal.
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                if text[j] == '\\' and text.startswith('\n', j + 1):
                    line += 1
                j += 2 if text[j] == '\\' else 1
            cur.append(text[i:j + 1].replace('\\\n', ''))
            i = j + 1
        else:
            cur.append(c)
            i += 1
    out.append((start, ''.join(cur)))
    return out


def includes(text):
    """(line, name) of every include of a source; name None for a computed one (a macro)."""
    found = []
    for number, logical in logical_lines(text):
        m = DIRECTIVE.match(logical)
        if not m:
            continue
        named = re.match(r'"([^"]+)"|<([^>]+)>', m.group(1).strip())
        found.append((number, (named.group(1) or named.group(2)).strip() if named else None))
    return found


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


def all_files(src):
    """Every regular file under src, relative to it: any of them can be included."""
    for dirpath, dirnames, filenames in os.walk(src):
        dirnames.sort()
        for name in sorted(filenames):
            if os.path.isfile(os.path.join(dirpath, name)):
                yield os.path.relpath(os.path.join(dirpath, name), src).replace(os.sep, "/")


def resolve(including, name, files):
    beside = os.path.normpath(os.path.join(os.path.dirname(including), name)).replace(os.sep, "/")
    if beside in files:
        return [beside]
    return [f for f in files if f == name or f.endswith("/" + name)]


def check(root):
    src = os.path.join(root, "src")
    files = set(all_files(src))
    allowed = {f: below(f) | {f} for f in LAYERS}
    problems = []
    # The sources, then every file one of them includes, whatever its suffix.
    todo = sorted(f for f in files if f.endswith(SOURCE_SUFFIXES))
    read = set(todo)
    while todo:
        rel = todo.pop(0)
        with open(os.path.join(src, rel), encoding="utf-8", errors="replace") as text:
            found = includes(text.read())
        own = folder_of(rel)
        if own is None:
            problems.append(f"src/{rel}: in no layer (add its folder to LAYERS in include_layers.py)")
        for number, name in found:
            if name is None:
                problems.append(f"src/{rel}:{number}: a computed include (name the file in quotes or angle brackets)")
                continue
            for target in resolve(rel, name, files):
                if target not in read:
                    read.add(target)
                    todo.append(target)
                theirs = folder_of(target)
                if own is not None and theirs is not None and theirs not in allowed[own]:
                    problems.append(f"src/{rel}:{number}: {own} includes {name} of {theirs} (src/{target})")
    return sorted(problems, key=lambda p: (p.split(":")[0], int(p.split(":")[1]) if p.split(":")[1].isdigit() else 0))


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
