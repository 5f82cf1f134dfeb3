#!/usr/bin/env python3
"""The chart frames' parts work through what they were given, not through the frames' insides.

Every source under src/charts is read (found by a glob: a new part is judged as soon as its
file exists). A frame is a class whose name starts with TfraG; its insides are its private
members and, for every class that does not derive from it, its protected ones. The check
fails on
  - a friend declaration under src/charts, but the named exceptions below;
  - a cast to a frame type (or an alias of one) outside the frames' own member functions;
  - a use of a frame's insides (x.name, x->name, Frame::name) outside the member functions of
    that frame (private) or of the frames derived from it (protected), and a name ending in
    "_" (our mark of a private member) reached through anything but "this" outside the
    frames' own code;
  - a public mutable field of the line chart's icon strip or of the bar tools.
Prints the counts and every finding as file:line, exits 1 on any finding.
Usage: line_parts.py [source root]"""

import functools
import pathlib
import re
import sys

# Friends under src/charts that must stay, by file and declared name, with the reason. An
# entry here is a decision someone made and wrote down; a friend not listed fails.
FRIEND_EXCEPTIONS = {}

SUFFIXES = ('.h', '.cpp')
CASTS = r'(?:static_cast|dynamic_cast|reinterpret_cast|const_cast|qobject_cast|bit_cast)'


BLANKED = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\''
                     r'|(?m:^[ \t]*#(?:[^\n]*\\\n)*[^\n]*)', re.S)


def blank_comments_and_strings(text):
    """The text with comments, string and character literals and preprocessor lines blanked
    (newlines kept, so that offsets and line numbers stay those of the file)."""
    return BLANKED.sub(lambda m: re.sub(r'[^\n]', ' ', m.group(0)), text)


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
def sections(body):
    """The member declarations of a class body at its top level, with their access."""
    body = MACROS.sub(lambda m: ' ' * len(m.group(0)), body)
    out = []
    access = 'private'
    depth = 0
    decl = ''
    i = 0
    while i < len(body):
        c = body[i]
        if depth == 0 and c == 'p' and not decl.strip():
            m = LABEL.match(body, i)
            if m:
                access = m.group(1)
                i = m.end()
                continue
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
                    out.append((access, decl.strip()))
                    decl = ''
        elif depth == 0:
            decl += c
            if c == ';':
                out.append((access, decl.strip()))
                decl = ''
        i += 1
    return out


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


def public_mutable_fields(body):
    names = []
    for access, decl in sections(body):
        if access != 'public' or re.match(r'\s*(?:static|constexpr|friend|using|enum)\b', decl):
            continue
        if is_function(decl):
            continue
        names += [n for n in member_names(decl)
                  if not re.search(r'\bconst\b', re.split(r'\b%s\b' % n, decl)[0].replace('const char*', ''))]
    return names


class Tree:
    """The classes and blocks of the sources under src/charts."""

    def __init__(self, root):
        self.root = root
        self.files = sorted(f for f in (root / 'src' / 'charts').rglob('*') if f.suffix in SUFFIXES and f.is_file())
        self.texts = {f: blank_comments_and_strings(f.read_text(encoding='utf-8', errors='replace')) for f in self.files}
        self.blocks = {f: blocks(t) for f, t in self.texts.items()}
        self.classes = {}  # name -> (file, body, base names)
        for f, bl in self.blocks.items():
            for start, end, _, name, bases in bl:
                if name and name not in self.classes:
                    body = self.texts[f][self.texts[f].index('{', start) + 1:end - 1]
                    self.classes[name] = (f, body, re.findall(r'(\w+)\s*(?:<[^,]*>)?\s*(?:,|$)', bases.strip()))
        self.frames = {c for c in self.classes if c.startswith('TfraG')}
        self.aliases = {}  # alias -> frame
        for t in self.texts.values():
            for alias, frame in re.findall(r'\busing\s+(\w+)\s*=\s*(?:const\s+)?(?:\w+::)*(TfraG\w*)', t):
                self.aliases[alias] = frame
            for frame, alias in re.findall(r'\btypedef\s+(?:const\s+)?(?:\w+::)*(TfraG\w*)\s*[*&]*\s*(\w+)\s*;', t):
                self.aliases[alias] = frame
        self.type_names = r'(?:\w+::)*(TfraG\w*|%s)\b' % '|'.join(sorted(self.aliases) or ['TfraG'])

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
            close, open_ = text[i - 1], '(' if text[i - 1] == ')' else '['
            depth, j = 0, i - 1
            while j >= 0:
                depth += text[j] == close
                depth -= text[j] == open_
                if depth == 0:
                    break
                j -= 1
            k = j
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

    def rel(self, f):
        return f.relative_to(self.root).as_posix()

    def line(self, f, pos):
        return self.texts[f].count('\n', 0, pos) + 1


def check(tree):
    """The findings: (kind, file, line, what)."""
    findings = []
    for f in tree.files:
        for m in re.finditer(r'(?m)^\s*friend\b[^;]*;', tree.texts[f]):
            declared = re.findall(r'(\w+)\s*(?:\(|;)', m.group(0))
            if (tree.rel(f), declared[0] if declared else '') not in FRIEND_EXCEPTIONS:
                findings.append(('friend', f, tree.line(f, m.start()), re.sub(r'\s+', ' ', m.group(0).strip())))

    cast = re.compile(r'\b%s\s*<\s*(?:const\s+)?%s|\(\s*(?:const\s+)?%s\s*(?:const\s*)?[*&]+\s*\)\s*[\w(]'
                      % (CASTS, tree.type_names, tree.type_names))
    access = re.compile(r'(?:\.|->)\s*(\w+)\b|\b%s\s*::\s*(\w+)\b' % tree.type_names)
    for f in tree.files:
        text = tree.texts[f]
        names = {}
        for m in cast.finditer(text):
            if not tree.frame_code(tree.owner_at(f, m.start())):
                findings.append(('cast', f, tree.line(f, m.start()), re.sub(r'\s+', ' ', m.group(0))))
        for m in access.finditer(text):
            owners = tree.owner_at(f, m.start())
            key = tuple(owners)
            if key not in names:
                names[key] = tree.frame_names(f, owners)
            if m.group(1):
                name = m.group(1)
                typ = tree.object_type(text, m.start(), *names[key])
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


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else '.')
    tree = Tree(root)
    findings = check(tree)
    friends_src = sum(len(re.findall(r'(?m)^\s*friend\b', blank_comments_and_strings(f.read_text(errors='replace'))))
                      for f in (root / 'src').rglob('*') if f.suffix in SUFFIXES and f.is_file())
    friends_charts = sum(len(re.findall(r'(?m)^\s*friend\b', t)) for t in tree.texts.values())
    count = lambda kind: sum(1 for k, *_ in findings if k == kind)
    parts = sorted({o for bl in tree.blocks.values() for _, _, owners, name, _ in bl
                    for o in (owners or [name]) if o in tree.classes and o not in tree.frames})
    print('friend declarations in src:', friends_src, '; under src/charts:', friends_charts,
          '; named exceptions:', len(FRIEND_EXCEPTIONS), '; not excepted:', count('friend'))
    print('chart sources read:', len(tree.files), '; frames:', len(tree.frames), '; other classes:', len(parts))
    print("casts to a frame outside the frames' code:", count('cast'))
    print("uses of a frame's private or protected members outside its code:", count('insides'))
    print("names marked private (ending in _) reached through another object outside the frames' code:",
          count('private mark'))
    for cls in ('TLineIconStrip', 'TfraGBarTools'):
        names = public_mutable_fields(tree.classes[cls][1]) if cls in tree.classes else []
        print('public mutable fields of', cls + ':', len(names), ' '.join(names))
        findings += [('public field', tree.classes[cls][0], 1, cls + '::' + n) for n in names]
    for kind, f, line, what in findings:
        print('%s:%d: %s: %s' % (tree.rel(f), line, kind, what))
    return 1 if findings else 0


if __name__ == '__main__':
    sys.exit(main())
