#!/usr/bin/env python3
"""The include check (scripts/include-check) judged on a scratch repository, run as CI runs
it: a clean clone of the newest commit, a build directory whose batches and precompiled
header hide a missing include, the changes counted from the commit .ci/landed names.

The landing has three commits. Its first breaks two unchanged sources through a header: the
header stops including <cstring>, which one of them relied on, and hands a declaration to a new
header that only the source before the other one in its batch includes. The later commits
touch other files, so the newest commit alone shows nothing. A landing whose .ci/landed was set
late, in its last commit naming the one before, counts one commit and says so; under CI a
.ci/landed missing or foreign fails the run, elsewhere the partial check runs and says so."""

import importlib.machinery
import importlib.util
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "include-check")
CXX = os.environ.get("CXX") or shutil.which("c++") or "g++"
FLAGS = ["-std=c++20", "-Wall"]

PREVIOUS = {
    "src/Names.h": "#pragma once\n#include <cstring>\n\nconst char* Greeting();\nint Count();\n",
    "src/Names.cpp": '#include "Names.h"\n\nconst char* Greeting() { return "ciao"; }\nint Count() { return 3; }\n',
    "src/Misc.cpp": "#include <cstring>\n\nint Misc() { return 1; }\n",
    # Uses std::strlen through Names.h.
    "src/LengthUser.cpp": '#include "Names.h"\n\nunsigned long Length() { return std::strlen(Greeting()); }\n',
    # Sees <cstring> itself: what it loses is a declaration.
    "src/CountUser.cpp": '#include <cstring>\n\n#include "Names.h"\n\nint Twice() { return 2 * Count(); }\n',
}
BREAK = {
    "src/Names.h": "#pragma once\n\nconst char* Greeting();\n",
    "src/Names.cpp": '#include "Names.h"\n\nconst char* Greeting() { return "ciao"; }\n',
    "src/Tally.h": "#pragma once\n\nint Count();\n",
    "src/Tally.cpp": '#include "Tally.h"\n\nint Count() { return 3; }\n',
}
LATER = [
    {"src/Misc.cpp": "#include <cstring>\n\nint Misc() { return 2; }\n"},
    {"src/Misc.cpp": "#include <cstring>\n\nint Misc() { return 2; }\nint More() { return 4; }\n"},
]
# A build.ninja with a step left to do.
STALE = "rule touch\n  command = touch $out\nbuild stamp: touch\n"
HARMLESS = [
    {"src/Names.h": PREVIOUS["src/Names.h"] + "int Extra();\n",
     "src/Names.cpp": PREVIOUS["src/Names.cpp"] + "int Extra() { return 5; }\n"},
    LATER[0],
]
# The build's batches, as CMake's unity build makes them: each source sees what the ones
# before it included, and the precompiled header lends <cstring> to all.
BATCHES = [["src/LengthUser.cpp", "src/Names.cpp", "src/Misc.cpp"], ["src/Tally.cpp", "src/CountUser.cpp"]]

# (old header, new header, whether a batch can lend nothing the change takes away)
CHANGES = [
    ("inline int F() { return 1; }\n", "inline int F() { return 2; }\n", True),
    ("struct A {\n  int x;\n  int y;\n};\n", "struct A {\n  int x;\n};\n", True),
    ("namespace qv {\nstruct A {};\n}\n", "namespace qv {\nstruct A {};\nstruct B { A a; };\nint G();\n}\n", True),
    ("enum class E { One, Two };\n", "enum class E { One };\n", True),
    ("// one\nint F();  /* two */\n", "// three\nint F();  /* four */\n", True),
    ("#ifdef X\nint F();\n#endif\n", "int G();\n#ifdef X\nint F();\n#endif\n", True),
    ("int F();\nint G();\n", "int G();\n", False),
    ("int F(int a = 0);\n", "int F(int a);\n", False),
    ("namespace qv {\nint F();\n}\n", "namespace qv {\nnamespace detail {\nint F();\n}\n}\n", False),
    ("int F();\n", "struct S {\n  int F();\n};\n", False),
    ("int F();\n", "#if 0\nint F();\n#endif\n", False),
    ("#ifdef X\nint F();\n#endif\n", "#ifdef Y\nint F();\n#endif\n", False),
    ("#define N 1\n", "#define N 2\n", False),
    ("#include <cstring>\nint F();\n", "int F();\n", False),
    ("enum E { One, Two };\n", "enum E { One };\n", False),
    ("struct A {\n  friend bool operator==(A, A);\n};\n", "struct A {};\n", False),
]


def git(repo, *args):
    return subprocess.run(["git", "-C", repo, *args], check=True, capture_output=True, text=True).stdout.strip()


def commit(repo, files, message):
    for path, text in files.items():
        full = os.path.join(repo, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)
    git(repo, "add", "-A")
    git(repo, "commit", "-q", "-m", message)
    return git(repo, "rev-parse", "HEAD")


def make_origin(top):
    """The repository CI clones: main holds the breaking landing, harmless a landing that
    breaks nothing, late the breaking landing with .ci/landed set in its last commit, all
    from the same previous landing. Returns it and the commits of note."""
    origin = os.path.join(top, "origin")
    os.makedirs(origin)
    git(origin, "init", "-q", "-b", "main")
    git(origin, "config", "user.email", "dev@example.invalid")
    git(origin, "config", "user.name", "dev")
    os.makedirs(os.path.join(origin, "scripts"))
    shutil.copy(CHECK, os.path.join(origin, "scripts", "include-check"))
    previous = commit(origin, PREVIOUS, "previous landing")
    git(origin, "branch", "harmless")
    commit(origin, dict(BREAK, **{".ci/landed": previous + "\n"}), "names move; the landed commit kept")
    for i, files in enumerate(LATER):
        commit(origin, files, "later change %d" % i)
    git(origin, "checkout", "-q", "harmless")
    for i, files in enumerate(HARMLESS):
        commit(origin, dict(files, **({".ci/landed": previous + "\n"} if i == 0 else {})), "harmless %d" % i)
    git(origin, "checkout", "-q", "-b", "late", previous)
    commit(origin, BREAK, "names move")
    late = commit(origin, LATER[0], "later change 0")
    commit(origin, dict(LATER[1], **{".ci/landed": late + "\n"}), "later change 1; the landed commit set late")
    git(origin, "checkout", "-q", "main")
    return origin, previous, late


def configure(clone, precompiled=True):
    """What CMake would write in the clone's build directory: the batches, the precompiled
    header, compile_commands.json, and a build.ninja that has nothing left to do."""
    build = os.path.join(clone, "build")
    pch = os.path.join(build, "cmake_pch.hxx")
    os.makedirs(build)
    if precompiled:
        with open(pch, "w") as f:
            f.write("#include <cstring>\n")
        subprocess.run([CXX, *FLAGS, "-x", "c++-header", pch, "-o", pch + ".gch"], check=True)
    entries = []
    for i, batch in enumerate(BATCHES):
        batch = [m for m in batch if os.path.exists(os.path.join(clone, m))]
        unity = os.path.join(build, "Unity", "unity_%d_cxx.cxx" % i)
        os.makedirs(os.path.dirname(unity), exist_ok=True)
        with open(unity, "w") as f:
            f.write("".join('#include "%s"\n' % os.path.join(clone, m) for m in batch))
        command = [CXX, *FLAGS, "-I" + os.path.join(clone, "src"),
                   *(["-Winvalid-pch", "-include", pch] if precompiled else []), "-o", "unity_%d.o" % i, "-c", unity]
        entries.append({"directory": build, "command": " ".join(command), "file": unity})
    with open(os.path.join(build, "compile_commands.json"), "w") as f:
        json.dump(entries, f)
    with open(os.path.join(build, "build.ninja"), "w") as f:
        f.write("")
    return build, entries


def clone_of(origin, where, *how):
    subprocess.run(["git", "clone", "-q", *how, "file://" + origin, where], check=True, capture_output=True)
    return where


def run_check(clone, build, *args, ci=False):
    env = {k: v for k, v in os.environ.items() if k != "CI"}
    if ci:
        env["CI"] = "true"
    done = subprocess.run([sys.executable, os.path.join(clone, "scripts", "include-check"), build, "-j", "2", *args],
                          capture_output=True, text=True, timeout=300, env=env)
    return done.returncode, done.stdout + done.stderr


def summary(out):
    lines = [l for l in out.splitlines() if re.match(r"include-check: \d+ files? in ", l)]
    return lines[-1] if lines else ""


TIME = r" \d+(\.\d+)? s"


def says_times(out, kinds):
    """Whether the summary gives each kind's count followed by its time, and the whole time."""
    line = summary(out)
    return (re.search(r"files? in" + TIME + r" with 2 jobs \(" + TIME[1:] + " to find them\)", line) is not None
            and all(re.search(re.escape(k) + TIME, line) for k in kinds))


def failed_files(out):
    return sorted(l.split()[1] for l in out.splitlines() if l.endswith("does not compile on its own:"))


def main():
    results = []

    def expect(name, ok, out):
        results.append(ok)
        print(("ok   " if ok else "FAIL ") + name)
        if not ok:
            print("  " + out.replace("\n", "\n  "))

    loader = importlib.machinery.SourceFileLoader("include_check", CHECK)
    script = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(script)
    for old, new, inside in CHANGES:
        seen = script.changed_in_bodies_only(old, new)
        expect("%r -> %r: %s" % (old, new, "in bodies only" if inside else "a declaration taken or moved"),
               seen == inside, "judged %s" % seen)

    with tempfile.TemporaryDirectory(prefix="qvincludecheck_") as top:
        origin, previous, late = make_origin(top)

        clone = clone_of(origin, os.path.join(top, "ci"))
        build, entries = configure(clone)
        # The premise: the build with its batches and precompiled header compiles.
        for e in entries:
            args = e["command"].replace(" -c ", " -fsyntax-only ").split()
            r = subprocess.run([a for a in args if a not in ("-o", "unity_0.o", "unity_1.o")],
                               cwd=build, capture_output=True, text=True)
            expect("the batched build compiles %s" % os.path.basename(e["file"]), r.returncode == 0, r.stderr)

        code, out = run_check(clone, build)
        expect("a clean clone, its build current, fails at both sources the landing's first commit broke",
               code == 1 and failed_files(out) == ["src/CountUser.cpp", "src/LengthUser.cpp"], out)
        expect("the source that lost a library header is compiled without the precompiled header",
               "src/LengthUser.cpp does not compile" in out and "strlen" in out, out)
        expect("the source that lost only a declaration of the tree keeps the precompiled header and fails",
               "1 of them with the precompiled header" in out and "src/CountUser.cpp does not compile" in out, out)
        expect("the line names the commit counted from, with its subject, and the landing's commits",
               '%s "previous landing" (.ci/landed), 3 commits:' % previous[:12] in summary(out), out)
        expect("the line gives each kind's files with their time",
               says_times(out, ["3 changed sources", "2 sources reaching a changed header",
                                "1 of them with the precompiled header,"])
               and "0 changed headers," in summary(out), out)
        code, out = run_check(clone, build, "--base", "HEAD~1")
        expect("counted from the newest commit alone, nothing shows (the fault the kept commit fixes)",
               code == 0 and failed_files(out) == [], out)
        expect("counted from the newest commit alone, the line says 1 commit",
               '"later change 0" (--base HEAD~1), 1 commit:' in summary(out), out)
        for args, kinds in (((os.path.join(clone, "src", "Names.h"), os.path.join(clone, "src", "Misc.cpp")),
                             ["1 source", "1 header"]),
                            (("--all",), ["5 sources", "2 headers"])):
            code, out = run_check(clone, build, *args)
            expect("%s: the line gives each kind's files with their time" % " ".join(kinds),
                   says_times(out, kinds), out)
        with open(os.path.join(clone, "src", "Misc.cpp"), "a") as f:
            f.write("int Third() { return 3; }\n")
        code, out = run_check(clone, build, "--base", "HEAD~1")
        expect("the working tree changed: the line says it counts it too",
               "1 commit and the working tree:" in summary(out) and "1 changed source" in summary(out), out)

        shallow = clone_of(origin, os.path.join(top, "shallow"), "--depth", "1")
        build, _ = configure(shallow)
        code, out = run_check(shallow, build, ci=True)
        expect("a shallow clone under CI fetches back to the kept commit and fails the same",
               code == 1 and failed_files(out) == ["src/CountUser.cpp", "src/LengthUser.cpp"]
               and "(.ci/landed), 3 commits:" in summary(out), out)

        # Set late, the kept commit hides the breaking commit before it: the line shows it.
        set_late = clone_of(origin, os.path.join(top, "late"), "-b", "late")
        build, _ = configure(set_late)
        code, out = run_check(set_late, build, ci=True)
        expect(".ci/landed set late: passes, the line naming the late commit and 1 commit",
               code == 0 and '%s "later change 0" (.ci/landed), 1 commit:' % late[:12] in summary(out), out)

        # A header that only gained a declaration: the batches saw its includers as they are
        # alone, so a current build proves them; a build out of date proves nothing.
        harmless = clone_of(origin, os.path.join(top, "harmless"), "-b", "harmless")
        build, _ = configure(harmless)
        for state, ninja, proven, compiled in (("current", "", 2, 0), ("out of date", STALE, 0, 2)):
            with open(os.path.join(build, "build.ninja"), "w") as f:
                f.write(ninja)
            code, out = run_check(harmless, build)
            expect("a landing that breaks nothing, its build %s: %d includers proven by the build" % (state, proven),
                   code == 0 and "%d sources reaching a changed header" % compiled in out
                   and "%d proven by the build" % proven in out, out)

        # The kept commit missing or unusable: under CI the run fails and says what to set;
        # elsewhere every batch is compiled in the reverse order, said loudly.
        other = clone_of(origin, os.path.join(top, "other"))
        build, _ = configure(other)
        landed = os.path.join(other, ".ci", "landed")
        for name, text, why in (("names no commit", "zz\n", "names no commit"),
                                ("names a commit of no repository", "0123456789abcdef" * 2 + "01234567\n",
                                 "no commit of this repository"),
                                ("names a commit outside HEAD's history", git(harmless, "rev-parse", "HEAD") + "\n",
                                 "not an ancestor of HEAD"),
                                ("missing", None, "missing")):
            if text is None:
                os.remove(landed)
            else:
                with open(landed, "w") as f:
                    f.write(text)
            code, out = run_check(other, build, ci=True)
            expect(".ci/landed %s under CI: fails at once, saying why and what to set" % name,
                   code == 2 and why in out and "git rev-parse main > .ci/landed" in out
                   and "does not compile" not in out and "PARTIAL" not in out, out)
            code, out = run_check(other, build)
            expect(".ci/landed %s outside CI: the reversed batches, said partial" % name,
                   code == 1 and "WARNING: .ci/landed " in out and why in out and "a PARTIAL check" in summary(out)
                   and failed_files(out) == ["Unity/unity_1_cxx.cxx"]
                   and says_times(out, ["2 batches in reverse order"]), out)
        # The partial check of a landing that breaks nothing passes, still saying it is partial.
        os.remove(os.path.join(harmless, ".ci", "landed"))
        code, out = run_check(harmless, os.path.join(harmless, "build"))
        expect(".ci/landed missing outside CI, nothing broken: passes, said partial",
               code == 0 and "WARNING: .ci/landed missing" in out and "a PARTIAL check" in summary(out), out)

    print("%d of %d cases as expected" % (sum(results), len(results)))
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
