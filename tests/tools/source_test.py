"""qxres check against the source language, held to the translators' own
tools: the fixture folder tests/fixtures/check/source exported to PO and run
through gettext's `msgfmt --check-format` and the translate-toolkit's
`pofilter`; every key they flag, qxres check reports for the same reason, and
what one finds that the other does not is listed here with why. Then real
translations: the demo's nine files and a folder made at test time from
Debian's iso-codes (country, currency and script names in all nine
languages), on which the comparison reports no error and no warning.

Environment: QXRES_TOOL, QXRES_EMULATOR, QXRES_FIXTURES, QXRES_EXAMPLES.
"""
import collections
import gettext
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import command_test  # noqa: E402
from translate.storage import po as ttk_po  # noqa: E402

FOLDER = os.path.join(os.environ["QXRES_FIXTURES"], "check", "source")
EXAMPLES = os.environ["QXRES_EXAMPLES"]
ISO_CODES = "/usr/share/iso-codes/json"
LOCALE = "/usr/share/locale"

SOURCE_KINDS = {"placeholders-differ", "accelerator-differs", "line-breaks-differ", "ends-differ",
                "untranslated-copy", "inconsistent-translation", "much-longer"}
# The fixture's translations: gettext code -> the check's language.
TRANSLATIONS = {"fr": "FRA", "de": "DEU", "ja": "JPN", "zh_TW": "CHT"}
# What each tool's finding is in qxres check's kinds ("missing": the key is
# one the language lacks, which export writes as an empty translation).
SAME_REASON = {
    "msgfmt": {"placeholders-differ"},
    "printf": {"placeholders-differ"},
    "accelerators": {"accelerator-differs"},
    "endpunc": {"ends-differ"},
    "newlines": {"line-breaks-differ", "ends-differ"},
    "untranslated": {"untranslated-copy", "missing"},
    "long": {"much-longer"},
}
POFILTER_TESTS = ["printf", "accelerators", "endpunc", "newlines", "untranslated", "long"]

# (language, key, test): what pofilter flags and qxres check does not, and why
# that is right for these files.
THEIRS_ONLY = {
    ("FRA", "FMT_INSERT_SWAPPED", "printf"):
        "FormatMessage's %1 %2 are numbered: a translation may put them in any order",
    ("JPN", "FMT_INSERT_SWAPPED", "printf"):
        "FormatMessage's %1 %2 are numbered: a translation may put them in any order",
    ("FRA", "END_ELLIPSIS", "endpunc"): "U+2026 is the ellipsis \"...\" in one character",
    ("JPN", "END_ELLIPSIS", "endpunc"): "U+2026 is the ellipsis \"...\" in one character",
    ("CHT", "END_ELLIPSIS", "endpunc"): "U+2026 is the ellipsis \"...\" in one character",
    ("JPN", "END_COLON", "endpunc"): "the full-width colon U+FF1A is the colon Japanese writes",
    ("JPN", "END_TRAILING", "endpunc"): "the full-width colon U+FF1A is the colon Japanese writes",
    ("JPN", "END_QUESTION", "endpunc"): "the full-width U+FF1F is the question mark Japanese writes",
    ("JPN", "FMT_BRACE_MISSING", "endpunc"):
        "the full-width U+FF1F is the question mark Japanese writes",
}
# (language, key, kind): what qxres check finds and neither tool does, and why.
OURS_ONLY = {
    ("FRA", "FMT_BRACE_MISSING", "placeholders-differ"):
        "{0} indices are no printf conversions: pofilter's printf test and msgfmt's c-format "
        "do not read them",
    ("DEU", "END_LEADING", "ends-differ"): "endpunc looks at the end only, after trimming blanks",
    ("DEU", "END_TRAILING", "ends-differ"): "endpunc trims the trailing blanks it compares",
    ("FRA", "COPY_SAME", "untranslated-copy"):
        "pofilter's untranslated test flags empty translations only (a copy is its "
        "'unchanged' test, not asked for)",
    ("FRA", "SAME_TEXT_C", "inconsistent-translation"):
        "pofilter and msgfmt look at one entry at a time",
    ("JPN", "LONG_WIDE", "much-longer"):
        "pofilter's long test flags only ten times the length (or one character made several); "
        "qxres counts columns, a wide character as two, against 2.0 times",
}


def run(*args):
    """(exit status, stdout, stderr) of the program, as command_test.py runs
    it, with a longer limit."""
    return command_test.run(*args, timeout=300)


def check_json(folder, *options):
    status, out, err = run("check", "--json", "--missing", "--quiet", *options, folder)
    if status not in (0, 1, 2):
        raise AssertionError("qxres check %s: exit %d\n%s" % (folder, status, err))
    return json.loads(out)


def entry_at(lines, number):
    """The msgctxt of the PO entry that line `number` (1-based) belongs to."""
    for line in reversed(lines[:number]):
        m = re.match(r'^msgctxt "(.*)"$', line)
        if m:
            return m.group(1)
    raise AssertionError("no msgctxt before line %d" % number)


def tools_flags(po_dir):
    """{(language, key, test)} that msgfmt --check-format and pofilter flag."""
    flags = set()
    for code, language in TRANSLATIONS.items():
        path = os.path.join(po_dir, code + ".po")
        lines = open(path, encoding="utf-8").read().split("\n")
        p = subprocess.run(["msgfmt", "--check-format", "-o", os.devnull, path],
                           capture_output=True, text=True, timeout=120)
        for m in re.finditer(r"^%s:(\d+): " % re.escape(path), p.stderr, re.M):
            flags.add((language, entry_at(lines, int(m.group(1))), "msgfmt"))
        out = os.path.join(os.path.dirname(po_dir), code + ".pofilter.po")
        tests = [a for t in POFILTER_TESTS for a in ("-t", t)]
        # --kde: "&" marks accelerators, as in Windows menus.
        subprocess.run(["pofilter", "--kde", "--language=" + code, "--progress=none", *tests,
                        path, out], check=True, capture_output=True, timeout=120)
        for unit in ttk_po.pofile.parsefile(out).units:
            if unit.isheader():
                continue
            for note in unit.getnotes("translator").splitlines():
                m = re.match(r"^\(pofilter\) ([a-z]+):", note)
                if m:
                    flags.add((language, unit.getcontext(), m.group(1)))
    return flags


class Anchors(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="qxres-source-")
        cls.po = os.path.join(cls.dir, "po")
        status, out, err = run("export", FOLDER, cls.po)
        assert status == 0, (status, out, err)
        cls.flags = tools_flags(cls.po)
        cls.report = check_json(FOLDER)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def findings(self):
        """{(language, key, kind)} of the source comparison, and each lacking
        key as (language, key, "missing")."""
        got = set()
        for p in self.report["problems"]:
            if p["kind"] in SOURCE_KINDS:
                got.add((p["language"], p["key"], p["kind"]))
        for f in self.report["files"]:
            for key in f.get("missing", []):
                got.add((f["language"], key, "missing"))
        return got

    def test_the_tools_flag_something_of_every_kind(self):
        tests = {t for _, _, t in self.flags}
        self.assertEqual(tests, set(SAME_REASON), sorted(self.flags))

    def test_check_reports_every_key_the_tools_flag_for_the_same_reason(self):
        got = self.findings()
        unexplained = []
        for language, key, test in sorted(self.flags):
            if (language, key, test) in THEIRS_ONLY:
                continue
            if not any((language, key, kind) in got for kind in SAME_REASON[test]):
                unexplained.append((language, key, test))
        self.assertEqual(unexplained, [])
        # Each difference listed is one the tools really make, and qxres
        # check does not: the list stays true.
        for language, key, test in THEIRS_ONLY:
            self.assertIn((language, key, test), self.flags)
            self.assertFalse(any((language, key, kind) in got for kind in SAME_REASON[test]),
                             (language, key, test))

    def test_what_check_finds_beyond_the_tools_is_listed_with_why(self):
        reasons = collections.defaultdict(set)
        for language, key, test in self.flags:
            reasons[(language, key)] |= SAME_REASON[test]
        ours = {(language, key, kind) for language, key, kind in self.findings()
                if kind != "missing" and kind not in reasons[(language, key)]}
        self.assertEqual(sorted(ours), sorted(OURS_ONLY))
        for finding, why in sorted(OURS_ONLY.items()):
            print("qxres check only: %s %s %s: %s" % (*finding, why))
        for finding, why in sorted(THEIRS_ONLY.items()):
            print("the tools only: %s %s %s: %s" % (*finding, why))

    def test_export_marks_printf_texts_c_format(self):
        printf = {"FMT_SAME", "FMT_MISSING", "FMT_CHANGED", "FMT_SWAPPED", "FMT_POSITIONAL",
                  "FMT_MADE_POSITIONAL", "FMT_PRECISION", "FMT_WIDE", "FMT_SIZES", "FMT_PERCENT",
                  "FMT_STRAY"}
        for name in ["qxres.pot"] + [c + ".po" for c in TRANSLATIONS]:
            with self.subTest(file=name):
                units = [u for u in ttk_po.pofile.parsefile(os.path.join(self.po, name)).units
                         if not u.isheader()]
                marked = {u.getcontext() for u in units if u.hastypecomment("c-format")}
                self.assertEqual(marked, printf)
                # gettext takes the files, the flags included, where the
                # placeholders agree (French's differ: the flagged keys above).
                if name != "fr.po":
                    subprocess.run(["msgfmt", "--check", "-o", os.devnull,
                                    os.path.join(self.po, name)], check=True, capture_output=True)
        # Import reads them back as the translations they are: no byte changes.
        copy = os.path.join(self.dir, "copy")
        shutil.copytree(FOLDER, copy)
        status, out, err = run("import", copy, self.po)
        self.assertEqual(status, 0, out + err)
        for name in sorted(os.listdir(FOLDER)):
            with open(os.path.join(FOLDER, name), "rb") as a, \
                    open(os.path.join(copy, name), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)


def iso_codes_folder(folder):
    """Nine language files of country, currency and script names: English
    from iso-codes' JSON, the others from its translations (a name a
    language has no translation for is a key that language lacks)."""
    domains = [("iso_3166-1", "3166-1", "alpha_2", "COUNTRY"),
               ("iso_4217", "4217", "alpha_3", "CURRENCY"),
               ("iso_15924", "15924", "alpha_4", "SCRIPT")]
    names = []
    for domain, table, code, prefix in domains:
        with open(os.path.join(ISO_CODES, domain + ".json"), encoding="utf-8") as f:
            for e in json.load(f)[table]:
                names.append((domain, "%s_%s" % (prefix, e[code].upper()), e["name"]))
    files = [("Kor", "ko"), ("Jpn", "ja"), ("Eng", None), ("Chn", "zh_CN"), ("Deu", "de"),
             ("Rus", "ru"), ("Fra", "fr"), ("Cze", "cs"), ("Cht", "zh_TW")]
    for suffix, code in files:
        catalogs = {d: gettext.translation(d, LOCALE, [code]) for d, _, _, _ in domains} \
            if code else {}
        lines = ["[STRINGTABLE]", "PRODUCT_NAME=ISO codes"]
        for domain, key, name in names:
            if code:
                # The catalogue itself, not gettext(): a name spelt the same in
                # both languages ("Andorra") is a translation too.
                text = catalogs[domain]._catalog.get(name)
                if text is None:
                    continue
            else:
                text = name
            lines.append("%s=%s" % (key, text))
        with open(os.path.join(folder, "QXRes%s.ini" % suffix), "wb") as f:
            f.write(b"\xef\xbb\xbf" + ("\r\n".join(lines) + "\r\n").encode("utf-8"))
    return len(names)


class RealTranslations(unittest.TestCase):
    def counts(self, report):
        c = collections.Counter()
        for p in report["problems"]:
            if p["kind"] in SOURCE_KINDS:
                c[(p["kind"], p["severity"])] += 1
        return c

    def assert_no_error_or_warning(self, name, report):
        c = self.counts(report)
        print("%s: %s" % (name, ", ".join("%s %d" % (k, n) for (k, _), n in sorted(c.items()))))
        bad = [p for p in report["problems"]
               if p["kind"] in SOURCE_KINDS and p["severity"] != "note"]
        self.assertEqual(bad, [])
        self.assertEqual(report["source"]["state"], "compared")
        self.assertEqual(report["source"]["translations"], 8)

    def test_the_demo_files(self):
        report = check_json(EXAMPLES)
        self.assert_no_error_or_warning("examples/resources", report)
        self.assertEqual(report["summary"]["exit_status"], 0)

    def test_iso_codes_names_in_nine_languages(self):
        if not os.path.isfile(os.path.join(ISO_CODES, "iso_3166-1.json")):
            self.skipTest("Debian's iso-codes is not installed (scripts/test.sh installs it)")
        folder = tempfile.mkdtemp(prefix="qxres-iso-codes-")
        self.addCleanup(shutil.rmtree, folder)
        names = iso_codes_folder(folder)
        self.assertGreater(names, 500)
        report = check_json(folder)
        self.assert_no_error_or_warning("iso-codes", report)
        # A false error would make --strict useless in CI: the folder passes.
        self.assertEqual(report["summary"]["errors"], 0)
        self.assertEqual(run("check", "--strict", "--quiet", folder)[0], 0)
        # Each language holds most names: the folder is real translations.
        for f in report["files"]:
            self.assertGreater(f["keys"], names * 3 // 4, f["file"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
