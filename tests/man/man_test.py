"""The manual pages qxres(1) and qxres(3) as man-db renders them: no warning
from man --warnings nor from lexgrog, and each page held to what it
documents. qxres(1) names every subcommand that `qxres --help` lists, under
each exactly the options its `qxres help SUBCOMMAND` lists, every exit status,
and every problem kind `qxres check` can report (taken from tools/check.cpp
and the table of tools/README.md) with the severity that table gives it.
qxres(3) names every export of api/qxres.map and api/qxres.def in its NAME
line, its synopsis and a subsection of its own, in the order api/qxres.h
declares them, each with every result code the header's comment gives it.
The checks are also run on broken copies of the pages, each of which they
must refuse.

Environment: QXRES_TOOL (the built qxres program), QXRES_SOURCE (the source
tree), QXRES_VERSION (the project's version).
"""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

TOOL = os.environ["QXRES_TOOL"]
SOURCE = os.environ["QXRES_SOURCE"]
VERSION = os.environ["QXRES_VERSION"]
PAGE1 = os.path.join(SOURCE, "man", "qxres.1")
PAGE3 = os.path.join(SOURCE, "man", "qxres.3")


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def program(*args):
    p = subprocess.run([TOOL, *args], capture_output=True, text=True, timeout=60)
    return p.returncode, p.stdout


def render(path):
    """(text, complaints) of the page as man-db shows it on an 80-column
    terminal, with groff's warnings on, as lintian renders it."""
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80", MANROFFSEQ="", MANOPT="")
    env.pop("MAN_KEEP_FORMATTING", None)
    p = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", path], env=env,
                       capture_output=True, text=True, timeout=60)
    complaints = [line for line in p.stderr.splitlines() if line.strip()]
    if p.returncode != 0:
        complaints.append("man exited with %d" % p.returncode)
    return p.stdout, complaints


def whatis(path):
    """The names lexgrog finds in the page's NAME section, or its complaint."""
    p = subprocess.run(["lexgrog", path], capture_output=True, text=True, timeout=60)
    if p.returncode != 0 or p.stderr.strip():
        return None, "lexgrog: exit %d: %s%s" % (p.returncode, p.stdout, p.stderr)
    names = re.findall(r'^[^\n]*: "(\S+) - [^\n]*"$', p.stdout, re.M)
    return names, None


def sections(text):
    """Rendered text -> {heading: body}; headings stand in column 0."""
    out, name = {}, None
    for line in text.splitlines()[1:]:
        if line and not line[0].isspace():
            name = line.strip()
            out[name] = []
        elif name:
            out[name].append(line)
    return {k: "\n".join(v) for k, v in out.items()}


def subsections(body):
    """A section's rendered body -> [(heading, body)]; headings are indented 3."""
    out = []
    for line in body.splitlines():
        if re.match(r"^   \S", line):
            out.append([line.strip(), []])
        elif out:
            out[-1][1].append(line)
    return [(h, "\n".join(b)) for h, b in out]


def plain(roff):
    """One line of roff source as text: font macros, quotes and escapes removed."""
    line = roff
    m = re.match(r"^\.(B|I|R|BR|BI|RB|RI|IB|IR)\s+(.*)$", line)
    if m:
        # .B and .I join their arguments with spaces; the alternating ones
        # (.BR, .IR, ...) join them without.
        words = [a or b for a, b in re.findall(r'"([^"]*)"|(\S+)', m.group(2))]
        line = (" " if len(m.group(1)) == 1 else "").join(words)
    for escape, char in (("\\-", "-"), ("\\(aq", "'"), ("\\&", ""), ("\\e", "\\"),
                         ("\\~", " ")):
        line = line.replace(escape, char)
    return re.sub(r"\\f[BIRP]", "", line)


def source_parts(roff):
    """Roff source -> [(section, subsection, [tags of .TP items])]."""
    parts, section, sub = [], None, None
    lines = roff.splitlines()
    for i, line in enumerate(lines):
        m = re.match(r'^\.(SH|SS)\s+"?([^"]*)"?\s*$', line)
        if m:
            if m.group(1) == "SH":
                section, sub = m.group(2), None
            else:
                sub = m.group(2)
            parts.append((section, sub, []))
        elif line == ".TP" and parts and i + 1 < len(lines):
            parts[-1][2].append(plain(lines[i + 1]))
    return parts


def long_options(text):
    return set(re.findall(r"(?<![\w-])(--[a-z][a-z-]*)", text))


def overview():
    """`qxres --help`: the subcommands it lists and the exit statuses it names."""
    rc, out = program("--help")
    assert rc == 0, "qxres --help exited with %d" % rc
    subs = re.findall(r"^  ([a-z]+)  +\S", out, re.M)
    m = re.search(r"^Exit status:(.*?)(?:\n\n|\Z)", out, re.M | re.S)
    statuses = set(re.findall(r"(?:^|,)\s*(\d+) ", m.group(1))) if m else set()
    return subs, statuses


def usage_options(sub):
    """The options in the table of `qxres help SUB` (rows "  --name ..."), or
    None when there is no such usage text."""
    rc, out = program("help", sub)
    if rc != 0:
        return None
    return set(re.findall(r"^  (--[a-z][a-z-]*)", out, re.M))


def problem_kinds():
    """kind -> severity as tools/README.md's table gives it (None for a kind
    only the code names): every kind tools/*.cpp reports, and every kind the
    table lists."""
    kinds = {}
    tools = os.path.join(SOURCE, "tools")
    for name in sorted(os.listdir(tools)):
        if name.endswith(".cpp"):
            for kind in re.findall(r'Severity::k[A-Za-z]+,\s*"([a-z0-9-]+)"',
                                   read(os.path.join(tools, name))):
                kinds.setdefault(kind, None)
    in_problems = False
    for line in read(os.path.join(tools, "README.md")).splitlines():
        if line.startswith("#"):
            in_problems = line.strip() == "## Problems"
        m = in_problems and re.match(r"^\| `([a-z0-9-]+)` \| ([a-z /]+?) \|", line)
        if m:
            kinds[m.group(1)] = m.group(2)
    return kinds


def exports():
    """The exported functions of api/qxres.map and api/qxres.def together."""
    api = os.path.join(SOURCE, "api")
    m = re.search(r"global:(.*?)local:", read(os.path.join(api, "qxres.map")), re.S)
    names = set(re.findall(r"([A-Za-z_]\w*)\s*;", m.group(1))) if m else set()
    m = re.search(r"^EXPORTS\s*\n(.*)", read(os.path.join(api, "qxres.def")), re.M | re.S)
    names |= set(re.findall(r"^\s+([A-Za-z_]\w*)", m.group(1), re.M)) if m else set()
    return names


def header_functions():
    """[(function, result codes its comment names)] in api/qxres.h's order. A
    function's comment is the text between the previous declaration (or the
    last enum) and its own; a function declared right after another without
    a comment of its own shares that one's codes."""
    header = read(os.path.join(SOURCE, "api", "qxres.h"))
    codes = re.search(r"enum \{([^}]*QXRES_OK[^}]*)\}", header).group(1)
    known = set(re.findall(r"(QXRES_[A-Z_]+) =", codes))
    decls = list(re.finditer(r"^QXRES_API\s[^;(]*?(\w+)\s*\([^;]*;", header, re.M))
    out, previous = [], []
    start = header.rfind("};", 0, decls[0].start()) if decls else 0
    for m in decls:
        comment = header[start:m.start()]
        named = [c for c in re.findall(r"QXRES_[A-Z_]+", comment) if c in known]
        if not comment.strip():
            named = previous
        out.append((m.group(1), named))
        previous, start = named, m.end()
    return out, known


def check_page1(path):
    """What is wrong with qxres(1) at `path`, one line each."""
    bad = []
    text, complaints = render(path)
    bad += ["man --warnings: " + c for c in complaints]
    names, why = whatis(path)
    if why:
        bad.append(why)
    elif names != ["qxres"]:
        bad.append("lexgrog finds the names %s, not qxres" % names)
    parts = sections(text)
    for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "PROBLEM KINDS",
                    "EXIT STATUS", "FILES", "EXAMPLES", "SEE ALSO"):
        if heading not in parts:
            bad.append("no section " + heading)
    lines = text.rstrip("\n").splitlines()
    if not lines or not lines[-1].startswith("qxres %s " % VERSION):
        bad.append("the page is not of qxres %s: %r" % (VERSION, lines[-1:]))
    if "qxres(3)" not in parts.get("SEE ALSO", ""):
        bad.append("SEE ALSO does not name qxres(3)")

    subs, statuses = overview()
    if not subs:
        bad.append("qxres --help lists no subcommand (has its layout changed?)")
    # The synopsis, one entry per "qxres ..." line and its continuations.
    synopsis = {}
    for entry in re.split(r"\n(?=\s*qxres )", parts.get("SYNOPSIS", "")):
        words = entry.split()
        if len(words) > 1 and words[0] == "qxres":
            synopsis.setdefault(words[1], []).append(" ".join(words))
    rendered_subs = dict(subsections(parts.get("OPTIONS", "")))
    source = source_parts(read(path))
    for sub in subs:
        if sub not in synopsis:
            bad.append("the synopsis lacks qxres " + sub)
        if "qxres " + sub not in rendered_subs:
            bad.append("OPTIONS has no subsection qxres " + sub)
        listed = usage_options(sub)
        if listed is None:
            continue
        items = set()
        for section, subsection, tags in source:
            if section == "OPTIONS" and subsection == "qxres " + sub:
                for tag in tags:
                    items |= long_options(tag)
        for option in sorted(listed - items):
            bad.append("qxres help %s lists %s; qxres(1) has no item for it" % (sub, option))
        for option in sorted(items - listed):
            bad.append("qxres(1) lists %s under qxres %s; qxres help %s does not" %
                       (option, sub, sub))
        in_synopsis = set()
        for entry in synopsis.get(sub, []):
            in_synopsis |= long_options(entry)
        for option in sorted((listed - {"--help"}) - in_synopsis):
            bad.append("the synopsis of qxres %s lacks %s" % (sub, option))
        for option in sorted(in_synopsis - listed):
            bad.append("the synopsis of qxres %s has %s, which it does not take" % (sub, option))
    # Options in place of a subcommand ("qxres --version") are ones the program takes.
    for word in synopsis:
        if word.startswith("-"):
            rc, _ = program(word)
            if rc != 0:
                bad.append("the synopsis has qxres %s, which exits with %d" % (word, rc))

    documented = set()
    for section, _, tags in source:
        if section == "EXIT STATUS":
            documented |= {t.strip() for t in tags}
    if not statuses:
        bad.append("qxres --help names no exit status (has its layout changed?)")
    for status in sorted(statuses - documented):
        bad.append("EXIT STATUS lacks %s" % status)
    for status in sorted(documented - statuses):
        bad.append("EXIT STATUS has %s, which qxres --help does not name" % status)

    kinds = problem_kinds()
    if not kinds:
        bad.append("no problem kind found in tools/ (has the code changed?)")
    items = {}
    for section, _, tags in source:
        if section == "PROBLEM KINDS":
            for tag in tags:
                m = re.match(r"^(\S+)\s*\((.+)\)$", tag.strip())
                if m:
                    items[m.group(1)] = m.group(2)
                else:
                    bad.append("PROBLEM KINDS: an item %r that is no \"kind (severity)\"" % tag)
    kinds_text = parts.get("PROBLEM KINDS", "")
    for kind, severity in sorted(kinds.items()):
        if kind not in items:
            bad.append("PROBLEM KINDS lacks " + kind)
        elif severity and items[kind] != severity:
            bad.append("PROBLEM KINDS gives %s as %s; tools/README.md as %s" %
                       (kind, items[kind], severity))
        if not re.search(r"^       %s \(" % re.escape(kind), kinds_text, re.M):
            bad.append("the rendered PROBLEM KINDS show no item " + kind)
    for kind in sorted(set(items) - set(kinds)):
        bad.append("PROBLEM KINDS has %s, which qxres check never reports" % kind)
    return bad


def check_page3(path):
    """What is wrong with qxres(3) at `path`, one line each."""
    bad = []
    text, complaints = render(path)
    bad += ["man --warnings: " + c for c in complaints]
    names, why = whatis(path)
    functions, codes = header_functions()
    wanted = exports()
    if not wanted:
        bad.append("api/qxres.map and api/qxres.def export nothing (has their layout changed?)")
    declared = [f for f, _ in functions]
    if set(declared) != wanted:
        bad.append("api/qxres.h declares %s, the exports are %s" % (sorted(declared), sorted(wanted)))
    if why:
        bad.append(why)
    else:
        for name in sorted(wanted | {"qxres"}):
            if name not in names:
                bad.append("the NAME line lacks %s (whatis and man %s find nothing)" % (name, name))
    parts = sections(text)
    for heading in ("NAME", "LIBRARY", "SYNOPSIS", "DESCRIPTION", "RETURN VALUE", "OWNERSHIP",
                    "THREADS", "FILES", "EXAMPLES", "SEE ALSO"):
        if heading not in parts:
            bad.append("no section " + heading)
    lines = text.rstrip("\n").splitlines()
    if not lines or not lines[-1].startswith("qxres %s " % VERSION):
        bad.append("the page is not of qxres %s: %r" % (VERSION, lines[-1:]))
    if "qxres(1)" not in parts.get("SEE ALSO", ""):
        bad.append("SEE ALSO does not name qxres(1)")
    synopsis = parts.get("SYNOPSIS", "")
    for name in sorted(wanted):
        if not re.search(r"\b%s\(" % name, synopsis):
            bad.append("the synopsis lacks %s()" % name)

    described = subsections(parts.get("DESCRIPTION", ""))
    order = [h for h, _ in described if h in wanted]
    if order != [f for f in declared if f in wanted]:
        bad.append("the functions' subsections come as %s; api/qxres.h declares %s" %
                   (order, declared))
    bodies = dict(described)
    for function, named in functions:
        body = bodies.get(function)
        if body is None:
            bad.append("DESCRIPTION has no subsection " + function)
            continue
        for code in named:
            if not re.search(r"\b%s\b" % code, body):
                bad.append("%s: api/qxres.h gives %s, qxres(3) does not" % (function, code))
    returns = parts.get("RETURN VALUE", "")
    header = read(os.path.join(SOURCE, "api", "qxres.h"))
    for code in sorted(codes):
        value = re.search(r"\b%s = (\d+)" % code, header).group(1)
        if not re.search(r"^       [^\n]*\b%s\b[^\n]*\(%s\)$" % (code, value), returns, re.M):
            bad.append("RETURN VALUE lacks %s (%s)" % (code, value))
    return bad


def without_item(roff, tag_start):
    """The page without the .TP item whose tag begins with `tag_start`."""
    return re.sub(r"\.TP\n%s[^\n]*\n(?:(?!\.TP\n|\.S[HS] )[^\n]*\n)*" % re.escape(tag_start),
                  "", roff, count=1)


# Broken pages the checks must refuse: (page, what is done to it, a phrase
# the complaint holds).
FAULTS = [
    (1, "an unknown macro", lambda s: s.replace(".SH OPTIONS\n", ".SH OPTIONS\n.XQ\n"),
     "man --warnings"),
    (1, "a problem kind left out", lambda s: without_item(s, ".BR ctrl\\-z"),
     "lacks ctrl-z"),
    (1, "a kind check never reports",
     lambda s: s.replace('.BR ctrl\\-z " (warning)"', '.BR ctrl\\-y " (warning)"'),
     "never reports"),
    (1, "a kind's severity changed",
     lambda s: s.replace('.BR ctrl\\-z " (warning)"', '.BR ctrl\\-z " (note)"'),
     "as warning"),
    (1, "an option left out", lambda s: without_item(s, ".B \\-\\-dry\\-run"),
     "--dry-run; qxres(1) has no item"),
    (1, "an invented option",
     lambda s: s.replace(".SS qxres pseudo\n", ".TP\n.B \\-\\-colour\nColours.\n.SS qxres pseudo\n"),
     "lists --colour under qxres import"),
    (1, "a subcommand's subsection left out",
     lambda s: s.replace(".SS qxres report\n", ".PP\n"), "no subsection qxres report"),
    (1, "an exit status left out", lambda s: without_item(s, ".B 3"), "EXIT STATUS lacks 3"),
    (1, "no NAME section", lambda s: s.replace(".SH NAME\n", ".SH TITLE\n"), "lexgrog"),
    (3, "a function's subsection left out",
     lambda s: s.replace(".SS WcscmpAllLangEX\n", ".PP\n"), "no subsection WcscmpAllLangEX"),
    (3, "two functions out of the header's order",
     lambda s: s.replace(".SS GetResourceByKey\n", ".SS GetResourceByKeyTMP\n")
               .replace(".SS GetResourceByKeyEX\n", ".SS GetResourceByKey\n")
               .replace(".SS GetResourceByKeyTMP\n", ".SS GetResourceByKeyEX\n"),
     "come as"),
    (3, "a result left out", lambda s: without_item(s, ".B QXRES_INVALID_CODE\nThe language"),
     "GetResourceEX: api/qxres.h gives QXRES_INVALID_CODE"),
    (3, "a function left out of NAME",
     lambda s: s.replace("WcscmpAllLang, WcscmpAllLangEX", "WcscmpAllLang"),
     "NAME line lacks WcscmpAllLangEX"),
]


class ManualPages(unittest.TestCase):
    def test_tools_are_there(self):
        for tool in ("man", "lexgrog"):
            self.assertTrue(shutil.which(tool), "%s is missing: apt-get install man-db" % tool)

    def test_command_page(self):
        self.assertEqual(check_page1(PAGE1), [])

    def test_library_page(self):
        self.assertEqual(check_page3(PAGE3), [])

    def test_broken_pages_are_refused(self):
        originals = {1: read(PAGE1), 3: read(PAGE3)}
        checks = {1: check_page1, 3: check_page3}
        with tempfile.TemporaryDirectory() as work:
            for section, what, change, phrase in FAULTS:
                with self.subTest(what):
                    broken = change(originals[section])
                    self.assertNotEqual(broken, originals[section], "the change did nothing")
                    path = os.path.join(work, "qxres.%d" % section)
                    with open(path, "w", encoding="utf-8") as f:
                        f.write(broken)
                    found = checks[section](path)
                    self.assertTrue(any(phrase in line for line in found),
                                    "%s: no complaint holds %r: %s" % (what, phrase, found))


if __name__ == "__main__":
    unittest.main(verbosity=2)
