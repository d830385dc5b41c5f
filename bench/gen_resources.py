#!/usr/bin/env python3
"""Writes the resource files the benchmarks read, into one folder.

Layout of OUT (all deterministic, seeded):
  load2k/QXResKor.ini          2,000 entries, UTF-8 with EF BB BF
  load20k/QXResKor.ini        20,000 entries, UTF-8 with EF BB BF
  load20k_utf16/QXResKor.ini  the same text as UTF-16LE with FF FE
  load200k/QXResKor.ini      200,000 entries, UTF-8 with EF BB BF: the 20,000
                             entries (so also the 2,000) with the same values,
                             and 180,000 more, shuffled together
  lang/QXRes???.ini           nine languages, the same 20,000 keys, UTF-8 with EF BB BF
  direct/QXResEng.ini         about 1 MB of plain ASCII
  keys20k.txt, keys_direct.txt  the keys of load20k and direct, one a line, in file order
  peers/qxres_bench.po        load20k's entries for gettext: msgid the key, msgstr what
                              GetResource gives less its final LF (catalogue_string);
                              msgfmt compiles it at build time
  peers/strings20k.rc         the same values as a STRINGTABLE (ASCII, every other unit as
                              a \\xNNNN escape); the string of the key on line N of
                              keys20k.txt has ID N. windres and the linker make the
                              resource-only DLL at build time (Windows build)
Every file uses CR LF and holds comments, blank lines and a [STRINGTABLE] section.
No file repeats a key, so parsers that keep the last of two equal keys give the
same table as ours. Write times are set an hour into the past, so that services
that only keep a file older than a couple of seconds keep these.

Usage: gen_resources.py OUT
"""
import os
import random
import sys
import time

SEED = 20240611

KEY_PREFIXES = ["IDS", "MSG", "BTN", "DLG", "MENU", "TIP", "ERR", "LBL", "STATUS", "HELP",
                "WARN", "COL", "TAB", "OPT"]
KEY_WORDS = """ACCOUNT ADD ADDRESS ALL APPLY ARCHIVE AUDIO AUTO BACK BACKUP BAR BLOCK BOOKMARK
BORDER BROWSE BUFFER CACHE CALENDAR CANCEL CAPTURE CARD CELL CHANNEL CHART CHECK CLEAR CLIP
CLOSE CODE COLOR COLUMN COMMAND CONFIRM CONNECT CONTACT COPY COUNT CREATE CURSOR CUSTOM CUT DATA
DATE DEFAULT DELETE DESKTOP DETAIL DEVICE DIALOG DISABLE DISK DISPLAY DOCUMENT DONE DOWNLOAD
DRAFT DRIVE EDIT EMAIL EMPTY ENABLE ERROR EXIT EXPORT FAILED FIELD FILE FILTER FIND FINISH FOLDER
FONT FORMAT FORWARD FRAME GRID GROUP HEADER HEIGHT HIDE HISTORY HOME ICON IMAGE IMPORT INDEX
INFO INPUT INSERT INSTALL ITEM JOB KEY LABEL LAYER LAYOUT LEFT LEVEL LICENSE LINE LINK LIST LOAD
LOCK LOG LOGIN MAIL MARGIN MEMORY MENU MERGE MESSAGE MODE MOVE NAME NETWORK NEW NEXT NOTE NUMBER
OPEN OPTION ORDER OUTPUT PAGE PANEL PASTE PATH PAUSE PEN PHOTO PLAY PORT PREVIEW PRINT PRINTER
PROFILE PROGRESS PROPERTY QUEUE QUIT RANGE READ RECENT REDO REFRESH REMOVE RENAME REPLACE REPORT
RESET RESTORE RESUME RIGHT ROTATE ROW RULER SAVE SCALE SCAN SCREEN SCROLL SEARCH SECTION SELECT
SEND SERVER SETTING SHAPE SHARE SHEET SHORTCUT SHOW SIZE SKIP SLIDE SORT SOUND SPACE SPELL START
STATE STOP STYLE SYNC SYSTEM TABLE TASK TEMPLATE TEXT THEME TIME TOOL TOP TRASH UNDO UNIT UPDATE
UPLOAD USER VALUE VERSION VIEW VOLUME WIDTH WINDOW WORD ZOOM""".split()

ENGLISH = """the a file could not be opened saved printed selected document page folder settings
changes will be lost do you want to continue please wait while system is updating your current
select an item from list before pressing button enter new name for this object press OK to
apply or Cancel to close dialog network connection was interrupted try again later invalid value
in field must be between and characters long all rights reserved version copy paste delete
undo redo insert table image chart shape text box zoom in out fit width whole view""".split()

# Letters per script: a realistic spread of code points, not just one block.
HANGUL = [chr(c) for c in range(0xAC00, 0xD7A4, 37)]
KANA = [chr(c) for c in range(0x3041, 0x3097)] + [chr(c) for c in range(0x30A1, 0x30FB)]
KANJI = [chr(c) for c in range(0x4E00, 0x9FA0, 53)]
CYRILLIC = [chr(c) for c in range(0x0430, 0x0450)]
LATIN_ACCENTS = list("äöüßéèêàçôûëïœáčďěňřšťůýž")
ESCAPES = ["\\n", "\\t", "\\\\", "\\\"", "\\'"]


# random.choice and randint spend most of their time in checks; these draw the
# same kind of numbers from rng.random() alone, which keeps the build quick.
def pick(rng, seq):
    return seq[int(rng.random() * len(seq))]


def between(rng, lo, hi):
    return lo + int(rng.random() * (hi - lo + 1))


def words_of(rng, pool, lo, hi):
    r = rng.random
    n = len(pool)
    return "".join([pool[int(r() * n)] for _ in range(between(rng, lo, hi))])


def value_text(rng, script, length):
    """A UI string of exactly `length` characters in the given script."""
    parts = []
    n = 0
    while n < length:
        if script == "eng":
            w = pick(rng, ENGLISH)
        elif script == "kor":
            w = words_of(rng, HANGUL, 1, 4) if rng.random() < 0.85 else pick(rng, ENGLISH)
        elif script == "jpn":
            w = words_of(rng, KANA, 2, 5) + (words_of(rng, KANJI, 1, 2) if rng.random() < 0.5 else "")
        elif script == "chn":
            w = words_of(rng, KANJI, 2, 4)
        elif script == "rus":
            w = words_of(rng, CYRILLIC, 3, 9)
        else:  # Latin scripts with their accents
            w = pick(rng, ENGLISH)
            if rng.random() < 0.4:
                i = int(rng.random() * len(w))
                w = w[:i] + pick(rng, LATIN_ACCENTS) + w[i + 1:]
        parts.append(w)
        n += len(w) + 1
    text = " ".join(parts)[:length].strip()
    if rng.random() < 0.08:  # a few formatting placeholders
        text = (text[: max(0, length - 3)] + " %s")[:length]
    if rng.random() < 0.10:  # some backslash escapes
        e = pick(rng, ESCAPES)
        at = between(rng, 0, len(text))
        text = (text[:at] + e + text[at:])[:length]
    text = text.strip()
    while len(text) < 5:
        text += "x"
    if text.endswith("\\"):  # a value never ends in a lone backslash
        text = text[:-1] + "."
    return text


def make_keys(rng, count, taken=None):
    taken = set() if taken is None else taken
    keys = []
    while len(keys) < count:
        k = "_".join([pick(rng, KEY_PREFIXES)] +
                     [pick(rng, KEY_WORDS) for _ in range(between(rng, 1, 4))])
        if k in taken:
            continue
        taken.add(k)
        keys.append(k)
    return keys


def layout(rng, title, entries):
    """The lines of a resource file: a header, then groups of entries with comments."""
    lines = ["; " + title, "; generated for the benchmarks: do not edit", "",
             "[STRINGTABLE]"]
    i = 0
    while i < len(entries):
        group = between(rng, 8, 40)
        lines.append("")
        lines.append("; ---- %s ----" % pick(rng, KEY_WORDS).lower())
        for k, v in entries[i:i + group]:
            lines.append("%s=%s" % (k, v))
        i += group
    return "\r\n".join(lines) + "\r\n"


def write(path, text, encoding):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if encoding == "utf-8-bom":
        data = b"\xEF\xBB\xBF" + text.encode("utf-8")
    elif encoding == "utf-16le-bom":
        data = b"\xFF\xFE" + text.encode("utf-16-le")
    else:
        data = text.encode("ascii")
    with open(path, "wb") as f:
        f.write(data)


# The loader's backslash sequences in the order its passes run (one pass per
# row over the whole line, as loader/escape_table.h says): "\\n" in a file gives a
# backslash and LF, because the "n" pass runs first.
LOADER_ESCAPES = [("a", "\a"), ("b", "\b"), ("f", "\f"), ("n", "\n"), ("r", "\r"), ("t", "\t"),
                  ("v", "\v"), ("'", "'"), ('"', '"'), ("\\", "\\"), ("?", "?")]


def catalogue_string(raw):
    """The string the platform's catalogues hold for an entry line KEY=raw
    ending in CR LF: what GetResource gives (escapes replaced, the line break
    kept as LF) less that LF, and an LF left at the start or the end written as
    a backslash and "n", since msgfmt refuses a msgstr that begins or ends with
    LF when its msgid does not. The benchmarks make the same of our answer to
    compare (bench_support.h, CatalogueString)."""
    for letter, replacement in LOADER_ESCAPES:
        raw = raw.replace("\\" + letter, replacement)
    if raw.startswith("\n"):
        raw = "\\n" + raw[1:]
    if raw.endswith("\n"):
        raw = raw[:-1] + "\\n"
    return raw


def po_string(text):
    out = ['"']
    for c in text:
        if c == "\\" or c == '"':
            out.append("\\" + c)
        elif c == "\n":
            out.append("\\n")
        elif c == "\t":
            out.append("\\t")
        elif ord(c) < 0x20:
            out.append("\\%03o" % ord(c))
        else:
            out.append(c)
    out.append('"')
    return "".join(out)


def write_po(path, entries):
    """gettext's catalogue of the entries: msgid the key, msgstr its catalogue string."""
    lines = ['msgid ""', 'msgstr ""', '"Content-Type: text/plain; charset=UTF-8\\n"',
             '"Language: ko\\n"', ""]
    for k, v in entries:
        lines += ["msgid " + po_string(k), "msgstr " + po_string(catalogue_string(v)), ""]
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines))


# A STRINGTABLE string holds at most 4097 units; these hold at most 121.
RC_MAX_UNITS = 4097
RC_PLAIN = set("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,:;!%()-_+*/'<>&#@[]{}=|~^$")


def rc_string(text):
    """A wide string of the resource compiler: windres reads exactly four hex
    digits after \\x, so an escape may be followed by any letter."""
    units = text.encode("utf-16-le")
    out = ['L"']
    for i in range(0, len(units), 2):
        u = units[i] | (units[i + 1] << 8)
        c = chr(u)
        out.append(c if c in RC_PLAIN else "\\x%04x" % u)
    out.append('"')
    return "".join(out)


def write_rc(path, entries):
    """The entries' catalogue strings as a STRINGTABLE, IDs 1, 2, ... in file order."""
    lines = ["// generated for the benchmarks: do not edit", "STRINGTABLE", "BEGIN"]
    for n, (k, v) in enumerate(entries, 1):
        value = catalogue_string(v)
        if len(value.encode("utf-16-le")) // 2 > RC_MAX_UNITS:
            sys.exit("gen_resources: %s is too long for a STRINGTABLE" % k)
        lines.append("  %d, %s" % (n, rc_string(value)))
    lines.append("END")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def mixed_script(rng):
    r = rng.random()
    return "kor" if r < 0.15 else "jpn" if r < 0.25 else "eng"


LANGS = [("Kor", "kor"), ("Jpn", "jpn"), ("Eng", "eng"), ("Chn", "chn"), ("Deu", "deu"),
         ("Rus", "rus"), ("Fra", "fra"), ("Cze", "cze"), ("Cht", "chn")]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    rng = random.Random(SEED)

    keys = ["PRODUCT_NAME"] + make_keys(rng, 19999)
    entries = [(k, value_text(rng, mixed_script(rng), between(rng, 5, 120))) for k in keys]
    entries[0] = ("PRODUCT_NAME", "QX Office")
    text20k = layout(rng, "resource strings, 20,000 entries", entries)
    write(os.path.join(out, "load20k", "QXResKor.ini"), text20k, "utf-8-bom")
    write(os.path.join(out, "load20k_utf16", "QXResKor.ini"), text20k, "utf-16le-bom")
    write(os.path.join(out, "load2k", "QXResKor.ini"),
          layout(rng, "resource strings, 2,000 entries", entries[:2000]), "utf-8-bom")
    with open(os.path.join(out, "keys20k.txt"), "w") as f:
        f.write("\n".join(keys) + "\n")
    write_po(os.path.join(out, "peers", "qxres_bench.po"), entries)
    write_rc(os.path.join(out, "peers", "strings20k.rc"), entries)
    # A superset, so that the smaller tables' keys can be asked of it too. Its
    # own generator, so the other files do not depend on it.
    big = random.Random(SEED + 200000)
    more = make_keys(big, 180000, set(keys))
    entries200k = entries + [(k, value_text(big, mixed_script(big), between(big, 5, 120)))
                             for k in more]
    big.shuffle(entries200k)
    write(os.path.join(out, "load200k", "QXResKor.ini"),
          layout(big, "resource strings, 200,000 entries", entries200k), "utf-8-bom")

    for name, script in LANGS:
        lang_entries = [(k, value_text(rng, script, between(rng, 5, 120))) for k in keys]
        write(os.path.join(out, "lang", "QXRes%s.ini" % name),
              layout(rng, "resource strings, language %s" % name, lang_entries), "utf-8-bom")

    # About 1 MB of ASCII: a small section first, as real files have, then the table.
    direct_keys = []
    direct_entries = []
    size = 0
    taken = set()
    while size < 1024 * 1024:
        k = make_keys(rng, 1, taken)[0]
        v = value_text(rng, "eng", between(rng, 5, 120))
        direct_keys.append(k)
        direct_entries.append((k, v))
        size += len(k) + len(v) + 3
    direct = "[INFO]\r\nVERSION=1\r\n\r\n" + layout(rng, "direct read, ASCII", direct_entries)
    write(os.path.join(out, "direct", "QXResEng.ini"), direct, "ascii")
    with open(os.path.join(out, "keys_direct.txt"), "w") as f:
        f.write("\n".join(direct_keys) + "\n")

    past = time.time() - 3600
    for folder, _, files in os.walk(out):
        for name in files:
            os.utime(os.path.join(folder, name), (past, past))


if __name__ == "__main__":
    main()
