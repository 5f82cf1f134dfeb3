#!/usr/bin/env python3
"""The frame-parts check judged on copies of the real source tree: the tree as it is passes,
and each copy with one coupling planted fails at the planted line: a friend, a cast to the
frame (plain, C-style, through an alias or an alias of it, inside a macro, through a template
helper), a new part file, a bar chart part, a protected member of the base, an include of a
frame's header, a public field of a part or a frame, an accessor handing out a private field,
a helper derived from the frame that re-exports its insides, a const frame that hands out its
engine mutable.
Usage: line_parts_test.py [source root]"""

import pathlib
import re
import subprocess
import sys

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
    # The rule the rest follows from, and what it leaves a part to name.
    ("a part includes the line frame's header", "src/charts/line/TLineMouseTools.cpp", r'^#include "TfraGBase\.h"',
     '#include "TfraGLineare.h"', "include"),
    ("a bar chart part includes a frame beyond its exception", "src/charts/bars/TBarMarks.cpp",
     r'^#include "TfraGHLOC\.h"', '#include "TfraGHLOCDaily.h"', "include"),
    ("a cast written inside a macro", "src/charts/line/TLineMouseTools.cpp", r'^#include "util/DateTimeSerial\.h"',
     "#define QV_AS_LINE(f) static_cast<TfraGLineare&>(f)", "cast"),
    ("a cast through an alias of an alias", "src/charts/line/TLineIconStrip.cpp", r"^namespace qv \{",
     "using TheFrame = TfraGLineare; using Same = const TheFrame; "
     "void Reach(const TfraGBase& f) { (void)static_cast<Same&>(f); }", "cast"),
    ("a template helper casts the frame to its parameter", "src/charts/line/TLineTradeMarks.cpp", r"^namespace qv \{",
     "template <class T> T& As(TfraGBase& f) { return static_cast<T&>(f); }", "cast"),
    ("a template helper is called with the frame's type", "src/charts/line/TLineMouseTools.cpp",
     r"^void TLineMouseTools::Clear\(\) \{", "  As<TfraGLineare>(frame_).SetSomma30(true);", "cast"),
    ("a public field on a part", "src/charts/line/TLineHistograms.h", r"^\s*std::uint8_t Kind\(\) const",
     "  std::uint8_t Drawn = 0;", "public field"),
    ("a public field on a struct that holds a frame", "src/charts/line/TLineHistograms.h", r"^struct TLineSeries;",
     "struct TLineReach { TfraGBase* Frame = nullptr; };", "public field"),
    ("a public field on the base frame", "src/charts/base/TfraGBase.h", r"^\s*TChart\* Chart\(\) const",
     "  bool Stray = false;", "public field"),
    ("a new public field on a frame no part sees", "src/charts/line/TfraGLineareSlim.h", r"^ public:",
     "  int Stray = 0;", "public field"),
    ("an accessor hands out a private field mutable", "src/charts/line/TfraGLineare.h", r"^ public:",
     "  int& Drawn() { return drawn_; }", "mutable data"),
    ("a part's accessor hands out its private list mutable", "src/charts/line/TLineHistograms.h",
     r"^\s*std::uint8_t Kind\(\) const", "  std::vector<int>& Levels();", "mutable data"),
    ("a helper derived from the frame re-exports its private field", "src/charts/line/TLineMouseTools.cpp",
     r"^namespace qv \{", "struct TPeek : TfraGLineare { using TfraGLineare::drawn_; };", "(derives|re-export)"),
    ("a frame-named helper re-exports the base's protected engine", "src/charts/line/TfraGLineareSlim.h",
     r"^namespace qv \{", "class TfraGPeek : public TfraGLineare { public: using TfraGBase::Calc; };", "re-export"),
    ("a const frame hands out its engine mutable", "src/charts/base/TfraGBase.h", r"^\s*TChart\* Chart\(\) const",
     "  TCalcClass* MutableEngine() const { return Calc.get(); }", "mutable engine"),
]


def run_check(root):
    done = subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True, timeout=300)
    return done.returncode, done.stdout + done.stderr


def plant(source, path, anchor, text):
    """The planted file's text and the line number of the plant's first line."""
    target = source / path
    if anchor is None:
        assert not target.exists(), path + " exists in the tree"
        return text, text.splitlines().index(next(l for l in text.splitlines() if "frame_." in l)) + 1
    lines = target.read_text(encoding="utf-8").splitlines(keepends=True)
    at = next((i for i, l in enumerate(lines) if re.search(anchor, l)), None)
    assert at is not None, "no line of %s matches %s" % (path, anchor)
    lines.insert(at + 1, text + "\n")
    return "".join(lines), at + 2


def main():
    source = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else HERE.parent.parent).resolve()
    failed = []
    # The tree as it is, through the check's own command line.
    code, out = run_check(source)
    print("the tree: exit %d\n%s" % (code, out))
    if code != 0:
        failed.append("the tree itself")
    # Each plant on the tree read once: only the planted file is read again.
    sys.path.insert(0, str(HERE))
    import line_parts
    cache = {}
    for name, path, anchor, text, kind in CASES:
        planted, line = plant(source, path, anchor, text)
        findings, out = line_parts.report(line_parts.Tree(source, {path: planted}, cache))
        expected = r"%s:%d: %s:" % (re.escape(path), line, kind)
        ok = findings and any(re.match(expected, l) for l in out)
        print("%s %s: %s, expected a line starting %s" % ("ok  " if ok else "FAIL", name,
                                                          "fails" if findings else "passes", expected))
        if not ok:
            print("\n".join(out))
            failed.append(name)
    print("%d of %d plants caught" % (len(CASES) - sum(n != "the tree itself" for n in failed), len(CASES)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
