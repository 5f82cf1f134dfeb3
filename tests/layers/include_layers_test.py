#!/usr/bin/env python3
"""The include-layer check judged on small source trees made here: each case writes a
few files and expects the check's exit code and the file:line lines it prints."""

import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "include_layers.py")

# (name, files {path under src: text}, expected exit code, expected offending lines)
CASES = [
    ("a lower layer by bare name and by folder path passes",
     {"records/MarketRecords.h": "#pragma once\n",
      "engine/TCalcClass.h": '#include "MarketRecords.h"\n',
      "core/util/Trace.h": "#pragma once\n",
      "enginehost/engineio/Io.cpp": '#include "TCalcClass.h"\n#include "util/Trace.h"\n#include <QString>\n'},
     0, []),
    ("core including the engine fails at its line",
     {"engine/TCalcClass.h": "#pragma once\n",
      "core/store/Store.cpp": '#include "store/Store.h"\n\n#include "TCalcClass.h"\n',
      "core/store/Store.h": "#pragma once\n"},
     1, ["src/core/store/Store.cpp:3:"]),
    ("a header of a higher layer by folder path fails",
     {"enginehost/engineio/ChartAlarmsFile.h": "#pragma once\n",
      "engine/TAlarmClass.cpp": '#include "engineio/ChartAlarmsFile.h"\n'},
     1, ["src/engine/TAlarmClass.cpp:1:"]),
    ("one chart family including another fails; the base below them passes",
     {"charts/base/TfraGBase.h": "#pragma once\n",
      "charts/server/ServerViewParts.h": "#pragma once\n",
      "charts/bars/TfraGHLOC.cpp": '#include "TfraGBase.h"\n  #  include "ServerViewParts.h"\n'},
     1, ["src/charts/bars/TfraGHLOC.cpp:2:"]),
    ("a file beside the including one is found before a namesake elsewhere",
     {"shell/Forms.h": "#pragma once\n",
      "core/app/Forms.h": "#pragma once\n",
      "core/app/Globals.cpp": '#include "Forms.h"\n'},
     0, []),
    ("a folder in no layer is reported",
     {"tools/Extra.cpp": "int x;\n"},
     1, ["src/tools/Extra.cpp:"]),
    ("a new folder under charts is in no layer; a file of charts itself is",
     {"charts/line/TfraGLineare.h": "#pragma once\n",
      "charts/ChartStyles.cpp": '#include "TfraGLineare.h"\n',
      "charts/extra/Extra.cpp": '#include "TfraGLineare.h"\n'},
     1, ["src/charts/extra/Extra.cpp:"]),
    ("the line charts include no server file",
     {"serverfiles/TServerDownload.h": "#pragma once\n",
      "charts/line/TfraGLineare.cpp": '#include "TServerDownload.h"\n'},
     1, ["src/charts/line/TfraGLineare.cpp:1:"]),
    # Every spelling the compiler takes: each library's folder is an include directory.
    ("an include in angle brackets of a higher layer fails",
     {"engine/TCalcClass.h": "#pragma once\n",
      "core/store/Store.cpp": '#include <QString>\n#include <TCalcClass.h>\n'},
     1, ["src/core/store/Store.cpp:2:"]),
    ("an include split over lines, around comments or after %: fails at its first line",
     {"engine/TCalcClass.h": "#pragma once\n",
      "core/store/Store.cpp": '#include \\\n  "TCalcClass.h"\n# /* the engine */ include "TCalcClass.h"\n'
                              '%:include "TCalcClass.h"\n#include /* a\nlong note */ "TCalcClass.h"\n'},
     1, ["src/core/store/Store.cpp:1:", "src/core/store/Store.cpp:3:", "src/core/store/Store.cpp:4:",
         "src/core/store/Store.cpp:5:"]),
    ("an include in a comment or a string is none",
     {"engine/TCalcClass.h": "#pragma once\n",
      "core/store/Store.cpp": '// #include "TCalcClass.h"\n/*\n#include "TCalcClass.h"\n*/\n'
                              'const char* s = "#include \\"TCalcClass.h\\"";\nauto r = R"(\n#include "TCalcClass.h"\n)";\n'
                              "int n = 10'000;  // #include \"TCalcClass.h\"\n"},
     0, []),
    ("a computed include fails, whatever it names",
     {"core/util/Trace.h": "#pragma once\n",
      "core/util/Text.cpp": '#define QV_HEADER "util/Trace.h"\n#include QV_HEADER\n'},
     1, ["src/core/util/Text.cpp:2:"]),
    ("a file of any suffix a source includes is read, and one of a source's suffix",
     {"engine/TCalcClass.h": "#pragma once\n",
      "core/store/Bridge.txt": '#include "TCalcClass.h"\n',
      "core/store/Store.cpp": '#include "Bridge.txt"\n',
      "core/store/Rows.ipp": '\n#include "TCalcClass.h"\n'},
     1, ["src/core/store/Bridge.txt:1:", "src/core/store/Rows.ipp:2:"]),
]


def run_case(name, files, code, lines):
    with tempfile.TemporaryDirectory(prefix="qvlayers_") as root:
        for path, text in files.items():
            full = os.path.join(root, "src", path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True, timeout=60)
    printed = [l for l in done.stdout.splitlines() if l.startswith("src/")]
    ok = done.returncode == code and len(printed) == len(lines) and all(
        p.startswith(l) for p, l in zip(printed, lines))
    if not ok:
        print(f"FAIL {name}: exit {done.returncode} (expected {code})\n{done.stdout}{done.stderr}")
    return ok


def main():
    failed = [c[0] for c in CASES if not run_case(*c)]
    print(f"{len(CASES) - len(failed)} of {len(CASES)} cases as expected")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
