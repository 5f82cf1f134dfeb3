#!/usr/bin/env python3
"""The line chart's parts work through what they were given, not through the frame's insides.
Prints the counts (friend declarations in src; the parts' uses of the line frame's private
fields and of the chart base's protected fields; the parts reaching each other through the
frame; public mutable fields of the icon strip and of the bar tools) and fails unless every
count but the friends is 0. Usage: line_parts.py [source root]"""
import pathlib
import re
import sys
root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else '.')
src = root / 'src'

def section(text, cls, access):
    """Member declarations of one access section of class cls (top level of its body)."""
    m = re.search(r'\nclass %s\b[^;{]*\{' % cls, text)
    body_start = m.end(); depth = 1; i = body_start
    while depth:
        c = text[i]
        if c == '{': depth += 1
        elif c == '}': depth -= 1
        i += 1
    body = text[body_start:i-1]
    # split at access labels at depth 0
    out = []; cur = 'private'; depth = 0; line = ''
    for ln in body.split('\n'):
        s = ln.strip()
        lab = re.match(r'(public|protected|private)\s*:', s)
        if depth == 0 and lab:
            cur = lab.group(1); continue
        if depth == 0 and cur == access: out.append(s)
        depth += ln.count('{') - ln.count('}')
    return out

def fields(decls):
    names = []
    for d in decls:
        d = re.sub(r'//.*', '', d).strip()
        if not d.endswith(';') or '(' in d.split('=')[0] or 'operator' in d or d.startswith(('friend', 'using', 'static constexpr', 'static ', 'enum', 'struct', 'class', 'return', 'Q_OBJECT', 'typedef')):
            continue
        d = d.split('=')[0].split('{')[0].rstrip(';').strip()
        m = re.search(r'([A-Za-z_]\w*)\s*(\[[^\]]*\])?$', d)
        if m: names.append(m.group(1))
    return names

lin = (src/'charts/line/TfraGLineare.h').read_text()
base = (src/'charts/base/TfraGBase.h').read_text()
priv = fields(section(lin, 'TfraGLineare', 'private'))
prot = fields(section(base, 'TfraGBase', 'protected'))
parts = ['TLineHistograms', 'TLineMouseTools', 'TLineIconStrip', 'TPeakMonitorPanel', 'TLineTradeMarks', 'TLineDebugLog', 'TLineBvpRealtime']
# a use: frame_.X, frame_->X, f.X, self->X (the part's names for its frame)
ref = r'\b(?:frame_|f|self|frame)\s*(?:\.|->)\s*(%s)\b'
tp = tr = 0
per = {}
strict = [0, 0]
for p in parts:
    n_p = n_r = 0
    for ext in ('.h', '.cpp'):
        f = src/'charts/line'/(p+ext)
        if not f.exists(): continue
        t = f.read_text()
        n_p += len(re.findall(ref % '|'.join(priv), t)) if priv else 0
        n_r += len(re.findall(ref % '|'.join(prot), t)) if prot else 0
        only = r'\bframe_\s*(?:\.|->)\s*(%s)\b'
        strict[0] += len(re.findall(only % '|'.join(priv), t)) if priv else 0
        strict[1] += len(re.findall(only % '|'.join(prot), t)) if prot else 0
    per[p] = (n_p, n_r); tp += n_p; tr += n_r
print('friend declarations in src:', sum(1 for f in src.rglob('*') if f.suffix in ('.h','.cpp') for l in f.read_text().splitlines() if re.match(r'\s*friend\b', l)))
print('  of them line/bar frames:', sum(1 for f in list((src/'charts/line').glob('*.h'))+list((src/'charts/bars').glob('*.h')) for l in f.read_text().splitlines() if re.match(r'\s*friend\b', l)))
print('parts: frame private fields used', tp, '; base protected fields used', tr, '(through frame_ only:', strict[0], '/', strict[1], ')')
for p,(a,b) in per.items(): print('  %-18s private %3d protected %3d total %3d' % (p, a, b, a+b))
# parts reaching each other through the frame's pointers
t = (src/'charts/line/TLineMouseTools.cpp').read_text() + (src/'charts/line/TLineMouseTools.h').read_text()
cross = [len(re.findall(r'\bframe_\s*\.\s*icons_\b', t)), 0]
print('mouse tools -> icon strip through the frame (frame_.icons_):', cross[0])
t = (src/'charts/line/TLineIconStrip.cpp').read_text() + (src/'charts/line/TLineIconStrip.h').read_text()
cross[1] = len(re.findall(r'\bframe_\s*\.\s*mouse_\b', t))
print('icon strip -> mouse tools through the frame (frame_.mouse_):', cross[1])
def public_mutable(path, cls):
    decls = section(pathlib.Path(path).read_text(), cls, 'public')
    return [n for d, n in ((d, fields([d])) for d in decls) if n and 'const ' not in d.split(n[0])[0].replace('const char*','')]
bad = tp + tr + cross[0] + cross[1]
for path, cls in ((src/'charts/line/TLineIconStrip.h', 'TLineIconStrip'), (src/'charts/base/TfraGBarTools.h', 'TfraGBarTools')):
    n = public_mutable(path, cls)
    print('public mutable fields of', cls + ':', len(n), ' '.join(f[0] for f in n))
    bad += len(n)
sys.exit(1 if bad else 0)
