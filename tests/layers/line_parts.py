#!/usr/bin/env python3
"""The chart frames' parts work through what they were given, not through the frames' insides.

Every source under src/charts is read (found by a glob: a new part is judged as soon as its
file exists), and every file under src/charts a source includes, whatever its suffix;
includes are read in every spelling the compiler takes (include_layers.py reads them). A frame is a class whose name starts with TfraG; its insides are its private
members and, for every class that does not derive from it, its protected ones. A part is any
other class under src/charts but the kit's (declared "class", or holding a frame).

The rule the rest follows from: under src/charts, a frame's header is included only by that
frame's own files, by the files of the frames derived from it and by the style table
(ChartStyles.h/.cpp); TfraGBase.h, the face every frame shows its parts, and the named
exceptions below aside. A part that cannot name a frame cannot cast to it, reach its members
or derive from it. What it can name is checked too; the check fails on
  - an include of a frame's header outside that frame's family, but the exceptions, and a
    computed include (#include MACRO), which could name any of them;
  - a friend declaration under src/charts, but the named exceptions below;
  - a cast to a frame type (or an alias of one, or an alias of that) outside the frames'
    own member functions, a frame named as a function template's argument there, and a
    cast of a frame to a template's parameter (a cast helper);
  - there too, a cast to an interface a frame implements beside its frame base (the
    commands the chart window gives, ILineCommands...) and a call of a free function that
    hands one out (LineCommandsOf), but in the interface's own header: a part is handed
    what it needs;
  - there too, findChild, findChildren or children() on a frame, on what a frame hands
    out (its chart, whose children are the frame's icons) or on a parent or window: the
    frame's widgets are reached through the Qt object tree;
  - a use of a frame's insides (x.name, x->name, Frame::name) outside the member functions of
    that frame (private) or of the frames derived from it (protected), and a name ending in
    "_" (our mark of a private member) reached through anything but "this" outside the
    frames' own code;
  - a class derived from a frame that is no frame itself, and a public using-declaration
    that re-exports a frame's private or protected member;
  - a public mutable field of any part, of any frame a part may include, and a public field
    of another frame beyond those it still has (LEGACY_PUBLIC_FIELDS, a list that only
    shrinks);
  - a public member function of a frame or a part that hands out a mutable reference or
    pointer to plain data (a number, a std type, a struct), and a const member function of
    a frame that hands out the engine mutable.
Macro bodies are read as code. Prints the counts and every finding as file:line, exits 1 on
any finding.
Usage: line_parts.py [source root]"""

import functools
import pathlib
import re
import sys

from include_layers import SOURCE_SUFFIXES, includes as read_includes

# Friends under src/charts that must stay, by file and declared name, with the reason. An
# entry here is a decision someone made and wrote down; a friend not listed fails.
FRIEND_EXCEPTIONS = {}

# Frame headers a file outside the frame's family includes, by file ("*": any chart source)
# and header, with the reason.
INCLUDE_EXCEPTIONS = {
    ('*', 'TfraGBase.h'): "the base every frame derives from: its public operations are what a part of any "
                          "frame is given (a TfraGBase&); its insides stay private or protected",
    ('src/charts/bars/TBarMarks.cpp', 'TfraGHLOC.h'): "the bar chart's parts are given the bar frame whole; "
                                                      "they use its public operations only",
    ('src/charts/bars/TBarOverlays.cpp', 'TfraGHLOC.h'): "as TBarMarks",
    ('src/charts/bars/TBarServerFiles.cpp', 'TfraGHLOC.h'): "as TBarMarks",
    ('src/charts/bars/TBarView.cpp', 'TfraGHLOC.h'): "as TBarMarks",
}

STYLE_TABLE = ('src/charts/ChartStyles.h', 'src/charts/ChartStyles.cpp')

# Qt's values (plain data, as a std type is); any other Q class is an object.
QT_VALUES = {'QString', 'QStringList', 'QByteArray', 'QVariant', 'QColor', 'QFont', 'QPen', 'QBrush', 'QPoint',
             'QPointF', 'QRect', 'QRectF', 'QSize', 'QSizeF', 'QList', 'QVector', 'QMap', 'QHash', 'QSet', 'QDate',
             'QTime', 'QDateTime', 'QPixmap', 'QImage', 'QCPRange'}

# The public fields the frames that no part sees still have, by frame. Only their own family
# and the tests reach them; a new one fails, a frame reworked leaves this list.
LEGACY_PUBLIC_FIELDS = {
    'TfraG30Statistiche': 'memoStatistiche',
    'TfraGAccCumulate1Prod': 'SymbolCode ProductId',
    'TfraGAccCumulate8gg': 'PanTest BitBtn1 BitBtn2 RangePanels RangeChecks RangeTexts ProfileStamps LastServerStamp '
                           'FileStem ProfileTitles KindIndex',
    'TfraGAccTbT': 'PnlTop PageControl Panel2 Image1 pnlChangeDate dtDate BitBtn1 DayText',
    'TfraGBidAsk': 'Series1 Series2',
    'TfraGDailyComparison': 'SBG ProgBar lstTitoli ImgLegOff ImgLegOn PeriodImages Image12 ImgUnlock ImgLock Image8 '
                            'Image3 Image1 Image2 ChartTool6 ChartTool7 ColourTools LoadCode TrendLineColour DailyInfo '
                            'SymbolIndex LoadingBenchmark Busy DateFormat PeriodChanged SavedTrendLines '
                            'PendingTrendLines SymbolListText MouseChart CursorOnDemand DataWindowNames',
    'TfraGDailyPercSinottico': 'Image13 Image14 SeriesColours BenchmarkSeries TitleCount SeriesMarks Labels',
    'TfraGDailySpread': 'Candles BenchMark Marks MarkBench Eventi Eventi2 Series23 Series24 SpreadClose1 SpreadClose2 '
                        'CustomAxis2 CustomAxis3 Image13 ImgShowHideClose LoadEventi LoadEventi2 ImgRotateEventi '
                        'ImgRotateEventi2 SeriesMarks ChartTool13 ChartTool14 LiveA LiveB LiveBenchmark '
                        'TodayCandleShown Pair1 Pair2 Labels',
    'TfraGFiltri1Minuto': 'RC pnlRefresh btnRefresh TmrTuning FirstLoad AlertAny AlertMatch',
    'TfraGHLOCDaily': 'Volumes CloseSeries VWapSeries MM SpikePoints DailySeries ImgT1 ImgT1Yellow ImgT2 ImgT2Yellow '
                      'VWapShow VWapHide CloseShow CloseHide ImgMedie ImgTabStats Image6 HA_On HA_Off LoadEventi '
                      'LoadEventi2 ImgCancEventi ImgCancEventi2 pnlInfo lblInfo ImgColourOFF ImgColourON ShowT1 '
                      'MMValues LabelFormat Weekly ColourToolDrawing EventTexts',
    'TfraGIst10': 'pnlRefresh BitBtn1 ServerFileName PosSeries',
    'TfraGIst10Swing': 'SwingEngine SwingPoints SwingStarts SpreadTick LastSwingBarIndex ChartTool10 ChartTool11',
    'TfraGIst5': 'Button1 UpDown1 edtLoop btnswitch Spezzata ResSup ResSupLabels',
    'TfraGIst5Week': 'PosSeries',
    'TfraGIst5_Irregular': 'RangeIndex RangeTitles LatestIstoDate RangeHandedOver pnlChangeDate CustCheck DtFrom DtTo '
                           'checkLast AvviaBtn SBPanel2 SBPanel3',
    'TfraGIstBase': 'Columns ColumnPercent RangePrice1 RangePrice2 LoadPhase SymbolCode VolumeAxesAutomatic '
                    'RangePanelsShown LastClickPrice ReloadPending pnl10Ist ImgIstH ImgIstD ImgIstW ImgIstM Axes Marks1 '
                    'Marks2 LastPriceMark CandlesT CandlesR RangeChecks RangeTexts PanTest btnCandle UpDown2 '
                    'edtCandleWidth Panel2 Image8 Panel7 Image1',
    'TfraGIstOverShooting': 'DetailMode ClassArrays Compression DaysHigh FirstDay LastDay DetailFrom DetailTo TotVW '
                            'TotNVW ClassLabels Axes SerieVW SerieNVW ChartTool6 ImgShowPanel cmdExtraLog Panel2 Image8 '
                            'pnlSettings edtCompressione UpDown1 DtFrom DTTo cmdApplica cmdCancel cmdExport GExtraInfo '
                            'edTPPerc edPosPerc EdPTicks edTNPerc edNegPerc EdNTicks EdTVW EdTNVW edtValue',
    'TfraGPercentili': 'TrackGraph pnlAdditionalInformations pnlPercentili pnlStudies lblMin edtMinute Label1 edtValue '
                       'chkEnableStudies Label2 pnlbtnRefresh BitBtn1 stStale TmrReloadChart Series1 SpezzataRossa '
                       'SpezzataBlue SpezzataGialla Series2 Series3 Series ValuePanels ChartTool18 ChartTool19 '
                       'ChartTool20 ChartTool21 ChartTool22 ChartTool23 PriceRect LowerRect AxBottom AxTop AxRight '
                       'AxLeft PercentileAxis StudiesEnabled StudyMin StudyGap StudyPriceColor StudyPercentileColor '
                       'StudyAccColor',
    'TfraGQorv': 'PnlTop SG stNextData PnlHand ImgDown ImgUP SplitterGrid SBG TmrNextData Panel2 Panel1 SeriesUp '
                 'SeriesMiddle SeriesDown SeriesPrice RecomputePeriod Countdown',
    'TfraGQorvSin': 'PnlTop SG stNextData btnForceReconnect TmrNextData Panel2 LoadIndex RecomputePeriod Countdown',
    'TfraGRadar': 'pnlAdditionalInformations pnlPercentili pnlbtnRefresh BitBtn1 stStale Series ValuePanels '
                  'TmrReloadChart',
    'TfraGServerPicture': 'ImgArea ImgHeatMap pnlChangeDate BitBtn1 btnPiu btnMeno stPerc btnBrowser pnlWeb WebBrowser '
                          'FirstLoad NaturalHeight NaturalWidth ZoomPercent',
}

CASTS = r'(?:static_cast|dynamic_cast|reinterpret_cast|const_cast|qobject_cast|bit_cast)'


BLANKED = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\''
                     r'|(?m:^[ \t]*#(?:[^\n]*\\\n)*[^\n]*)', re.S)
DEFINE_HEAD = re.compile(r'[ \t]*#\s*define\s+\w+(?:\([^)]*\))?')


def blank(text):
    return re.sub(r'[^\n]', ' ', text)


def blank_comments_and_strings(text):
    """The text with comments, string and character literals and preprocessor lines blanked
    (newlines kept, so that offsets and line numbers stay those of the file). A macro's body
    stays: it is code wherever it is used."""
    def one(m):
        t = m.group(0)
        head = DEFINE_HEAD.match(t) if t.lstrip().startswith('#') else None
        if not head:
            return blank(t)
        body = t[head.end():].replace('\\\n', ' \n')
        return blank(t[:head.end()]) + blank_comments_and_strings(body)
    return BLANKED.sub(one, text)


def matching_brace(text, i):
    """The offset just past the brace that closes the one at i."""
    depth = 0
    for j in range(i, len(text)):
        if text[j] == '{':
            depth += 1
        elif text[j] == '}':
            depth -= 1
            if depth == 0:
                return j + 1
    return len(text)


def matching_open(text, j):
    """The offset of the bracket that opens the one that closes at j (")", "]" or ">")."""
    close = text[j]
    open_ = {')': '(', ']': '[', '>': '<'}[close]
    depth = 0
    while j >= 0:
        depth += text[j] == close
        depth -= text[j] == open_
        if depth == 0:
            break
        j -= 1
    return j


CLASS_HEAD = re.compile(r'\b(?:class|struct|union)\s+(?:\w+\s+)*?((?:\w+\s*::\s*)*\w+)\s*(?:final\s*)?(?::(?!:)([^{]*))?$', re.S)
QUALIFIED_FUNCTION = re.compile(r'((?:\w+\s*::\s*)+)~?(?:\w+|operator\s*[^\s(]+)\s*\(')


def blocks(text):
    """The top-level blocks of a file with the classes whose code each is: (start, end,
    owners, class name or None, base list). A class body belongs to its class; an out-of-line
    member function (its head with its initialisers too) to the classes that qualify its
    name; everything else to none. Namespace bodies are looked into."""
    found = []

    def scan(lo, hi):
        head_start = lo
        i = lo
        while i < hi:
            c = text[i]
            if c in ';}':
                head_start = i + 1
                i += 1
                continue
            if c != '{':
                i += 1
                continue
            head = text[head_start:i]
            stripped = head.strip()
            # A member initialiser in braces (": a_{x}, b_{y} {") belongs to the head.
            if re.search(r'\)\s*(?:const\s*)?(?:noexcept\s*)?:', head) and re.search(r'[\w>]\s*$', head) \
                    and not re.search(r'\b(?:const|override|final|noexcept|mutable)\s*$', head):
                i = matching_brace(text, i)
                continue
            end = matching_brace(text, i)
            if re.match(r'(?:inline\s+)?namespace\b[^{]*$', stripped) or re.match(r'extern\s+"', stripped):
                scan(i + 1, end - 1)
            else:
                cls = CLASS_HEAD.search(stripped) if '(' not in stripped.split(':')[0] else None
                if cls and not re.search(r'\benum\b', stripped):
                    path = [q.strip() for q in cls.group(1).split('::')]
                    found.append((head_start, end, path, path[-1], cls.group(2) or ''))
                else:
                    m = QUALIFIED_FUNCTION.search(stripped.split('(')[0] + '(') if '(' in stripped else None
                    owners = [q.strip() for q in m.group(1).split('::') if q.strip()] if m else []
                    found.append((head_start, end, owners, None, ''))
            i = end
            head_start = end
            if i < hi and text[i] == ';':
                head_start = i + 1

    scan(0, len(text))
    return found


LABEL = re.compile(r'(public|protected|private)\s*:(?!:)')
MACROS = re.compile(r'\b(?:Q_OBJECT|Q_GADGET)\b|\bQ_(?:PROPERTY|DISABLE_COPY\w*|ENUM|FLAG)\s*\([^)]*\)')


@functools.lru_cache(maxsize=None)
def sections_at(body, default='private'):
    """The member declarations of a class body at its top level, with their access (default
    until the first label: private for a class, public for a struct) and the offset in body
    where each begins."""
    body = MACROS.sub(lambda m: ' ' * len(m.group(0)), body)
    out = []
    access = default
    depth = 0
    decl = ''
    start = 0
    i = 0
    while i < len(body):
        c = body[i]
        if depth == 0 and c == 'p' and not decl.strip():
            m = LABEL.match(body, i)
            if m:
                access = m.group(1)
                i = m.end()
                continue
        if not decl.strip() and not c.isspace():
            start = i
        if c == '{':
            if depth == 0:
                decl += '{'
            depth += 1
        elif c == '}':
            depth -= 1
            if depth == 0:
                decl += '}'
                # A function body ends its declaration; an initialiser ("x_{}") does not.
                if re.search(r'\)\s*(?:const\s*)?(?:override\s*)?(?:final\s*)?(?:noexcept\s*)?(?::[^;]*)?\{\}$',
                             re.sub(r'\{[^{}]*\}$', '{}', decl)):
                    out.append((access, decl.strip(), start))
                    decl = ''
        elif depth == 0:
            decl += c
            if c == ';':
                out.append((access, decl.strip(), start))
                decl = ''
        i += 1
    return out


def sections(body, default='private'):
    """The member declarations of a class body at its top level, with their access."""
    return [(access, decl) for access, decl, _ in sections_at(body, default)]


def split_top(text, sep=','):
    """text split at the separators outside brackets."""
    parts, depth, cur = [], 0, ''
    for c in text:
        if c in '<([{':
            depth += 1
        elif c in '>)]}':
            depth -= 1
        if c == sep and depth == 0:
            parts.append(cur)
            cur = ''
        else:
            cur += c
    return parts + [cur]


def is_function(decl):
    d = re.sub(r'\s+', ' ', decl)
    paren, eq, brace = d.find('('), d.find('='), d.find('{')
    return paren >= 0 and (eq < 0 or paren < eq) and (brace < 0 or paren < brace)


def member_names(decl):
    """The names a member declaration declares (none for friends, types and usings)."""
    d = re.sub(r'\s+', ' ', decl).strip()
    if not d or re.match(r'(?:friend|using|typedef|enum|class|struct|union|template|static_assert)\b', d):
        return []
    if re.search(r'\boperator\b', d):
        return []
    if is_function(d):
        m = re.search(r'(~?\w+)\s*$', d[:d.find('(')])
        return [m.group(1)] if m and not m.group(1).startswith('~') else []
    names = []
    for k, piece in enumerate(split_top(d.rstrip(';'))):
        piece = re.split(r'[={]', piece)[0]
        piece = re.sub(r'\[[^\]]*\]|:\s*\d+\s*$', '', piece).strip()
        m = re.search(r'(\w+)$', piece) if k == 0 else re.search(r'(\w+)', piece)
        if m:
            names.append(m.group(1))
    return names


class Tree:
    """The classes and blocks of the sources under src/charts."""

    def __init__(self, root, overrides=None, cache=None):
        """overrides: texts by path relative to root that replace (or add) a file; cache: a
        dict that keeps each file's reading for the next tree of the same texts."""
        self.root = root
        self.overrides = {root / k: v for k, v in (overrides or {}).items()}
        self.cache = {} if cache is None else cache
        charts = root / 'src' / 'charts'
        # The sources, and every file under src/charts one of them includes, whatever its
        # suffix: a bridge named .txt is read as one named .h.
        every = set(self.on_disk(charts)) | {f for f in self.overrides if charts in f.parents}
        by_name = {}
        for f in every:
            by_name.setdefault(f.name, []).append(f)
        todo = sorted(f for f in every if f.suffix in SOURCE_SUFFIXES)
        self.texts, self.includes, self.blocks = {}, {}, {}
        while todo:
            f = todo.pop()
            self.texts[f], self.includes[f], self.blocks[f] = self.read(f)
            for _, header in self.includes[f]:
                todo += [g for g in by_name.get(header, []) if g not in self.texts and g not in todo]
        self.files = sorted(self.texts)
        self.classes = {}  # name -> (file, body, base names)
        self.keyword = {}  # name -> class, struct or union
        for f, bl in self.blocks.items():
            for start, end, _, name, bases in bl:
                if name and name not in self.classes:
                    body = self.texts[f][self.texts[f].index('{', start) + 1:end - 1]
                    self.classes[name] = (f, body, re.findall(r'(\w+)\s*(?:<[^,]*>)?\s*(?:,|$)', bases.strip()))
                    head = re.search(r'\b(class|struct|union)\s+(?:\w+\s+)*?(?:\w+\s*::\s*)*%s\b' % name,
                                     self.texts[f][start:end])
                    self.keyword[name] = head.group(1) if head else 'class'
        self.frames = {c for c in self.classes if c.startswith('TfraG')}
        self.aliases = {}  # alias -> frame, through aliases of aliases
        names = r'(?:\w+::)*(\w+)'
        pairs = []
        for t in self.texts.values():
            if ('aliases', t) in self.cache:
                pairs += self.cache[('aliases', t)]
                continue
            start = len(pairs)
            pairs += re.findall(r'\busing\s+(\w+)\s*=\s*(?:const\s+)?%s\s*(?:const\s*)?[*&]*\s*;' % names, t)
            pairs += [(a, b) for b, a in re.findall(r'\btypedef\s+(?:const\s+)?%s\s*(?:const\s*)?[*&]*\s*(\w+)\s*;'
                                                    % names, t)]
            self.cache[('aliases', t)] = pairs[start:]
        changed = True
        while changed:
            changed = False
            for alias, target in pairs:
                frame = target if target in self.frames else self.aliases.get(target)
                if frame and alias not in self.aliases and alias not in self.frames:
                    self.aliases[alias] = frame
                    changed = True
        self.type_names = r'(?:\w+::)*(TfraG\w*|%s)\b' % '|'.join(sorted(self.aliases) or ['TfraG'])
        # The files of src/charts that declare frames (whatever their suffix), by file name.
        self.frame_headers = {}
        for f, bl in self.blocks.items():
            declared = {name for _, _, _, name, _ in bl if name in self.frames}
            if declared:
                self.frame_headers.setdefault(f.name, set()).update(declared)
        # The interfaces the frames implement beside their frame base (the commands the chart
        # window gives, the live data's dispatch), with the files that declare them, and the
        # free functions that hand one out of an object ("LineCommandsOf").
        self.interfaces = {b for fr in self.frames for b in self.classes[fr][2]
                           if b not in self.frames and not re.match(r'Q[A-Z]', b)}
        self.interface_files = {self.classes[b][0] for b in self.interfaces if b in self.classes}
        self.interface_names = r'(?:\w+::)*(?:%s)\b' % '|'.join(sorted(self.interfaces) or ['IInterfaceOfNoFrame'])
        self.interface_helpers = set()
        for f in self.files:
            for start, end, owners, name, _ in self.blocks[f]:
                head = self.texts[f][start:end].split('{')[0]
                m = re.search(r'\b%s\s*(?:const\s*)?[*&]+\s*(\w+)\s*\($' % self.interface_names, head.split('(')[0] + '(')
                if name is None and not owners and m:
                    self.interface_helpers.add(m.group(1))
        # The classes of src (an object with its own operations); a struct, an enum, a number
        # or a std type is plain data.
        self.class_types = set()
        for t in self.src_texts():
            if ('classes', t) not in self.cache:
                self.cache[('classes', t)] = re.findall(r'\bclass\s+(\w+)\s*(?:final\s*)?[:{]', t)
            self.class_types.update(self.cache[('classes', t)])

    def read(self, f):
        """A file's code (comments and literals blanked), its includes (line, file name) and
        its blocks."""
        if f in self.overrides:
            raw = self.overrides[f]
        else:
            if ('raw', f) not in self.cache:
                self.cache[('raw', f)] = f.read_text(encoding='utf-8', errors='replace')
            raw = self.cache[('raw', f)]
        key = (f, raw)
        if key not in self.cache:
            text = blank_comments_and_strings(raw)
            # (line, file name); None for a computed include.
            includes = [(line, name.split('/')[-1] if name else None) for line, name in read_includes(raw)]
            self.cache[key] = (text, includes, blocks(text))
        return self.cache[key]

    def on_disk(self, folder):
        """The regular files under folder (read once for the trees that share the cache)."""
        if ('files', folder) not in self.cache:
            self.cache[('files', folder)] = [f for f in folder.rglob('*') if f.is_file()]
        return self.cache[('files', folder)]

    def src_texts(self):
        """The code of every source of src."""
        files = {f for f in self.on_disk(self.root / 'src') if f.suffix in SOURCE_SUFFIXES} | \
            set(self.overrides) | set(self.texts)
        return [self.texts[f] if f in self.texts else self.read(f)[0] for f in sorted(files)]

    def frame_type(self, name):
        name = self.aliases.get(name, name)
        return name if name in self.frames else None

    @functools.lru_cache(maxsize=None)
    def access_of(self, cls):
        table = {}
        for access, decl in sections(self.classes[cls][1]):
            for n in member_names(decl):
                table.setdefault(n, access)
        return table

    def lookup(self, cls, name, seen=()):
        """(declaring class, access) of a member of cls or of its bases under src/charts."""
        if cls not in self.classes or cls in seen:
            return None
        if name in self.access_of(cls):
            return cls, self.access_of(cls)[name]
        for b in self.classes[cls][2]:
            found = self.lookup(b, name, seen + (cls,))
            if found:
                return found
        return None

    def derives(self, cls, base, seen=()):
        if cls == base:
            return True
        if cls not in self.classes or cls in seen:
            return False
        return any(self.derives(b, base, seen + (cls,)) for b in self.classes[cls][2])

    def frame_code(self, owners):
        return any(o in self.frames for o in owners)

    def owner_at(self, f, pos):
        for start, end, owners, name, _ in self.blocks[f]:
            if start <= pos < end:
                return owners if owners else ([name] if name else [])
        return []

    def frame_names(self, f, owners):
        """The variables and functions of a frame type the code of owners in f may name:
        declared in the file or in the classes of owners."""
        texts = [self.texts[f]] + [self.classes[o][1] for o in owners if o in self.classes]
        variables, functions = {}, {}
        decl = re.compile(r'\b%s\s*(?:const\s*)?(?:[&*]+\s*(?:const\s+)?|[&*]*\s*>+\s*[&*]*\s*)(\w+)\s*(\()?'
                          % self.type_names)
        for t in texts:
            for m in decl.finditer(t):
                (functions if m.group(3) else variables)[m.group(2)] = self.frame_type(m.group(1))
        for _ in range(2):  # auto& f = frame_; auto* f = &Frame();
            for t in texts:
                for name, source, call in re.findall(r'\bauto\s*[&*]*\s*(\w+)\s*=\s*&?\s*(\w+)\s*(\()?', t):
                    found = (functions if call else variables).get(source)
                    if found:
                        variables[name] = found
        return variables, functions

    def object_type(self, text, pos, variables, functions):
        """The frame type of the object expression that ends just before pos, or None; 'this'
        for this."""
        i = pos
        while i > 0 and text[i - 1] in ' \t\n':
            i -= 1
        if i > 0 and text[i - 1] in ')]':
            close = text[i - 1]
            k = matching_open(text, i - 1)
            while k > 0 and text[k - 1] in ' \t\n':
                k -= 1
            if k > 0 and text[k - 1] == '>':  # a cast
                m = re.search(r'<\s*(?:const\s+)?%s[^<>]*>\s*$' % self.type_names, text[max(0, k - 300):k])
                return self.frame_type(m.group(1)) if m else None
            m = re.search(r'(\w+)\s*$', text[max(0, k - 200):k])
            if not m:
                return None
            return (functions if close == ')' else variables).get(m.group(1))
        m = re.search(r'(\w+)\s*$', text[max(0, i - 200):i])
        if not m:
            return None
        if m.group(1) == 'this':
            return 'this'
        return variables.get(m.group(1))

    @staticmethod
    def receiver(text, pos):
        """The object expression that ends just before pos (a "." or "->"): names, calls,
        members, casts and brackets, as "static_cast<QWidget&>(frame_).Chart()"."""
        i = pos
        while i > 0:
            j = i
            while j > 0 and text[j - 1] in ' \t\n':
                j -= 1
            if j == 0:
                break
            c = text[j - 1]
            if c in ')]':
                i = matching_open(text, j - 1)
                k = i - 1
                while k > 0 and text[k] in ' \t\n':
                    k -= 1
                if k > 0 and text[k] == '>' and text[k - 1] != '-':  # a cast's or a template's arguments
                    i = matching_open(text, k)
            elif c.isalnum() or c == '_':
                m = re.search(r'\w+$', text[max(0, j - 200):j])
                i = j - len(m.group(0))
            elif c == '.' or (c == '>' and text[j - 2:j] == '->') or (c == ':' and text[j - 2:j] == '::'):
                i = j - (1 if c == '.' else 2)
            elif c in '&*' and text[i:pos].strip():
                i = j - 1  # the address or the object of what follows, inside brackets
            else:
                break
        return text[i:pos]

    def rel(self, f):
        return f.relative_to(self.root).as_posix()

    def member_owners(self, f):
        """The classes whose members f defines out of line or declares (class bodies)."""
        out = set()
        for _, _, owners, name, _ in self.blocks[f]:
            out.update(o for o in (owners or [name]) if o in self.classes)
        return out

    def family_frames(self, f):
        """The frames whose code f is: a frame's file pair (TfraG*.h/.cpp) holds the frames it
        declares and defines; any other file counts only when every class whose code it holds
        is a frame. Empty for a part's file."""
        owners = self.member_owners(f)
        frames = {o for o in owners if o in self.frames}
        if f.stem.startswith('TfraG') and f.suffix in ('.h', '.cpp'):
            same = f.with_suffix('.h')
            if same in self.blocks:
                frames |= {o for o in self.member_owners(same) if o in self.frames}
            return frames
        helpers = {o for o in owners if o not in self.frames and self.keyword.get(o) != 'struct'}
        return frames if frames and not helpers else set()

    def include_allowed(self, f, header):
        frames = self.frame_headers.get(header)
        if not frames:
            return True
        rel = self.rel(f)
        if rel in STYLE_TABLE or ('*', header) in INCLUDE_EXCEPTIONS or (rel, header) in INCLUDE_EXCEPTIONS:
            return True
        return any(self.derives(mine, frame) for mine in self.family_frames(f) for frame in frames)

    def seen_frames(self):
        """The frames a file outside their family includes (through an exception), with
        the frames they derive from."""
        seen = set()
        for f, includes in self.includes.items():
            for _, header in includes:
                if header in self.frame_headers and self.rel(f) not in STYLE_TABLE and \
                        not any(self.derives(m, fr) for m in self.family_frames(f) for fr in self.frame_headers[header]):
                    seen |= self.frame_headers[header]
        todo = list(seen)
        while todo:
            c = todo.pop()
            for b in self.classes.get(c, ('', '', []))[2]:
                if b in self.frames and b not in seen:
                    seen.add(b)
                    todo.append(b)
        return seen

    def is_part(self, cls):
        """A class under src/charts but the kit's that is no frame: declared "class", or
        holding a frame."""
        f, body, _ = self.classes[cls]
        if cls in self.frames or self.derives_from_frame(cls):
            return False
        holds = re.search(r'(?:^|[;{}:])\s*(?:const\s+)?%s\s*(?:const\s*)?[&*]' % self.type_names, body)
        return holds is not None or (self.keyword.get(cls) == 'class' and 'kit' not in f.parts)

    def derives_from_frame(self, cls):
        return any(self.derives(cls, fr) for fr in self.frames if fr != cls)

    def plain_type(self, ret):
        """A return type's object is plain data: a number, a std type, a struct or an enum."""
        base = re.sub(r'\b(?:const|volatile|typename|struct|class)\b|[&*]', ' ', ret)
        if re.search(r'\bstd::', base):
            return True
        base = re.sub(r'<.*>', '', base).strip()
        words = re.findall(r'\w+', base)
        if not words:
            return False
        last = words[-1]
        if last in QT_VALUES:
            return True
        return not (last in self.class_types or re.match(r'Q[A-Z]', last) or re.match(r'I[A-Z]', last))

    def line(self, f, pos):
        return self.texts[f].count('\n', 0, pos) + 1


FUNCTION_HEAD = re.compile(r'(?:(?:static|virtual|inline|constexpr|explicit|friend|\[\[[^\]]*\]\])\s+)*(.*?)'
                           r'\b(\w+)$')


def member_function(decl):
    """(return type, name, const) of a member function declaration, or None."""
    d = re.sub(r'\s+', ' ', decl).strip()
    if not is_function(d) or re.match(r'(?:friend|using|typedef|template)\b', d):
        return None
    head = d[:d.find('(')].strip()
    m = FUNCTION_HEAD.match(head)
    if not m or not m.group(1).strip() or 'operator' in head:
        return None
    depth, i = 0, d.find('(')
    for i in range(d.find('('), len(d)):
        depth += d[i] == '('
        depth -= d[i] == ')'
        if depth == 0:
            break
    return m.group(1).strip(), m.group(2), re.match(r'\s*const\b', d[i + 1:]) is not None


def check_members(tree):
    """The findings on what the classes declare: public fields of parts and frames, handed-out
    mutable data, a const frame's mutable engine, helpers derived from frames, re-exports."""
    findings = []
    seen = tree.seen_frames()
    for cls, (f, body, bases) in sorted(tree.classes.items()):
        at = tree.texts[f].find(body)
        frame = cls in tree.frames
        part = tree.is_part(cls)
        default = 'public' if tree.keyword.get(cls) == 'struct' else 'private'
        if frame or part:
            legacy = set(LEGACY_PUBLIC_FIELDS.get(cls, '').split()) if frame and cls not in seen else set()
            for access, decl, offset in sections_at(body, default):
                if access != 'public' or re.match(r'\s*(?:static|constexpr|friend|using|enum)\b', decl) \
                        or is_function(decl):
                    continue
                for n in member_names(decl):
                    if n in legacy or re.search(r'\bconst\b', re.split(r'\b%s\b' % n, decl)[0].replace('const char*', '')):
                        continue
                    findings.append(('public field', f, tree.line(f, at + offset), cls + '::' + n))
            for access, decl, offset in sections_at(body, default):
                fn = member_function(decl)
                if access != 'public' or not fn:
                    continue
                ret, name, const = fn
                mutable = re.search(r'[&*]\s*$', ret) and '&&' not in ret and not re.search(r'\bconst\s*[&*]*\s*$|^const\b', ret)
                if mutable and tree.plain_type(ret) and not re.search(r'\b(?:void|char)\b', ret):
                    findings.append(('mutable data', f, tree.line(f, at + offset), '%s::%s returns %s' % (cls, name, ret)))
                elif frame and const and mutable and re.search(r'\bTCalcClass\b', ret):
                    findings.append(('mutable engine', f, tree.line(f, at + offset), '%s::%s const returns %s' % (cls, name, ret)))
        if not frame and tree.derives_from_frame(cls):
            findings.append(('derives', f, tree.line(f, tree.texts[f].find(body) - 1),
                             cls + ' derives from a frame'))
        if frame or tree.derives_from_frame(cls):
            for access, decl, offset in sections_at(body, default):
                m = re.match(r'\s*using\s+((?:\w+\s*::\s*)*\w+)\s*::\s*(\w+)\s*;', decl)
                if access != 'public' or not m:
                    continue
                base = re.split(r'\s*::\s*', m.group(1))[-1]
                base = tree.aliases.get(base, base)
                found = tree.lookup(base, m.group(2)) if base in tree.classes else None
                if found and found[1] != 'public' and any(tree.derives(base, fr) for fr in tree.frames):
                    findings.append(('re-export', f, tree.line(f, at + offset), '%s re-exports %s::%s (%s)'
                                     % (cls, found[0], m.group(2), found[1])))
    return findings


def check(tree):
    """The findings: (kind, file, line, what)."""
    findings = []
    for f in tree.files:
        for line, header in tree.includes[f]:
            if header is None:
                findings.append(('include', f, line, 'a computed include (it could name any frame)'))
            elif not tree.include_allowed(f, header):
                findings.append(('include', f, line, '%s of %s' % (header, ' '.join(sorted(tree.frame_headers[header])))))
    for f in tree.files:
        for m in re.finditer(r'(?m)^\s*friend\b[^;]*;', tree.texts[f]):
            declared = re.findall(r'(\w+)\s*(?:\(|;)', m.group(0))
            if (tree.rel(f), declared[0] if declared else '') not in FRIEND_EXCEPTIONS:
                findings.append(('friend', f, tree.line(f, m.start()), re.sub(r'\s+', ' ', m.group(0).strip())))
    # What a file's code does depends on its text, on the frame types and the interfaces, and
    # on the classes (members and bases) of the frames and of the file's own code: a tree
    # with one planted file reads the other files' findings from the cache.
    def classes_of(names):
        seen, todo = set(), [n for n in names if n in tree.classes]
        while todo:
            n = todo.pop()
            if n not in seen:
                seen.add(n)
                todo += [b for b in tree.classes[n][2] if b in tree.classes]
        return tuple(sorted((n, str(tree.classes[n][0]), hash(tree.classes[n][1]), tuple(tree.classes[n][2]))
                            for n in seen))
    declared = (tree.type_names, tree.interface_names, tuple(sorted(tree.interface_helpers)),
                tuple(sorted(map(str, tree.interface_files))), tuple(sorted(tree.aliases.items())),
                classes_of(tree.frames))
    for f in tree.files:
        own = {o for _, _, owners, name, _ in tree.blocks[f] for o in (owners or [name]) if o}
        key = ('code', f, tree.texts[f], declared, classes_of(own))
        if key not in tree.cache:
            tree.cache[key] = check_code(tree, f)
        findings += tree.cache[key]
    return findings


def check_code(tree, f):
    """The findings in a file's code: casts, uses of a frame's insides, what a part asks of
    the frame's interfaces and object tree."""
    findings = []
    cast = re.compile(r'\b%s\s*<\s*(?:const\s+)?%s|\(\s*(?:const\s+)?%s\s*(?:const\s*)?[*&]+\s*\)\s*[\w(&*]'
                      r'|\b(?!QPointer\b)\w+\s*<\s*(?:const\s+)?%s\s*(?:const\s*)?[*&]*\s*>\s*\('
                      % (CASTS, tree.type_names, tree.type_names, tree.type_names))
    interface_cast = re.compile(r'\b%s\s*<\s*(?:const\s+)?%s|\(\s*(?:const\s+)?%s\s*(?:const\s*)?[*&]+\s*\)\s*[\w(&*]'
                                r'|\b\w+\s*<\s*(?:const\s+)?%s\s*(?:const\s*)?[*&]*\s*>\s*\(%s'
                                % (CASTS, tree.interface_names, tree.interface_names, tree.interface_names,
                                   ''.join('|\\b%s\\s*\\(' % h for h in sorted(tree.interface_helpers))))
    object_tree = re.compile(r'(?:\.|->)\s*(?:findChild|findChildren|children)\b\s*[<(]')
    helper_cast = re.compile(r'\b%s\s*<\s*(?:const\s+)?(\w+)\s*(?:const\s*)?[*&]*\s*>\s*\(\s*[&*]?\s*(\w+)' % CASTS)
    access = re.compile(r'(?:\.|->)\s*(\w+)\b|\b%s\s*::\s*(\w+)\b' % tree.type_names)
    text = tree.texts[f]
    names = {}
    for m in cast.finditer(text):
        if not tree.frame_code(tree.owner_at(f, m.start())) and \
                not (tree.rel(f) in STYLE_TABLE and re.match(r'make_unique\b|CreateFrame\b', m.group(0))):
            findings.append(('cast', f, tree.line(f, m.start()), re.sub(r'\s+', ' ', m.group(0))))
    # A part is handed what it needs: it does not cast a frame to an interface the frame
    # implements, nor ask a helper for one ("LineCommandsOf(&frame_)"); nor does it search
    # the frame's widgets (its own or its chart's children) through the Qt object tree.
    if f not in tree.interface_files:
        for m in interface_cast.finditer(text):
            if not tree.frame_code(tree.owner_at(f, m.start())):
                findings.append(('command interface', f, tree.line(f, m.start()), re.sub(r'\s+', ' ', m.group(0))))
    for m in object_tree.finditer(text):
        owners = tree.owner_at(f, m.start())
        if tree.frame_code(owners):
            continue
        key = tuple(owners)
        if key not in names:
            names[key] = tree.frame_names(f, owners)
        object_ = tree.receiver(text, m.start())
        words = set(re.findall(r'\w+', object_))
        if re.search(tree.type_names, object_) or words & (set(names[key][0]) | set(names[key][1])) or \
                re.search(r'\b(?:parent|parentWidget|window|topLevelWidget|nativeParentWidget)\s*\(', object_):
            findings.append(('object tree', f, tree.line(f, m.start()), '%s%s' % (re.sub(r'\s+', ' ', object_.strip()),
                                                                               re.sub(r'\s+', '', m.group(0)))))
    heads = ' '.join(h + ' >' for h in re.findall(r'\btemplate\s*<([^<>]*(?:<[^<>]*>[^<>]*)*)>', text))
    parameters = set(re.findall(r'\b(?:class|typename)\s+(\w+)\s*[,>=]', heads))
    for m in helper_cast.finditer(text):
        owners = tree.owner_at(f, m.start())
        if m.group(1) not in parameters or tree.frame_code(owners):
            continue
        key = tuple(owners)
        if key not in names:
            names[key] = tree.frame_names(f, owners)
        if names[key][0].get(m.group(2)):
            findings.append(('cast', f, tree.line(f, m.start()), 'a frame cast to the template parameter '
                             + m.group(1)))
    mentions = re.search(tree.type_names, text) is not None
    for m in access.finditer(text):
        owners = tree.owner_at(f, m.start())
        key = tuple(owners)
        if key not in names:
            names[key] = tree.frame_names(f, owners)
        if not mentions and not any(names[key]) and not m.group(1).endswith('_'):
            continue  # no frame in sight: only a name marked private can be a finding
        if m.group(1):
            name = m.group(1)
            # Without a frame's name in the file or a frame-typed name in scope, no
            # object here is a frame.
            typ = tree.object_type(text, m.start(), *names[key]) if mentions or any(names[key]) else None
        else:
            name, typ = m.group(3), tree.frame_type(m.group(2))
        if typ == 'this':
            continue
        if typ:
            found = tree.lookup(typ, name)
            if found is None:
                if name.endswith('_'):
                    findings.append(('private mark', f, tree.line(f, m.start()), typ + '::' + name))
                continue
            cls, acc = found
            if acc == 'public' or cls in owners or (acc == 'protected' and any(tree.derives(o, cls) for o in owners)):
                continue
            findings.append(('insides', f, tree.line(f, m.start()), '%s::%s (%s)' % (cls, name, acc)))
        elif name.endswith('_') and m.group(1) and not tree.frame_code(owners):
            if any(o in tree.classes and tree.lookup(o, name) for o in owners):
                continue  # the class's own member, through another of its kind
            findings.append(('private mark', f, tree.line(f, m.start()), name))
    return findings


def report(tree):
    """The findings and the lines the check prints."""
    findings = check(tree)
    out = []
    friends_src = sum(len(re.findall(r'(?m)^\s*friend\b', t)) for t in tree.src_texts())
    friends_charts = sum(len(re.findall(r'(?m)^\s*friend\b', t)) for t in tree.texts.values())
    count = lambda kind: sum(1 for k, *_ in findings if k == kind)
    classes = sorted({o for bl in tree.blocks.values() for _, _, owners, name, _ in bl
                      for o in (owners or [name]) if o in tree.classes and o not in tree.frames})
    out.append('friend declarations in src: %d ; under src/charts: %d ; named exceptions: %d ; not excepted: %d'
               % (friends_src, friends_charts, len(FRIEND_EXCEPTIONS), count('friend')))
    out.append('chart sources read: %d ; frames: %d ; other classes: %d' % (len(tree.files), len(tree.frames),
                                                                            len(classes)))
    out.append("casts to a frame outside the frames' code: %d ; to an interface a frame implements, or through a "
               "helper that hands one out (%s): %d ; searches of a frame's object tree: %d"
               % (count('cast'), ' '.join(sorted(tree.interface_helpers)), count('command interface'),
                  count('object tree')))
    out.append("uses of a frame's private or protected members outside its code: %d" % count('insides'))
    out.append("names marked private (ending in _) reached through another object outside the frames' code: %d"
               % count('private mark'))
    members = check_members(tree)
    findings += members
    seen = tree.seen_frames()
    parts = [c for c in tree.classes if tree.is_part(c)]
    fields = lambda pick: sum(1 for k, _, _, w in members if k == 'public field' and pick(w.split('::')[0]))
    out.append("includes of a frame's header outside its family: %d ; named exceptions: %d ; frames a part may "
               "include: %s" % (count('include'), len(INCLUDE_EXCEPTIONS), ' '.join(sorted(seen))))
    out.append('parts: %d ; their public mutable fields: %d' % (len(parts), fields(lambda c: c in parts)))
    out.append("public mutable fields of the frames parts see: %d ; other frames' fields still public (the list "
               "that only shrinks): %d ; new ones: %d"
               % (fields(lambda c: c in seen), sum(len(v.split()) for v in LEGACY_PUBLIC_FIELDS.values()),
                  fields(lambda c: c in tree.frames and c not in seen)))
    out.append("public accessors handing out plain data mutable: %d ; const frame functions handing out the "
               "engine mutable: %d" % (count('mutable data'), count('mutable engine')))
    out.append("classes derived from a frame that are none: %d ; re-exports of a frame's insides: %d"
               % (count('derives'), count('re-export')))
    for kind, f, line, what in findings:
        out.append('%s:%d: %s: %s' % (tree.rel(f), line, kind, what))
    return findings, out


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else '.')
    findings, out = report(Tree(root))
    print('\n'.join(out))
    return 1 if findings else 0


if __name__ == '__main__':
    sys.exit(main())
