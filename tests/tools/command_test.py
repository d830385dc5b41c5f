"""The built qxres program, run as a translator or a host developer runs it,
with its output read by the real tools: gettext's msgfmt and msgmerge, the
translate-toolkit's readers and converters, and an XML parser.

Environment: QXRES_TOOL (the program), QXRES_EMULATOR (a runner such as
cmake/wine-run.sh, or empty), QXRES_FIXTURES (tests/fixtures), QXRES_EXAMPLES
(examples/resources).
"""
import os
import re
import shutil
import subprocess
import tempfile
import threading
import unicodedata
import unittest

from lxml import etree
from translate.storage import po as ttk_po
from translate.storage import xliff as ttk_xliff

TOOL = os.environ["QXRES_TOOL"]
EMULATOR = os.environ.get("QXRES_EMULATOR", "")
FIXTURES = os.path.join(os.environ["QXRES_FIXTURES"], "command")
EXAMPLES = os.environ["QXRES_EXAMPLES"]
UTF8 = os.path.join(FIXTURES, "utf8")
UTF16 = os.path.join(FIXTURES, "utf16")
XLIFF_NS = "urn:oasis:names:tc:xliff:document:1.2"
SUBCOMMANDS = ["check", "get", "export", "import", "pseudo", "version"]
LANGUAGES = ["ko", "ja", "en", "zh_CN", "de", "ru", "fr", "cs", "zh_TW"]


def run(*args, timeout=120):
    """(exit status, stdout, stderr) of the program, line ends as LF."""
    command = ([EMULATOR] if EMULATOR else []) + [TOOL] + list(args)
    # Into files, not pipes: the emulator's server keeps the pipes open for
    # seconds after the program has ended, and a pipe's reader waits for that.
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        p = subprocess.run(command, stdout=out, stderr=err, timeout=timeout)
        out.seek(0)
        err.seek(0)
        text = lambda f: f.read().decode("utf-8").replace("\r\n", "\n")
        return p.returncode, text(out), text(err)


def tool(name, *args):
    subprocess.run([name, *args], check=True, capture_output=True, timeout=120)


def row(out, label):
    """The value column of the `qxres get` line with that label."""
    for line in out.splitlines():
        if line.startswith(label + " "):
            return line[len(label):].strip()
    raise AssertionError("no line %r in\n%s" % (label, out))


def po_units(path):
    """key -> (source, target, comments, locations) of a PO file, through the
    translate-toolkit's reader."""
    store = ttk_po.pofile.parsefile(path)
    units = {}
    for u in store.units:
        if u.isheader():
            continue
        units[u.getcontext()] = (u.source, u.target, u.getnotes("developer"),
                                 u.getlocations())
    return units


class Temp(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="qxres-command-")
        self.addCleanup(shutil.rmtree, self.dir)


class Get(unittest.TestCase):
    # (arguments, label, value the line must hold)
    CASES = [
        # The loader replaces "\n"; the direct read gives the bytes as written.
        ((UTF8, "eng", "MSG_OPEN"), "GetResource", r'0 (QXRES_OK)  "Cannot open %s.\nTry again?\n"'),
        ((UTF8, "eng", "MSG_OPEN"), "GetResourceEX(1, 3)", r'0 (QXRES_OK)  "Cannot open %s.\\nTry again?"'),
        ((UTF8, "3", "PATH_HINT"), "GetResource", r'0 (QXRES_OK)  "Files go to C:\\Data\n"'),
        ((UTF8, "ENG", "MAIN_TITLE"), "GetResourceByKey", r'"QX Suite\nMain\n"'),
        ((UTF8, "fra", "MSG_OPEN"), "GetResource", "16000 (QXRES_KEY_NOT_FOUND)"),
        ((UTF8, "fra", "MSG_OPEN"), "GetResourceByKey", "the key itself (no value)"),
        ((UTF8, "fra", "MSG_OPEN"), "GetResourceByKeyEX", "null"),
        ((UTF8, "7", "BTN_OK"), "GetResourceByKeyEX", '"Valider\\n"'),
        # Language 0 is a code of its own, with the Korean file.
        ((UTF8, "0", "BTN_OK"), "SetResourceInfo(1, 0)", "0 (QXRES_OK)"),
        ((UTF8, "0", "BTN_OK"), "GetResource", '0 (QXRES_OK)  "확인\\n"'),
        ((UTF16, "kor", "BTN_OK"), "GetResource", '0 (QXRES_OK)  "확인\\n"'),
        # The English "Congo" stands inside the French value: StrStrAllLang
        # reports it, since English comes first.
        ((UTF8, "fra", "COUNTRY", "--text", "République du Congo"), "WcscmpAllLang",
         "1 (a language's value equals the text)"),
        ((UTF8, "fra", "COUNTRY", "--text", "République du Congo"), "StrStrAllLang",
         'unit 14 of the text, "Congo"'),
        ((UTF8, "fra", "COUNTRY", "--text", "République du Congo"), "eng",
         'no      14         "Congo"'),
        ((UTF8, "fra", "COUNTRY", "--text", "République du Congo"), "fra",
         'yes     0          "République du Congo"'),
        ((UTF8, "fra", "COUNTRY", "--text", "Kongo"), "StrStrAllLang",
         "null (no language's value stands in the text)"),
        # Control characters spelled out; a character beyond the BMP whole.
        ((UTF8, "eng", "KEY_\U0001F600\x01"), "key", '"KEY_\U0001F600\\x01"'),
    ]

    def test_rows(self):
        outputs = {}
        for args, label, value in self.CASES:
            if args not in outputs:
                outputs[args] = run("get", *args)
            status, out, err = outputs[args]
            self.assertEqual(status, 0, (args, err))
            self.assertEqual(row(out, label), value, args)

    def test_statuses(self):
        cases = [
            (("get", UTF8, "xx", "BTN_OK"), 3, 'unknown language "xx"'),
            (("get", UTF8, "eng"), 3, "FOLDER, LANGUAGE and KEY are needed"),
            (("get", UTF8, "eng", "BTN_OK", "--text"), 3, "--text needs a value"),
            (("get", os.path.join(FIXTURES, "none"), "eng", "BTN_OK"), 2,
             r"no such folder: .*none"),
            ((), 3, "usage: qxres SUBCOMMAND"),
            (("nope",), 3, "no subcommand nope"),
            (("help", "nope"), 3, "no subcommand nope"),
        ]
        for args, status, says in cases:
            got, out, err = run(*args)
            self.assertEqual(got, status, args)
            self.assertRegex(err, says, args)

    def test_help(self):
        for sub in SUBCOMMANDS:
            status, out, err = run("help", sub)
            self.assertEqual(status, 0, sub)
            self.assertTrue(out.startswith("usage: qxres " + sub), out)
        status, out, err = run("help")
        self.assertEqual(status, 0)
        for sub in SUBCOMMANDS:
            self.assertRegex(out, r"\n  %s +\S" % sub)


class ExportPo(Temp):
    def export(self, folder, source="eng", *more):
        out = os.path.join(self.dir, os.path.basename(folder) + "-po")
        status, _, err = run("export", "--format", "po", "--source", source, *more, folder, out)
        self.assertEqual(status, 0, err)
        return out, err

    def test_files_pass_msgfmt_and_survive_msgmerge(self):
        for folder in [UTF8, UTF16, EXAMPLES]:
            out, _ = self.export(folder)
            names = sorted(os.listdir(out))
            self.assertEqual(names, sorted(["qxres.pot"] + [l + ".po" for l in LANGUAGES if l != "en"]))
            for name in names:
                path = os.path.join(out, name)
                tool("msgfmt", "--check", "-o", os.devnull, path)
                if name == "qxres.pot":
                    continue
                # gettext's own writing of the file holds the same entries.
                tool("msgcat", "-o", path + ".cat", path)
                self.assertEqual(po_units(path + ".cat"), po_units(path), name)
                merged = path + ".merged"
                tool("msgmerge", "--quiet", "-o", merged, path, os.path.join(out, "qxres.pot"))
                before, after = po_units(path), po_units(merged)
                self.assertEqual({k: v[:2] for k, v in after.items()},
                                 {k: v[:2] for k, v in before.items()}, name)
                fuzzy = [u for u in ttk_po.pofile.parsefile(merged).units if u.isfuzzy() and not u.isheader()]
                self.assertEqual(fuzzy, [], name)

    def test_units_hold_the_loader_texts(self):
        out, err = self.export(UTF8)
        fr = po_units(os.path.join(out, "fr.po"))
        self.assertEqual(list(fr), ["PRODUCT_NAME", "MAIN_TITLE", "BTN_OK", "MSG_OPEN", "PATH_HINT", "COUNTRY"])
        expected = {
            # key: (source, target, extracted comments, reference)
            "MAIN_TITLE": ("Main", "Principal", "The main window's caption", "QXResEng.ini:5"),
            "BTN_OK": ("OK", "Valider", "", "QXResEng.ini:6"),
            "MSG_OPEN": ("Cannot open %s.\nTry again?", "",
                         "Shown when a file cannot be opened.\n%s is the file name.", "QXResEng.ini:10"),
            "PATH_HINT": ("Files go to C:\\Data", "Les fichiers vont dans C:\\Data", "", "QXResEng.ini:11"),
        }
        for key, (source, target, notes, ref) in expected.items():
            self.assertEqual(fr[key], (source, target, notes, [ref]), key)
        ko = po_units(os.path.join(out, "ko.po"))
        self.assertEqual(ko["MSG_OPEN"][1], "%s 파일을 열 수 없습니다.\n다시 시도할까요?")
        # Every source text is what GetResource gives, without its line break;
        # for a title key, the key's own value (the title's second part).
        visible = lambda t: t.replace("\\", "\\\\").replace("\n", "\\n")
        for key, (source, *_rest) in fr.items():
            status, got, _ = run("get", UTF8, "eng", key)
            title = fr["PRODUCT_NAME"][0] + "\n" if "TITLE" in key else ""
            self.assertEqual(row(got, "GetResource"),
                             '0 (QXRES_OK)  "%s"' % visible(title + source + "\n"), key)
        # The values the two readers give differently are named.
        self.assertRegex(err, r'QXResEng.ini:10: "MSG_OPEN" is exported as GetResource reads it')
        self.assertRegex(err, r'QXResFra.ini:6: "PATH_HINT" is exported as GetResource reads it')
        # The template holds the source texts only.
        pot = ttk_po.pofile.parsefile(os.path.join(out, "qxres.pot"))
        self.assertTrue(all(u.target == "" for u in pot.units if not u.isheader()))
        self.assertEqual(len([u for u in pot.units if not u.isheader()]), 6)

    def test_utf16_files_export_as_the_utf8_ones(self):
        a, _ = self.export(UTF8)
        b, _ = self.export(UTF16)
        for name in ["ko.po", "fr.po"]:
            self.assertEqual(po_units(os.path.join(a, name)), po_units(os.path.join(b, name)), name)

    def test_statuses(self):
        cases = [
            (("--source", "eng", UTF8), 3, "FOLDER and OUTDIR are needed"),
            (("--format", "mo", "--source", "eng", UTF8, self.dir), 3, "unknown format mo"),
            (("--source", "jpn", UTF8, self.dir), 2, "QXResJpn.ini: no such file"),
        ]
        for args, status, says in cases:
            got, out, err = run("export", *args)
            self.assertEqual(got, status, args)
            self.assertIn(says, err, args)



def snapshot(folder):
    """name -> bytes of every file in the folder."""
    return {n: read(os.path.join(folder, n)) for n in sorted(os.listdir(folder))}


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def xliff_units(path):
    """key -> (source, target) of an XLIFF file, through the translate-toolkit."""
    store = ttk_xliff.xlifffile.parsefile(path)
    # The toolkit prefixes the id with the file's original name.
    return {u.getid().split("\x04")[-1]: (u.source, u.target or "") for u in store.units}


class ExportXliff(Temp):
    def test_xliff_1_2_read_by_an_xml_parser_and_the_translate_toolkit(self):
        po_out, xlf_out = os.path.join(self.dir, "po"), os.path.join(self.dir, "xlf")
        for fmt, out in [("po", po_out), ("xliff", xlf_out)]:
            status, _, err = run("export", "--format", fmt, "--source", "eng", UTF8, out)
            self.assertEqual(status, 0, err)
        self.assertEqual(sorted(os.listdir(xlf_out)),
                         sorted(["qxres.pot"] + [l + ".xlf" for l in LANGUAGES if l != "en"]))
        for lang, tag in [("fr", "fr"), ("ko", "ko"), ("zh_CN", "zh-CN")]:
            path = os.path.join(xlf_out, lang + ".xlf")
            root = etree.parse(path).getroot()
            self.assertEqual(root.tag, "{%s}xliff" % XLIFF_NS)
            self.assertEqual(root.get("version"), "1.2")
            files = root.findall("{%s}file" % XLIFF_NS)
            self.assertEqual(len(files), 1)
            self.assertEqual((files[0].get("source-language"), files[0].get("target-language")),
                             ("en", tag))
            ids = [u.get("id") for u in root.iter("{%s}trans-unit" % XLIFF_NS)]
            self.assertEqual(ids, list(po_units(os.path.join(po_out, lang + ".po"))))
            # The same texts as the PO file of that language.
            po = {k: v[:2] for k, v in po_units(os.path.join(po_out, lang + ".po")).items()}
            self.assertEqual(xliff_units(path), po, lang)

    def test_a_text_xml_cannot_hold_is_left_out_and_reported(self):
        work = os.path.join(self.dir, "files")
        shutil.copytree(UTF8, work)
        eng = os.path.join(work, "QXResEng.ini")
        write(eng, read(eng) + b"BELL=ring \x07 now\r\n; rings \x07 too\r\nQUIET=hush\r\n")
        out = os.path.join(self.dir, "xlf")
        status, _, err = run("export", "--format", "xliff", "--source", "eng", work, out)
        self.assertEqual(status, 0, err)
        self.assertIn('QXResEng.ini:13: "BELL" holds a control character that XML cannot hold', err)
        # A comment XML cannot hold stays out, its unit goes in.
        self.assertIn('QXResEng.ini:15: the comment above "QUIET" holds a control character '
                      'that XML cannot hold: left out of the XLIFF files', err)
        etree.parse(os.path.join(out, "fr.xlf"))
        units = xliff_units(os.path.join(out, "fr.xlf"))
        self.assertNotIn("BELL", units)
        self.assertIn("COUNTRY", units)
        self.assertEqual(units["QUIET"], ("hush", ""))

    def test_xliff2po_and_po2xliff_carry_the_same_texts(self):
        out = os.path.join(self.dir, "xlf")
        status, _, err = run("export", "--format", "xliff", "--source", "eng", UTF8, out)
        self.assertEqual(status, 0, err)
        ours = xliff_units(os.path.join(out, "fr.xlf"))
        back_po = os.path.join(self.dir, "back.po")
        tool("xliff2po", os.path.join(out, "fr.xlf"), back_po)
        # xliff2po keeps the unit id as the location.
        store = ttk_po.pofile.parsefile(back_po)
        back = {u.getlocations()[0]: (u.source, u.target) for u in store.units if not u.isheader()}
        self.assertEqual(back, ours)
        again = os.path.join(self.dir, "again.xlf")
        tool("po2xliff", back_po, again)
        texts = [(u.source, u.target or "") for u in ttk_xliff.xlifffile.parsefile(again).units
                 if not u.isheader()]
        self.assertEqual(texts, list(ours.values()))


class Import(Temp):
    def fresh(self):
        return tempfile.mkdtemp(dir=self.dir)

    def copy(self, folder):
        work = os.path.join(self.fresh(), "files")
        shutil.copytree(folder, work)
        return work

    def export(self, folder, fmt="po"):
        out = os.path.join(self.fresh(), "out")
        status, _, err = run("export", "--format", fmt, "--source", "eng", folder, out)
        self.assertEqual(status, 0, err)
        return out

    def test_export_then_import_changes_no_byte(self):
        for folder in [UTF8, UTF16, EXAMPLES]:
            for fmt in ["po", "xliff"]:
                with self.subTest(folder=folder, fmt=fmt):
                    work = self.copy(folder)
                    before = snapshot(work)
                    status, out, err = run("import", "--format", fmt, work, self.export(work, fmt))
                    self.assertEqual(status, 0, err)
                    self.assertEqual(snapshot(work), before)

    def edit_po(self, path, targets, fuzzy=False):
        store = ttk_po.pofile.parsefile(path)
        for u in store.units:
            if u.getcontext() in targets:
                u.target = targets[u.getcontext()]
                if fuzzy:
                    u.markfuzzy()
        store.savefile(path)

    def test_a_changed_translation_reaches_getresource_and_nothing_else_changes(self):
        new_ok, new_msg = "D'accord", "Impossible d'ouvrir %s.\nRéessayer ?"
        for folder, codec, bom in [(UTF8, "utf-8", b"\xef\xbb\xbf"), (UTF16, "utf-16-le", b"\xff\xfe")]:
            with self.subTest(folder=folder):
                work = self.copy(folder)
                before = snapshot(work)
                inode = os.stat(os.path.join(work, "QXResFra.ini")).st_ino
                out = self.export(work)
                self.edit_po(os.path.join(out, "fr.po"), {"BTN_OK": new_ok, "MSG_OPEN": new_msg})
                status, _, err = run("import", work, out)
                self.assertEqual(status, 0, err)
                after = snapshot(work)
                # BTN_OK's value replaced on its line; MSG_OPEN, which the
                # French file lacked, at the end of its [STRINGTABLE] section,
                # with its line break written as \n.
                expected = before["QXResFra.ini"].replace(
                    "BTN_OK=Valider".encode(codec), ("BTN_OK=" + new_ok).encode(codec))
                expected += "MSG_OPEN=Impossible d'ouvrir %s.\\nRéessayer ?\r\n".encode(codec)
                self.assertTrue(expected.startswith(bom))
                self.assertEqual(after["QXResFra.ini"], expected)
                self.assertEqual({k: v for k, v in after.items() if k != "QXResFra.ini"},
                                 {k: v for k, v in before.items() if k != "QXResFra.ini"})
                # Replaced by a rename, with nothing left beside it.
                self.assertNotEqual(os.stat(os.path.join(work, "QXResFra.ini")).st_ino, inode)
                for key, text in [("BTN_OK", new_ok), ("MSG_OPEN", new_msg)]:
                    status, got, _ = run("get", work, "fra", key)
                    self.assertEqual(row(got, "GetResource"),
                                     '0 (QXRES_OK)  "%s\\n"' % text.replace("\n", "\\n"), key)

    # Texts whose writing needs the loader's escapes, or must avoid them.
    TRICKY = [
        "C:\\Data\\",           # backslashes, one at the end
        "Really?\\? \\?",        # a backslash before "?"
        "tab\there\rand CR",      # control characters the escapes name
        "say \"hi\" or 'bye'",    # quotes
        "100 % sure\\",
        "two\n\nbreaks\n",        # line breaks, one at the end
        " blank around ",
        "한국어 \U0001F600",
    ]

    def test_tricky_texts_read_back_exactly(self):
        for folder in [UTF8, UTF16]:
            with self.subTest(folder=folder):
                work = self.copy(folder)
                indir = self.fresh()
                # New keys, added on purpose; one entry of a key the source has.
                entries = 'msgctxt "BTN_OK"\nmsgid "OK"\nmsgstr "Valider"\n\n'
                entries += "".join('msgctxt "T%d"\nmsgid "x"\nmsgstr "%s"\n\n' % (
                    i, t.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")
                    .replace("\t", "\\t").replace("\r", "\\r"))
                    for i, t in enumerate(self.TRICKY))
                write(os.path.join(indir, "fr.po"), (self.HEADER % "fr" + entries).encode("utf-8"))
                status, _, err = run("import", "--add-keys", work, indir)
                self.assertEqual(status, 0, err)
                # What the loader now reads, through an export from French.
                out = self.fresh()
                status, _, err = run("export", "--source", "fra", work, out)
                self.assertEqual(status, 0, err)
                units = po_units(os.path.join(out, "qxres.pot"))
                for i, text in enumerate(self.TRICKY):
                    self.assertEqual(units["T%d" % i][0], text, i)

    def test_a_reader_sees_the_old_file_or_the_new_one(self):
        work = self.copy(UTF8)
        target = os.path.join(work, "QXResFra.ini")
        inputs = []
        for text in ["Valider", "D'accord " * 40]:
            indir = self.fresh()
            write(os.path.join(indir, "fr.po"), (self.HEADER % "fr" +
                  'msgctxt "BTN_OK"\nmsgid "OK"\nmsgstr "%s"\n' % text).encode("utf-8"))
            inputs.append(indir)
        whole = {read(target)}
        stop = threading.Event()
        torn = []

        def reader():
            while not stop.is_set():
                data = read(target)
                if not data.endswith(b"Congo\r\n"):
                    torn.append(data)

        thread = threading.Thread(target=reader)
        thread.start()
        try:
            for i in range(12):
                status, _, err = run("import", work, inputs[(i + 1) % 2])
                self.assertEqual(status, 0, err)
                whole.add(read(target))
        finally:
            stop.set()
            thread.join()
        self.assertEqual(len(whole), 2)
        self.assertEqual(torn, [])
        self.assertEqual([n for n in os.listdir(work) if not n.endswith(".ini")], [])

    def test_a_language_without_a_file_gets_a_new_utf8_file(self):
        work = self.copy(UTF8)
        out = self.export(work)
        self.edit_po(os.path.join(out, "ja.po"), {"BTN_OK": "了解", "MSG_OPEN": "%s を開けません。\n"})
        status, _, err = run("import", work, out)
        self.assertEqual(status, 0, err)
        self.assertEqual(read(os.path.join(work, "QXResJpn.ini")),
                         "\ufeff[STRINGTABLE]\r\nBTN_OK=了解\r\nMSG_OPEN=%s を開けません。\\n\r\n".encode("utf-8"))

    def test_fuzzy_and_untranslated_entries_change_nothing(self):
        work = self.copy(UTF8)
        before = snapshot(work)
        out = self.export(work)
        self.edit_po(os.path.join(out, "fr.po"), {"BTN_OK": "D'accord"}, fuzzy=True)
        self.edit_po(os.path.join(out, "ko.po"), {"BTN_OK": ""})
        status, _, err = run("import", work, out)
        self.assertEqual(status, 0, err)
        self.assertEqual(snapshot(work), before)
        # In XLIFF: a target whose state asks for work, or a unit not approved.
        indir = self.fresh()
        units = ('<trans-unit id="BTN_OK"><source>OK</source>'
                 '<target state="needs-review-translation">Oui</target></trans-unit>'
                 '<trans-unit id="COUNTRY" approved="no"><source>Congo</source>'
                 '<target>Congo</target></trans-unit>')
        write(os.path.join(indir, "fr.xlf"), (self.XLIFF % ("1.2", units)).encode("utf-8"))
        status, _, err = run("import", "--format", "xliff", work, indir)
        self.assertEqual(status, 0, err)
        self.assertEqual(snapshot(work), before)

    HEADER = ('msgid ""\nmsgstr ""\n"Language: %s\\n"\n'
              '"Content-Type: text/plain; charset=UTF-8\\n"\n\n')
    XLIFF = ('<?xml version="1.0" encoding="UTF-8"?>\n'
             '<xliff version="%s" xmlns="urn:oasis:names:tc:xliff:document:1.2">\n'
             '<file original="x" source-language="en" target-language="fr" datatype="plaintext">'
             '<body>\n%s\n</body></file></xliff>\n')
    UNIT = '<trans-unit id="%s"><source>s</source><target>%s</target></trans-unit>'

    # (format, file name, contents, what the error says)
    BAD = [
        ("po", "fr.po", HEADER % "fr" + 'msgctxt "BTN_OK"\nmsgid "OK"\nmsgstr "cut\n',
         "fr.po:8: a string without its closing quote"),
        ("po", "fr.po", HEADER % "fr" + 'msgctxt "BTN_OK"\nmsgid "OK"\nmsgid_plural "OKs"\n'
         'msgstr[0] "a"\n', "plural forms"),
        ("po", "fr.po", HEADER % "fr" + 'msgid "OK"\nmsgstr "D\'accord"\n', "without msgctxt"),
        ("po", "xx.po", HEADER % "xx" + 'msgctxt "BTN_OK"\nmsgid "OK"\nmsgstr "a"\n',
         'unknown language "xx"'),
        ("po", "fr.po", HEADER % "fr" + 'msgctxt "BTN OK "\nmsgid "OK"\nmsgstr "a"\n',
         "cannot be a key (a key beginning or ending with a blank)"),
        ("po", "fr.po", HEADER % "fr" + 'msgctxt "A=B"\nmsgid "OK"\nmsgstr "a"\n',
         'cannot be a key (a key holding "=")'),
        ("po", "fr.po", HEADER % "fr" + 'msgctxt "BTN_OK"\nmsgid "OK"\nmsgstr "a\\x1ab"\n',
         "U+001A"),
        ("po", "fr.po", HEADER % "fr" + 'msgctxt "BTN_OK"\nmsgid "OK"\nmsgstr "%s"\n' % ("x" * 2100),
         "more than the loader's 2047"),
        ("po", "fr.po", HEADER % "fr" + 'msgctxt "BTN_OK"\nmsgid "OK"\nmsgstr "caf\xe9"\n',
         "bytes that are not UTF-8"),
        ("po", "fr.po", (HEADER % "fr").replace("UTF-8", "ISO-8859-1") +
         'msgctxt "BTN_OK"\nmsgid "OK"\nmsgstr "a"\n', "only UTF-8 is read"),
        ("xliff", "fr.xlf", XLIFF % ("1.2", UNIT % ("BTN_OK", "a")) + "<", "content after the root"),
        ("xliff", "fr.xlf", XLIFF % ("1.2", '<trans-unit id="BTN_OK"><source>s</source>'), "</body> where </trans-unit>"),
        ("xliff", "fr.xlf", XLIFF % ("1.2", UNIT % ("BTN_OK", 'a<g id="1">b</g>')),
         "markup inside <target>"),
        ("xliff", "fr.xlf", XLIFF % ("2.0", UNIT % ("BTN_OK", "a")), "version 1.2 is read"),
        ("xliff", "fr.xlf", '<!DOCTYPE x [<!ENTITY e "e">]>' + XLIFF % ("1.2", UNIT % ("BTN_OK", "a")),
         "document type declaration"),
        ("xliff", "fr.xlf", XLIFF % ("1.2", UNIT % ("BTN_OK", "&bogus;")), "unknown entity"),
        ("xliff", "fr.xlf", (XLIFF % ("1.2", UNIT % ("BTN_OK", "a"))).replace('"UTF-8"', '"ISO-8859-1"'),
         "only UTF-8 is read"),
        ("xliff", "fr.xlf", (XLIFF % ("1.2", UNIT % ("BTN_OK", "a"))).replace("fr", "tlh"),
         'unknown language "tlh"'),
    ]

    # A backslash before each letter whose escape pass runs before the
    # backslash pass (C:\new): no writing of it reads back as written.
    for letter in "abfnrtv":
        BAD.append(("po", "fr.po", HEADER % "fr" +
                    'msgctxt "BTN_OK"\nmsgid "OK"\nmsgstr "C:\\\\%sew"\n' % letter,
                    'a backslash before "%s"' % letter))
    del letter

    def test_a_bad_input_changes_no_file(self):
        for fmt, name, text, says in self.BAD:
            with self.subTest(name=name, says=says):
                work = self.copy(UTF8)
                before = snapshot(work)
                indir = self.fresh()
                data = text.encode("latin-1") if "caf\xe9" in text else text.encode("utf-8")
                write(os.path.join(indir, name), data)
                # A good change beside it is not written either.
                if fmt == "po":
                    write(os.path.join(indir, "ko.po"), (self.HEADER % "ko" +
                          'msgctxt "BTN_OK"\nmsgid "OK"\nmsgstr "좋아요"\n').encode("utf-8"))
                status, _, err = run("import", "--format", fmt, work, indir)
                self.assertEqual(status, 2, err)
                self.assertIn(says, err)
                self.assertIn("no file changed", err)
                self.assertEqual(snapshot(work), before)

    def test_two_files_for_one_language_change_no_file(self):
        work = self.copy(UTF8)
        before = snapshot(work)
        indir = self.fresh()
        for name in ["fr.po", "french.po"]:
            write(os.path.join(indir, name), (self.HEADER % "fr" +
                  'msgctxt "BTN_OK"\nmsgid "OK"\nmsgstr "Oui"\n').encode("utf-8"))
        status, _, err = run("import", work, indir)
        self.assertEqual(status, 2, err)
        self.assertRegex(err, r"french.po: a second file for fr, after .*fr.po")
        self.assertEqual(snapshot(work), before)

    def test_statuses(self):
        cases = [
            ((UTF8,), 3, "FOLDER and INDIR are needed"),
            (("--format", "mo", UTF8, self.dir), 3, "unknown format mo"),
            ((UTF8, self.dir), 2, "no PO files"),
        ]
        for args, status, says in cases:
            got, out, err = run("import", *args)
            self.assertEqual(got, status, args)
            self.assertIn(says, err, args)



class Pseudo(Temp):
    def test_the_language_holds_accented_longer_bracketed_source_texts(self):
        for folder, bom in [(UTF8, b"\xef\xbb\xbf"), (UTF16, b"\xff\xfe")]:
            with self.subTest(folder=folder):
                before = snapshot(folder)
                out = tempfile.mkdtemp(dir=self.dir)
                status, _, err = run("pseudo", "--language", "fra", folder, out)
                self.assertEqual(status, 0, err)
                self.assertEqual(snapshot(folder), before)
                after = snapshot(out)
                self.assertEqual(sorted(after), sorted(before))
                self.assertEqual({k: v for k, v in after.items() if k != "QXResFra.ini"},
                                 {k: v for k, v in before.items() if k != "QXResFra.ini"})
                self.assertTrue(after["QXResFra.ini"].startswith(bom))
                # The French texts as the loader reads them, through an export.
                po_dir = tempfile.mkdtemp(dir=self.dir)
                status, _, err = run("export", "--source", "eng", out, po_dir)
                self.assertEqual(status, 0, err)
                units = po_units(os.path.join(po_dir, "fr.po"))
                self.assertEqual(len(units), 6)
                for key, (source, target, *_rest) in units.items():
                    self.assertRegex(target, r"(?s)^\[.*~+\]$", key)
                    plain = unicodedata.normalize("NFD", target[1:-1].rstrip("~"))
                    self.assertEqual("".join(c for c in plain if not unicodedata.combining(c)),
                                     source, key)
                    self.assertGreaterEqual(len(target) - 2, 1.35 * len(source.replace("\n", "")), key)
                    self.assertNotEqual(target[1:-1].rstrip("~"), source, key)
                self.assertIn("%s.\n", units["MSG_OPEN"][1])
                # The translate-toolkit's checks: formats and escapes as in
                # the source, brackets added to every text.
                fr = os.path.join(po_dir, "fr.po")
                for test, flagged in [("printf", 0), ("escapes", 0), ("brackets", 6)]:
                    found = os.path.join(po_dir, test + ".po")
                    tool("pofilter", "--progress=none", "-t", test, fr, found)
                    caught = po_units(found) if os.path.exists(found) else {}
                    self.assertEqual(len(caught), flagged, test)

    def test_statuses(self):
        cases = [
            ((UTF8, self.dir), 3, "--language LANGUAGE is needed"),
            (("--language", "eng", UTF8, self.dir), 3, "name the same language"),
            (("--language", "xx", UTF8, self.dir), 3, 'unknown language "xx"'),
            (("--language", "fra", "--source", "jpn", UTF8, self.dir), 2, "QXResJpn.ini: no such file"),
        ]
        for args, status, says in cases:
            got, out, err = run("pseudo", *args)
            self.assertEqual(got, status, args)
            self.assertIn(says, err, args)


if __name__ == "__main__":
    unittest.main(verbosity=2)
