#!/usr/bin/env python3
"""The frame-parts check judged on copies of the real source tree: the tree as it is passes,
and each copy with one coupling planted (a friend, a cast to the frame, a new part file, a
bar chart part, a protected member of the base) fails at the planted line.
Usage: line_parts_test.py [source root]"""

import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
CHECK = HERE / "line_parts.py"

NEW_PART = """#include "TfraGLineare.h"

namespace qv {

// Switches the export on behind the frame's back.
void ForceExport(TfraGLineare& frame_) {
  frame_.%s = true;
}

}  // namespace qv
"""

# (name, file under the root, anchor: the planted text goes on the line after the first
# line matching it (None: a new file), planted text, the finding's kind (a pattern))
CASES = [
    ("a friend back in the line frame", "src/charts/line/TfraGLineare.h", r"^\s*Q_OBJECT\s*$",
     "  friend class TLineMouseTools;", "friend"),
    ("a part casts its frame reference to the line frame", "src/charts/line/TLineMouseTools.cpp",
     r"^void TLineMouseTools::Clear\(\) \{", "  static_cast<TfraGLineare&>(frame_).mm30Export_ = true;", "cast"),
    # The export switch has left the frame: its old name still reads as the frame's insides.
    ("a new part file writes the frame's old export switch", "src/charts/line/TLineNewPart.cpp", None,
     NEW_PART % "mm30Export_", "(insides|private mark)"),
    ("a new part file writes a private field of the line frame", "src/charts/line/TLineNewPart.cpp", None,
     NEW_PART % "drawn_", "insides"),
    ("a part reads a protected member of the base through its frame reference",
     "src/charts/line/TLineHistograms.cpp", r"^void TLineHistograms::Draw\(\) \{",
     "  if (!frame_.Calc) return;", "insides"),
    ("a part reaches a private member through a pointer to member", "src/charts/line/TPeakMonitorPanel.cpp",
     r"^void TPeakMonitorPanel::StopTimers\(\) \{", "  auto drawn = &TfraGLineare::drawn_;", "insides"),
    ("a C-style cast to the frame", "src/charts/line/TLineBvpRealtime.cpp", r"^void TLineBvpRealtime::FullDraw\(\) \{",
     "  ((TfraGLineare&)frame_).SetSomma30(true);", "cast"),
    ("a cast through an alias of the frame type", "src/charts/line/TLineIconStrip.cpp", r"^namespace qv \{",
     "using TheFrame = TfraGLineare; void Reach(TfraGBase& f) { static_cast<TheFrame&>(f).SetSomma30(true); }",
     "cast"),
    ("a bar chart part writes a private field of the bar frame", "src/charts/bars/TBarView.cpp",
     r"^void TBarView::SetWindow\(", "  frame_.drawn_ = 0;", "insides"),
    ("a friend in the bar frame", "src/charts/bars/TfraGHLOC.h", r"^\s*Q_OBJECT\s*$", "  friend class TBarView;",
     "friend"),
    ("a part of the bar tools casts its parent to them", "src/charts/base/TTrendColourIcons.cpp",
     r"^void TTrendColourIcons::Show\(int Colour\) \{", "  (void)qobject_cast<TfraGBarTools*>(Parent);", "cast"),
]


def run_check(root):
    done = subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True, timeout=300)
    return done.returncode, done.stdout + done.stderr


def plant(root, path, anchor, text):
    """Plants text into the copy; the line number of its first line."""
    target = root / path
    if anchor is None:
        assert not target.exists(), path + " exists in the tree"
        target.write_text(text, encoding="utf-8")
        return text.splitlines().index(next(l for l in text.splitlines() if "frame_." in l)) + 1
    lines = target.read_text(encoding="utf-8").splitlines(keepends=True)
    at = next((i for i, l in enumerate(lines) if re.search(anchor, l)), None)
    assert at is not None, "no line of %s matches %s" % (path, anchor)
    lines.insert(at + 1, text + "\n")
    target.write_text("".join(lines), encoding="utf-8")
    return at + 2


def main():
    source = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else HERE.parent.parent).resolve()
    failed = []
    code, out = run_check(source)
    print("the tree: exit %d\n%s" % (code, out))
    if code != 0:
        failed.append("the tree itself")
    with tempfile.TemporaryDirectory(prefix="qvparts_") as tmp:
        for name, path, anchor, text, kind in CASES:
            root = pathlib.Path(tmp) / "copy"
            shutil.rmtree(root, ignore_errors=True)
            shutil.copytree(source / "src", root / "src")
            line = plant(root, path, anchor, text)
            code, out = run_check(root)
            expected = r"%s:%d: %s:" % (re.escape(path), line, kind)
            ok = code == 1 and any(re.match(expected, l) for l in out.splitlines())
            print("%s %s: exit %d, expected a line starting %s" % ("ok  " if ok else "FAIL", name, code, expected))
            if not ok:
                print(out)
                failed.append(name)
    print("%d of %d plants caught" % (len(CASES) - sum(n != "the tree itself" for n in failed), len(CASES)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
