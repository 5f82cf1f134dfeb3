#!/usr/bin/env python3
"""The frame-parts check judged on copies of the real source tree: the tree as it is passes,
and each copy with one coupling planted fails at the planted line: a friend, a cast to the
frame (plain, C-style, through an alias or an alias of it, inside a macro, through a template
helper), a new part file, a bar chart part, a protected member of the base, an include of a
frame's header, a public field of a part or a frame, an accessor handing out a private field,
a helper derived from the frame that re-exports its insides, a const frame that hands out its
engine mutable. Each kind a newcomer can compile is planted once more as it would be written:
a part first includes the line frame's header, and both that include and the coupling fail.
The frame's header reached through every spelling that compiles (angle brackets, a macro,
a bridge header of any suffix), a cast of the frame to the commands it implements or a
helper that hands them out, and a search of the frame's widgets through the Qt object tree
fail too.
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

# What a bridge header a part includes holds: the line frame's header and a cast to it.
BRIDGE = """#pragma once
// The line frame behind its base, for the line chart's parts.

#include "TfraGLineare.h"

namespace qv {

inline TfraGLineare& LineFrame(TfraGBase& frame) { return static_cast<TfraGLineare&>(frame); }

}  // namespace qv
"""

# (name, file under the root, anchor: the planted text goes on the line after the first
# line matching it (None: a new file), planted text, the finding's kind (a pattern; None:
# no finding there), [a part that first includes the line frame's header: its path, or
# (its path, the include as written, the finding's kind)], [more plants in the same copy:
# (file, anchor, text, kinds), kinds as "kind@pattern;...": each finding at the planted
# line that matches the pattern])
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
    # As a newcomer writes them: each first includes the line frame's header into a part
    # (the sixth field), so both that include and the coupling itself must be found.
    ("a part with the frame included casts it inside a macro", "src/charts/line/TLineMouseTools.cpp",
     r"^void TLineMouseTools::Clear\(\) \{",
     "#define QV_AS_LINE(f) static_cast<TfraGLineare&>(f)\n  QV_AS_LINE(frame_).SetSomma30(true);", "cast",
     "src/charts/line/TLineMouseTools.cpp"),
    ("a part with the frame included casts it through an alias of an alias", "src/charts/line/TLineIconStrip.cpp",
     r"^namespace qv \{", "using TheFrame = TfraGLineare; using Same = TheFrame; "
     "void Reach(TfraGBase& f) { static_cast<Same&>(f).SetSomma30(true); }", "cast", "src/charts/line/TLineIconStrip.cpp"),
    ("a part with the frame included casts it through a template helper", "src/charts/line/TLineTradeMarks.cpp",
     r"^namespace qv \{", "template <class T> T& As(TfraGBase& f) { return static_cast<T&>(f); } "
     "void Reach(TfraGBase& f) { As<TfraGLineare>(f).SetSomma30(true); }", "cast", "src/charts/line/TLineTradeMarks.cpp"),
    ("a part with the frame included gets a public field", "src/charts/line/TLineHistograms.h",
     r"^\s*std::uint8_t Kind\(\) const", "  bool Forced = false;", "public field", "src/charts/line/TLineHistograms.h"),
    ("a part with the frame included writes a public field of the line frame", "src/charts/line/TfraGLineare.h",
     r"^ public:", "  bool Stray = false;", "public field", "src/charts/line/TLineMouseTools.cpp"),
    ("a part with the frame included takes a private field through a mutable accessor", "src/charts/line/TfraGLineare.h",
     r"^ public:", "  int& Drawn() { return drawn_; }", "mutable data", "src/charts/line/TLineMouseTools.cpp"),
    ("a part with the frame included re-exports the base's protected members in a derived helper",
     "src/charts/line/TLineMouseTools.cpp", r"^namespace qv \{",
     "struct TPeek : TfraGLineare { using TfraGBase::Calc; using TfraGBase::NewEngine; };", "(derives|re-export)",
     "src/charts/line/TLineMouseTools.cpp"),
    # The compiler refuses a write through a const frame's engine (tests/charts/LineToolsTest.cpp
    # holds it) only while the const Engine() hands out a const engine: turning it back fails.
    ("a part with the frame included writes through a const frame's engine made mutable again",
     "src/charts/base/TfraGBase.h", r"^\s*const TCalcClass\* Engine\(\) const", "=  TCalcClass* Engine() const { return Calc.get(); }",
     "mutable engine", "src/charts/line/TLineHistograms.cpp"),
    # Every spelling of the include that compiles: every chart folder is an include
    # directory of its own, so angle brackets find the frame's header as quotes do.
    ("a part includes the line frame's header in angle brackets and writes through it",
     "src/charts/line/TLineMouseTools.cpp", r"^void TLineMouseTools::Clear\(\) \{",
     "  TfraGLineare& line = static_cast<TfraGLineare&>(frame_); line.SetSeriesPreset(58);", "cast",
     ("src/charts/line/TLineMouseTools.cpp", "#include <TfraGLineare.h>", "include")),
    ("a part includes the line frame's header through a macro", "src/charts/line/TLineMouseTools.cpp",
     r'^#include "TfraGBase\.h"', '#define QV_LINE_FRAME "TfraGLineare.h"', None, None,
     [("src/charts/line/TLineMouseTools.cpp", r"^#define QV_LINE_FRAME", "#include QV_LINE_FRAME", "include")]),
    ("a part includes a bridge header named .hpp that includes the frame and casts to it",
     "src/charts/line/TLineMouseTools.cpp", r"^void TLineMouseTools::Clear\(\) \{",
     "  LineFrame(frame_).SetSeriesPreset(58);", None, ("src/charts/line/TLineMouseTools.cpp",
                                                       '#include "TLineFrameBridge.hpp"', None),
     [("src/charts/line/TLineFrameBridge.hpp", None, BRIDGE, "include@#include;cast@static_cast")]),
    ("a part includes a bridge header named .inc", "src/charts/line/TLineHistograms.cpp",
     r"^void TLineHistograms::Draw\(\) \{", "  LineFrame(frame_).SetSomma30(true);", None,
     ("src/charts/line/TLineHistograms.cpp", '#include "TLineFrameBridge.inc"', None),
     [("src/charts/line/TLineFrameBridge.inc", None, BRIDGE, "include@#include;cast@static_cast")]),
    ("a part includes a bridge of a suffix no source has", "src/charts/line/TLineIconStrip.cpp", r"^namespace qv \{",
     "void Reach(TfraGBase& f) { LineFrame(f).SetSomma30(true); }", None,
     ("src/charts/line/TLineIconStrip.cpp", '#include "TLineFrameBridge.txt"', None),
     [("src/charts/line/TLineFrameBridge.txt", None, BRIDGE, "include@#include;cast@static_cast")]),
    # A part is handed what it needs: not the frame's commands, not the frame's widgets.
    ("a part casts its frame to the line commands", "src/charts/line/TLineMouseTools.cpp",
     r"^void TLineMouseTools::Clear\(\) \{", "  dynamic_cast<ILineCommands*>(&frame_)->SetSeriesPreset(58);",
     "command interface", ("src/charts/line/TLineMouseTools.cpp", '#include "ILineCommands.h"', None)),
    ("a part asks the helper for its frame's line commands", "src/charts/line/TLineHistograms.cpp",
     r"^void TLineHistograms::Draw\(\) \{", "  if (ILineCommands* line = LineCommandsOf(&frame_)) line->ToggleBVP();",
     "command interface", ("src/charts/line/TLineHistograms.cpp", '#include "ILineCommands.h"', None)),
    ("a part sets a protected spin box of its frame found by name", "src/charts/line/TLineMouseTools.cpp",
     r"^void TLineMouseTools::Clear\(\) \{", '  frame_.findChild<QSpinBox*>("UpdTicks")->setValue(250);', "object tree"),
    ("a part hides the frame's icons among its chart's children", "src/charts/line/TLineMouseTools.cpp",
     r"^void TLineMouseTools::StartHistRange\(\) \{",
     "  for (QLabel* icon : frame_.Chart()->findChildren<QLabel*>()) icon->hide();", "object tree"),
    ("a part searches the frame through its own panel's parent", "src/charts/line/TPeakMonitorPanel.cpp",
     r"^void TPeakMonitorPanel::SetOn\(bool On\) \{",
     '  panel_->parentWidget()->findChild<QSpinBox*>("UpdTicks")->setValue(250);', "object tree"),
]

FRAME_INCLUDE = '#include "TfraGLineare.h"'


def run_check(root):
    done = subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True, timeout=300)
    return done.returncode, done.stdout + done.stderr


def plant(text, path, anchor, planted):
    """The text with planted on the line after the first line matching anchor (an anchor
    starting with "=" is replaced by planted), and the line number of the plant's first line."""
    replace = planted.startswith("=")
    planted = planted[1:] if replace else planted
    lines = text.splitlines(keepends=True)
    at = next((i for i, l in enumerate(lines) if re.search(anchor, l)), None)
    assert at is not None, "no line of %s matches %s" % (path, anchor)
    if replace:
        lines[at] = planted + "\n"
        return "".join(lines), at + 1
    lines.insert(at + 1, planted + "\n")
    return "".join(lines), at + 2


def plant_one(source, texts, path, anchor, text):
    """Plants text into the copy of path (a new file where anchor is None); the planted
    lines' numbers in the copy."""
    if anchor is None:
        assert not (source / path).exists(), path + " exists in the tree"
        texts[path] = text
        return list(range(1, text.count("\n") + 2))
    original = texts.get(path) or (source / path).read_text(encoding="utf-8")
    texts[path], line = plant(original, path, anchor, text)
    return list(range(line, line + text.lstrip("=").count("\n") + 1))


def expect(texts, path, lines, kinds, expected):
    """The findings kinds ("kind" at the first planted line, "kind@pattern" at the planted
    line matching pattern; ";" between) on the lines planted in path."""
    for kind in (kinds.split(";") if kinds else []):
        kind, _, at = kind.partition("@")
        copy = texts[path].splitlines()
        line = next(n for n in lines if re.search(at, copy[n - 1])) if at else lines[0]
        expected.append((path, line, kind))


def plant_case(source, path, anchor, text, kind, include_into=None, more=()):
    """The planted copies by path, and the findings expected: (path, line, kind pattern)."""
    texts, expected = {}, []
    if include_into:
        # The frame's header (or what is given) after the part's first include (its own header's).
        into, include, found = (include_into, FRAME_INCLUDE, "include") if isinstance(include_into, str) else include_into
        expect(texts, into, plant_one(source, texts, into, r"^#include ", include), found, expected)
    if anchor is None and kind and "@" not in kind:
        kind += "@frame_\\."
    lines = plant_one(source, texts, path, anchor, text)
    assert not include_into or include_into[0] != path or not expected or expected[0][1] < lines[0], \
        "%s: %s is above the include" % (path, anchor)
    expect(texts, path, lines, kind, expected)
    for more_path, more_anchor, more_text, more_kinds in more:
        expect(texts, more_path, plant_one(source, texts, more_path, more_anchor, more_text), more_kinds, expected)
    return texts, expected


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
    for name, path, anchor, text, kind, *include_into in CASES:
        texts, expected = plant_case(source, path, anchor, text, kind, *include_into)
        findings, out = line_parts.report(line_parts.Tree(source, texts, cache))
        patterns = [r"%s:%d: %s:" % (re.escape(p), line, k) for p, line, k in expected]
        missed = [e for e in patterns if not any(re.match(e, l) for l in out)]
        ok = findings and not missed
        print("%s %s: %s, expected lines starting %s" % ("ok  " if ok else "FAIL", name,
                                                         "fails" if findings else "passes", " and ".join(patterns)))
        if not ok:
            print("\n".join(out))
            failed.append(name)
    print("%d of %d plants caught" % (len(CASES) - sum(n != "the tree itself" for n in failed), len(CASES)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
