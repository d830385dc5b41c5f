"""The subcommands that write translators' files, tried as a hostile reviewer
would: failing writes, planted links, shared and private files, files without
a section or a last line end, translations of a source that moved on, junk
keys, huge and hostile inputs, and every way of naming a language.

Environment as command_test.py's, and QXRES_VERSION (the project's version).
"""
import os
import re
import resource
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from command_test import (EMULATOR, TOOL, UTF8, UTF16, po_units, read, row, run,  # noqa: E402
                          snapshot, tool, write)
from translate.storage import po as ttk_po  # noqa: E402

POSIX = not EMULATOR
ROOT = hasattr(os, "geteuid") and os.geteuid() == 0
HEADER = ('msgid ""\nmsgstr ""\n"Language: %s\\n"\n'
          '"Content-Type: text/plain; charset=UTF-8\\n"\n\n')
BOM = b"\xef\xbb\xbf"


def po(lang, *entries, header=None):
    """A PO file's bytes: (key, source, translation) entries."""
    text = (header if header is not None else HEADER % lang)
    for key, source, target in entries:
        text += 'msgctxt "%s"\nmsgid "%s"\nmsgstr "%s"\n\n' % (key, source, target)
    return text.encode("utf-8")


def getresource(folder, lang, key):
    status, out, err = run("get", folder, lang, key)
    assert status == 0, err
    return row(out, "GetResource"), row(out, "GetResourceEX(1, %d)" % {"eng": 3, "fra": 7, "deu": 5, "jpn": 2}[lang])


class Work(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="qxres-translators-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def folder(self, source=UTF8, name="res"):
        work = os.path.join(self.dir, name)
        shutil.copytree(source, work)
        return work

    def inputs(self, files, name="po"):
        """A folder of input files: name -> bytes."""
        path = os.path.join(self.dir, name)
        os.makedirs(path, exist_ok=True)
        for n, data in files.items():
            write(os.path.join(path, n), data)
        return path

    def staged_left(self, *folders):
        return [n for f in folders for n in os.listdir(f) if ".qxres-" in n]


class AllOrNothing(Work):
    @unittest.skipUnless(POSIX, "a file-size limit reaches the program itself only on POSIX")
    def test_a_write_over_the_file_size_limit_changes_no_file(self):
        # The French text is too big for the limit; German (and Japanese) fit.
        big = "D'accord " * 200
        for files in (["de", "fr"], ["de", "fr", "ja"]):
            with self.subTest(files=files):
                work = self.folder(name="res-%d" % len(files))
                indir = self.inputs({"de.po": po("de", ("BTN_OK", "OK", "Jawohl")),
                                     "fr.po": po("fr", ("BTN_OK", "OK", big)),
                                     "ja.po": po("ja", ("BTN_OK", "OK", "了解"))}, name="po-%d" % len(files))
                for lang in ("de", "fr", "ja"):
                    if lang not in files:
                        os.remove(os.path.join(indir, lang + ".po"))
                before = snapshot(work)
                limit = lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (1024, 1024))
                p = subprocess.run([TOOL, "import", work, indir], capture_output=True,
                                   preexec_fn=limit, timeout=60)
                err = p.stderr.decode()
                self.assertEqual(p.returncode, 2, err)
                self.assertIn("QXResFra.ini: cannot write the new text", err)
                self.assertIn("no file changed", err)
                self.assertNotIn(b"wrote", p.stdout)
                self.assertEqual(snapshot(work), before)


class Links(Work):
    def test_a_linked_language_file_stays_a_link_and_its_target_changes(self):
        work = self.folder()
        shared = os.path.join(self.dir, "shared")
        os.mkdir(shared)
        os.rename(os.path.join(work, "QXResFra.ini"), os.path.join(shared, "fr.ini"))
        os.symlink(os.path.join("..", "shared", "fr.ini"), os.path.join(work, "QXResFra.ini"))
        indir = self.inputs({"fr.po": po("fr", ("BTN_OK", "OK", "D'accord"))})
        status, out, err = run("import", work, indir)
        self.assertEqual(status, 0, err)
        link = os.path.join(work, "QXResFra.ini")
        self.assertTrue(os.path.islink(link))
        self.assertEqual(os.readlink(link), os.path.join("..", "shared", "fr.ini"))
        self.assertIn(b"BTN_OK=D'accord\r\n", read(os.path.join(shared, "fr.ini")))
        self.assertEqual(self.staged_left(work, shared), [])

    def test_a_link_between_two_languages_of_the_folder_is_refused(self):
        # French kept as a link to English until it is translated (or English
        # a link to French): writing French would change the English texts.
        # (the link, where it leads, the source text it shows)
        for link, to, source in (("QXResFra.ini", "QXResEng.ini", "OK"),
                                 ("QXResEng.ini", "QXResFra.ini", "Valider")):
            with self.subTest(link=link):
                work = self.folder(name="res-" + link)
                os.remove(os.path.join(work, link))
                os.symlink(to, os.path.join(work, link))
                indir = self.inputs({"fr.po": po("fr", ("BTN_OK", source, "D'accord"))},
                                    name="po-" + link)
                before = snapshot(work)
                status, out, err = run("import", work, indir)
                self.assertEqual(status, 2, err)
                self.assertIn("QXResFra.ini and QXResEng.ini are one file through a link: "
                              "writing fr there would change the texts of en too", err)
                self.assertIn("no file changed", err)
                self.assertEqual(snapshot(work), before)

    @unittest.skipUnless(POSIX, "the Windows build sees a POSIX link to nothing as no file")
    def test_a_dangling_link_and_a_loop_are_errors_that_change_nothing(self):
        for kind in ("dangling", "loop"):
            with self.subTest(kind=kind):
                work = self.folder(name="res-" + kind)
                fra = os.path.join(work, "QXResFra.ini")
                os.remove(fra)
                if kind == "dangling":
                    os.symlink("gone/fr.ini", fra)
                    says = "QXResFra.ini: a link to %s, which does not exist" % os.path.join(work, "gone", "fr.ini")
                else:
                    os.symlink("QXResFra.ini", fra)
                    says = "QXResFra.ini: a link that leads to itself"
                indir = self.inputs({"fr.po": po("fr", ("BTN_OK", "OK", "D'accord"))}, name="po-" + kind)
                status, out, err = run("import", work, indir)
                self.assertEqual(status, 2, err)
                self.assertIn(says, err)
                self.assertIn("no file changed", err)
                self.assertTrue(os.path.islink(fra))

    def test_a_link_planted_under_a_staged_name_is_neither_followed_nor_used(self):
        work = self.folder()
        victim = os.path.join(self.dir, "victim.txt")
        write(victim, b"not yours\n")
        # The name an earlier version staged under, and one of today's form.
        for name in ("QXResFra.ini.qxres-new", "QXResFra.ini.qxres-aaaaaaaa"):
            os.symlink(victim, os.path.join(work, name))
        indir = self.inputs({"fr.po": po("fr", ("BTN_OK", "OK", "D'accord"))})
        status, out, err = run("import", work, indir)
        self.assertEqual(status, 0, err)
        self.assertEqual(read(victim), b"not yours\n")
        fra = os.path.join(work, "QXResFra.ini")
        self.assertFalse(os.path.islink(fra))
        self.assertIn(b"BTN_OK=D'accord", read(fra))
        for name in ("QXResFra.ini.qxres-new", "QXResFra.ini.qxres-aaaaaaaa"):
            self.assertTrue(os.path.islink(os.path.join(work, name)))
            self.assertRegex(err, r"warning: .*%s: left by an earlier run that was stopped; "
                             r"neither used nor removed" % re.escape(name))


class Permissions(Work):
    @unittest.skipUnless(POSIX, "POSIX modes and owners")
    def test_mode_owner_and_group_are_kept(self):
        work = self.folder()
        fra = os.path.join(work, "QXResFra.ini")
        for mode in (0o600, 0o640, 0o604):
            with self.subTest(mode=oct(mode)):
                os.chmod(fra, mode)
                if ROOT:
                    os.chown(fra, 1234, 2345)
                indir = self.inputs({"fr.po": po("fr", ("BTN_OK", "OK", "Oui %o" % mode))},
                                    name="po-%o" % mode)
                inode = os.stat(fra).st_ino
                status, out, err = run("import", work, indir)
                self.assertEqual(status, 0, err)
                st = os.stat(fra)
                self.assertNotEqual(st.st_ino, inode)  # replaced, not rewritten
                self.assertEqual(stat.S_IMODE(st.st_mode), mode)
                if ROOT:
                    self.assertEqual((st.st_uid, st.st_gid), (1234, 2345))

    def test_a_read_only_file_is_refused_before_any_file_changes(self):
        work = self.folder()
        fra = os.path.join(work, "QXResFra.ini")
        os.chmod(fra, 0o444)
        self.addCleanup(os.chmod, fra, 0o644)
        indir = self.inputs({"fr.po": po("fr", ("BTN_OK", "OK", "D'accord")),
                             "ko.po": po("ko", ("BTN_OK", "OK", "좋아요"))})
        before = snapshot(work)
        status, out, err = run("import", work, indir)
        self.assertEqual(status, 2, err)
        self.assertRegex(err, r"QXResFra.ini: read-only .*so it is not replaced")
        self.assertIn("no file changed", err)
        self.assertEqual(snapshot(work), before)


    @unittest.skipUnless(POSIX and ROOT, "runs the program as another user")
    def test_a_file_another_user_owns_is_refused_to_a_user_who_may_not_write_it(self):
        work = self.folder()
        indir = self.inputs({"fr.po": po("fr", ("BTN_OK", "OK", "D'accord"))})
        for d in (self.dir, work, indir):
            os.chmod(d, 0o777)  # the user may even make files beside it
        before = snapshot(work)
        nobody = lambda: (os.setgid(65534), os.setuid(65534))
        p = subprocess.run([TOOL, "import", work, indir], capture_output=True, timeout=60,
                           preexec_fn=nobody)
        err = p.stderr.decode()
        self.assertEqual(p.returncode, 2, err)
        self.assertRegex(err, r"QXResFra.ini: not writable by this user, so it is not replaced")
        self.assertEqual(snapshot(work), before)


class WhereKeysGo(Work):
    # (what the file holds, its bytes after BTN_OK is added)
    CASES = [
        ("only comments, LF line ends",
         b"; no section yet\n; second comment\n",
         b"; no section yet\n; second comment\n[STRINGTABLE]\nBTN_OK=Oui\n"),
        ("only another section, CR LF",
         b"[OTHER]\r\nX=1\r\n",
         b"[OTHER]\r\nX=1\r\n[STRINGTABLE]\r\nBTN_OK=Oui\r\n"),
        ("a last line without a line end",
         b"[STRINGTABLE]\r\nLAST=keep",
         b"[STRINGTABLE]\r\nBTN_OK=Oui\r\nLAST=keep"),
        ("a later section",
         b"[STRINGTABLE]\r\nA=1\r\n\r\n[OTHER]\r\nB=2\r\n",
         b"[STRINGTABLE]\r\nA=1\r\nBTN_OK=Oui\r\n\r\n[OTHER]\r\nB=2\r\n"),
        ("a header with a second ] ",
         b"[STRINGTABLE]]\r\nA=1\r\n[STRINGTABLE]\r\nC=3\r\n",
         b"[STRINGTABLE]]\r\nA=1\r\n[STRINGTABLE]\r\nC=3\r\nBTN_OK=Oui\r\n"),
    ]

    def test_new_keys_change_no_other_key_through_either_reader(self):
        for i, (what, bytes_before, bytes_after) in enumerate(self.CASES):
            with self.subTest(what=what):
                work = self.folder(name="res-%d" % i)
                fra = os.path.join(work, "QXResFra.ini")
                write(fra, BOM + bytes_before)
                others = re.findall(rb"^(\w+)=", bytes_before, re.M)
                seen = {k: getresource(work, "fra", k.decode()) for k in others}
                indir = self.inputs({"fr.po": po("fr", ("BTN_OK", "OK", "Oui"))}, name="po-%d" % i)
                status, out, err = run("import", work, indir)
                self.assertEqual(status, 0, err)
                self.assertEqual(read(fra), BOM + bytes_after)
                for k, v in seen.items():
                    self.assertEqual(getresource(work, "fra", k.decode()), v, k)
                self.assertEqual(getresource(work, "fra", "BTN_OK"),
                                 ('0 (QXRES_OK)  "Oui\\n"', '0 (QXRES_OK)  "Oui"'))

    def test_an_empty_file_is_written_as_a_new_one(self):
        # No byte, so no encoding of its own: not UTF-16LE without a mark,
        # which GetResourceEX cannot read.
        work = self.folder()
        fra = os.path.join(work, "QXResFra.ini")
        write(fra, b"")
        indir = self.inputs({"fr.po": po("fr", ("BTN_OK", "OK", "Oui"))})
        status, out, err = run("import", work, indir)
        self.assertEqual(status, 0, err)
        self.assertEqual(read(fra), BOM + b"[STRINGTABLE]\r\nBTN_OK=Oui\r\n")
        self.assertEqual(getresource(work, "fra", "BTN_OK"),
                         ('0 (QXRES_OK)  "Oui\\n"', '0 (QXRES_OK)  "Oui"'))


class Source(Work):
    def export(self, work, fmt="po", *more):
        out = os.path.join(self.dir, "export-%d" % len(os.listdir(self.dir)))
        more = more or ("--source", "eng")
        status, _, err = run("export", "--format", fmt, *more, work, out)
        self.assertEqual(status, 0, err)
        return out

    def set_eng(self, work, old, new):
        eng = os.path.join(work, "QXResEng.ini")
        write(eng, read(eng).replace(old.encode(), new.encode()))

    def translate(self, path, targets):
        store = ttk_po.pofile.parsefile(path)
        for u in store.units:
            if u.getcontext() in targets:
                u.target = targets[u.getcontext()]
        store.savefile(path)

    def test_an_entry_whose_source_changed_is_skipped_and_strict_stops(self):
        work = self.folder()
        out = self.export(work)
        self.translate(os.path.join(out, "fr.po"), {"BTN_OK": "D'accord", "COUNTRY": "Le Congo"})
        self.set_eng(work, "BTN_OK=OK", "BTN_OK=Okay")
        before = snapshot(work)
        status, stdout, err = run("import", "--strict", work, out)
        self.assertEqual(status, 1, err)
        self.assertRegex(err, r'fr.po:\d+: "BTN_OK": source changed since export: the entry '
                              r'translates "OK", QXResEng.ini now holds "Okay"; not written')
        self.assertIn("--strict: 2 findings, no file changed", err)  # Korean translates it too
        self.assertEqual(snapshot(work), before)
        status, stdout, err = run("import", work, out)
        self.assertEqual(status, 0, err)
        self.assertIn("1 source changed since export", stdout)
        fra = read(os.path.join(work, "QXResFra.ini"))
        self.assertIn(b"BTN_OK=Valider\r\n", fra)
        self.assertIn(b"COUNTRY=Le Congo\r\n", fra)

    def test_msgmerge_previous_carries_the_old_translation_as_fuzzy(self):
        work = self.folder()
        old = self.export(work)
        self.translate(os.path.join(old, "fr.po"), {"BTN_OK": "D'accord"})
        self.set_eng(work, "BTN_OK=OK", "BTN_OK=OK!")
        new = self.export(work)
        merged = os.path.join(self.dir, "merged")
        os.mkdir(merged)
        tool("msgmerge", "--quiet", "--previous", "-o", os.path.join(merged, "fr.po"),
             os.path.join(old, "fr.po"), os.path.join(new, "qxres.pot"))
        unit = [u for u in ttk_po.pofile.parsefile(os.path.join(merged, "fr.po")).units
                if u.getcontext() == "BTN_OK"][0]
        self.assertTrue(unit.isfuzzy())
        self.assertEqual((unit.source, unit.target), ("OK!", "D'accord"))
        before = snapshot(work)
        status, out, err = run("import", work, merged)
        self.assertEqual(status, 0, err)
        self.assertIn("1 fuzzy", out)
        self.assertEqual(snapshot(work), before)
        # Reviewed: the translation now reaches the file.
        store = ttk_po.pofile.parsefile(os.path.join(merged, "fr.po"))
        for u in store.units:
            if u.getcontext() == "BTN_OK":
                u.markfuzzy(False)
        store.savefile(os.path.join(merged, "fr.po"))
        status, out, err = run("import", work, merged)
        self.assertEqual(status, 0, err)
        self.assertIn(b"BTN_OK=D'accord\r\n", read(os.path.join(work, "QXResFra.ini")))

    def test_the_source_language_the_export_recorded_is_used(self):
        # Exported from French: the entries translate the French texts.
        for fmt, name in (("po", "ko.po"), ("xliff", "ko.xlf")):
            with self.subTest(fmt=fmt):
                work = self.folder(name="res-" + fmt)
                out = self.export(work, fmt, "--source", "fra")
                path = os.path.join(out, name)
                text = read(path).decode()
                if fmt == "po":
                    self.assertIn('"X-Source-Language: fr\\n"', text)
                    text = text.replace('msgstr "확인"', 'msgstr "네"')
                else:
                    self.assertIn('source-language="fr"', text)
                    text = text.replace(">확인<", ">네<")
                write(path, text.encode())
                status, stdout, err = run("import", "--format", fmt, work, out)
                self.assertEqual(status, 0, err)
                self.assertNotIn("source changed", stdout + err)
                self.assertIn("네".encode(), read(os.path.join(work, "QXResKor.ini")))
        # A file that records nothing is held against --source, else English.
        work = self.folder(name="res-given")
        indir = self.inputs({"ko.po": po("ko", ("BTN_OK", "Valider", "네"))}, name="given")
        status, stdout, err = run("import", work, indir)
        self.assertIn("1 source changed since export", stdout)
        status, stdout, err = run("import", "--source", "fr", work, indir)
        self.assertEqual(status, 0, err)
        self.assertIn("1 value changed", stdout)

    def test_an_untranslated_entry_of_an_odd_source_key_is_no_error(self):
        # The loader makes a key holding a tab of "A\tB"; check warns of it.
        work = self.folder()
        eng = os.path.join(work, "QXResEng.ini")
        write(eng, read(eng) + b"A\\tB=odd\r\n")
        out = self.export(work)
        self.translate(os.path.join(out, "fr.po"), {"BTN_OK": "D'accord"})
        status, stdout, err = run("import", work, out)
        self.assertEqual(status, 0, err)
        self.assertIn(b"BTN_OK=D'accord\r\n", read(os.path.join(work, "QXResFra.ini")))
        self.translate(os.path.join(out, "fr.po"), {"A\tB": "bizarre"})
        status, stdout, err = run("import", work, out)
        self.assertEqual(status, 2, err)
        self.assertIn('"A\\tB" cannot be a key', err)

    def test_keys_the_source_lacks_are_skipped_unless_asked_for(self):
        work = self.folder()
        indir = self.inputs({"fr.po": po("fr", ("BTN_Ok", "OK", "Oui"), ("NEW_KEY", "New", "Nouveau"),
                                         ("COUNTRY", "Congo", "Le Congo"))})
        before = snapshot(work)
        status, out, err = run("import", "--dry-run", work, indir)
        self.assertEqual(status, 0, err)
        self.assertRegex(err, r'"BTN_Ok" is not a key of QXResEng.ini \(it has "BTN_OK"\): '
                              r'not added \(--add-keys adds it\)')
        self.assertRegex(err, r'"NEW_KEY" is not a key of QXResEng.ini: not added')
        self.assertIn("2 not in the source", out)
        self.assertEqual(snapshot(work), before)
        # Added on purpose; but a second spelling of a key the file has
        # would hide behind it for GetResourceEX.
        status, out, err = run("import", "--add-keys", work, indir)
        self.assertEqual(status, 2, err)
        self.assertIn('"BTN_Ok" differs only by letter case from a key the file has', err)
        self.assertEqual(snapshot(work), before)
        write(os.path.join(indir, "fr.po"), po("fr", ("NEW_KEY", "New", "Nouveau"),
                                               ("COUNTRY", "Congo", "Le Congo")))
        status, out, err = run("import", "--add-keys", work, indir)
        self.assertEqual(status, 0, err)
        self.assertIn(b"NEW_KEY=Nouveau\r\n", read(os.path.join(work, "QXResFra.ini")))

    def test_a_key_translated_twice_in_one_file_is_an_error(self):
        # Which one is meant cannot be told, even when one of them is the
        # file's value already.
        work = self.folder()
        before = snapshot(work)
        for i, texts in enumerate([("D'accord", "Oui"), ("Valider", "Oui"), ("Oui", "Valider")]):
            with self.subTest(texts=texts):
                indir = self.inputs({"fr.po": po("fr", *[("BTN_OK", "OK", t) for t in texts])},
                                    name="twice-%d" % i)
                status, out, err = run("import", work, indir)
                self.assertEqual(status, 2, err)
                self.assertRegex(err, r'fr.po:\d+: the key "BTN_OK" is given twice')
                self.assertIn("no file changed", err)
                self.assertEqual(snapshot(work), before)

    def test_what_po2xliff_writes_is_refused_whole(self):
        # po2xliff drops the msgctxt: its units have numbers for ids.
        work = self.folder()
        out = self.export(work)
        self.translate(os.path.join(out, "fr.po"), {"BTN_OK": "D'accord"})
        xlf = os.path.join(self.dir, "xlf")
        os.mkdir(xlf)
        tool("po2xliff", "--progress=none", os.path.join(out, "fr.po"), os.path.join(xlf, "fr.xlf"))
        before = snapshot(work)
        status, _, err = run("import", "--format", "xliff", "--add-keys", work, xlf)
        self.assertEqual(status, 2, err)
        self.assertRegex(err, r"fr.xlf: none of its 6 units names a key of QXResEng.ini")
        self.assertIn("no file changed", err)
        self.assertEqual(snapshot(work), before)

    def test_every_entry_that_changes_nothing_is_counted(self):
        work = self.folder()
        text = (HEADER % "fr" +
                'msgctxt "BTN_OK"\nmsgid "OK"\nmsgstr "Oui"\n\n'
                'msgctxt "MAIN_TITLE"\nmsgid "Main"\nmsgstr "Principal"\n\n'
                'msgctxt "MSG_OPEN"\nmsgid "Cannot open %s.\\nTry again?"\nmsgstr ""\n\n'
                '#, fuzzy\nmsgctxt "COUNTRY"\nmsgid "Congo"\nmsgstr "Kongo"\n\n'
                '#~ msgctxt "GONE"\n#~ msgid "Gone"\n#~ msgstr "Parti"\n')
        indir = self.inputs({"fr.po": text.encode()})
        status, out, err = run("import", "--verbose", work, indir)
        self.assertEqual(status, 0, err)
        self.assertIn("QXResFra.ini from fr.po: 1 value changed, 0 keys added, 1 unchanged; "
                      "3 skipped (1 untranslated, 1 fuzzy, 1 obsolete)", out)
        for key, what in [("MSG_OPEN", "untranslated"), ("COUNTRY", "fuzzy"), ("GONE", "obsolete")]:
            self.assertRegex(out, r'fr.po:\d+: "%s": %s' % (key, what))
        # XLIFF: the states that are not final.
        units = "".join('<trans-unit id="%s"%s><source>%s</source><target%s>%s</target></trans-unit>' % u for u in [
            ("BTN_OK", "", "OK", ' state="new"', "Oui"),
            ("COUNTRY", "", "Congo", ' state="needs-review-translation"', "Kongo"),
            ("MAIN_TITLE", ' approved="no"', "Main", "", "Principale"),
            ("PATH_HINT", "", "Files go to C:\\Data", ' state="final"', "Dans C:\\Data")])
        xlf = self.inputs({"fr.xlf": ('<?xml version="1.0" encoding="UTF-8"?>\n<xliff version="1.2" '
                                      'xmlns="urn:oasis:names:tc:xliff:document:1.2"><file original="x" '
                                      'source-language="en" target-language="fr" datatype="plaintext">'
                                      '<body>%s</body></file></xliff>\n' % units).encode()}, name="xlf")
        status, out, err = run("import", "--format", "xliff", "--verbose", work, xlf)
        self.assertEqual(status, 0, err)
        self.assertIn("1 value changed, 0 keys added; 3 skipped (3 not final)", out)
        self.assertRegex(out, r'"COUNTRY": not final \(state="needs-review-translation"\)')
        self.assertRegex(out, r'"MAIN_TITLE": not final \(approved="no"\)')

    def test_a_dry_run_shows_what_a_real_run_does_and_writes_nothing(self):
        work = self.folder()
        indir = self.inputs({"fr.po": po("fr", ("BTN_OK", "OK", "D'accord"),
                                         ("MSG_OPEN", "Cannot open %s.\\nTry again?", "Impossible"))})
        before = snapshot(work)
        status, dry, err = run("import", "--dry-run", work, indir)
        self.assertEqual(status, 0, err)
        self.assertEqual(snapshot(work), before)
        self.assertIn('  BTN_OK: "Valider" -> "D\'accord"\n', dry)
        self.assertIn('  MSG_OPEN: (new) -> "Impossible"\n', dry)
        self.assertTrue(dry.endswith("dry run, no file changed\n"))
        status, real, err = run("import", work, indir)
        self.assertEqual(status, 0, err)
        self.assertEqual(dry.splitlines()[:-1], real.splitlines()[:-1])
        self.assertRegex(real.splitlines()[-1], r"wrote .*QXResFra.ini$")

    def test_changing_most_of_a_file_warns_and_strict_stops(self):
        # A German translation labelled French: every French value changes.
        work = self.folder()
        eng = {"PRODUCT_NAME": "QX Suite", "MAIN_TITLE": "Main", "BTN_OK": "OK", "COUNTRY": "Congo"}
        german = {"PRODUCT_NAME": "QX Paket", "MAIN_TITLE": "Haupt", "BTN_OK": "Jawohl", "COUNTRY": "Kongo"}
        indir = self.inputs({"fr.po": po("fr", *[(k, eng[k], german[k]) for k in eng])})
        status, out, err = run("import", "--dry-run", work, indir)
        self.assertEqual(status, 0, err)
        self.assertIn("fr.po (fr, French) would change 4 of the 5 values of QXResFra.ini", err)
        before = snapshot(work)
        status, out, err = run("import", "--strict", work, indir)
        self.assertEqual(status, 1, err)
        self.assertEqual(snapshot(work), before)

    def test_the_source_file_must_be_there_and_a_missing_target_is_created(self):
        work = self.folder()
        indir = self.inputs({"ja.po": po("ja", ("BTN_OK", "OK", "了解"))})
        os.rename(os.path.join(work, "QXResEng.ini"), os.path.join(self.dir, "eng.ini"))
        before = snapshot(work)
        status, out, err = run("import", work, indir)
        self.assertEqual(status, 2, err)
        self.assertRegex(err, r"QXResEng.ini: no such file: the source file \(en\) is needed")
        self.assertEqual(snapshot(work), before)
        os.rename(os.path.join(self.dir, "eng.ini"), os.path.join(work, "QXResEng.ini"))
        status, out, err = run("import", work, indir)
        self.assertEqual(status, 0, err)
        self.assertIn("QXResJpn.ini from ja.po: created, 0 values changed, 1 key added", out)
        self.assertRegex(out, r"created .*QXResJpn.ini\n")


class HostileInput(Work):
    def xliff(self, body):
        return ('<?xml version="1.0" encoding="UTF-8"?>\n<xliff version="1.2" '
                'xmlns="urn:oasis:names:tc:xliff:document:1.2"><file original="x" '
                'source-language="en" target-language="fr" datatype="plaintext"><body>\n'
                + body + '\n</body></file></xliff>\n').encode()

    UNIT = '<trans-unit id="BTN_OK"><source>OK</source><target>%s</target></trans-unit>'
    # (target, what the error says)
    REFERENCES = [
        ("&#9999999999;", "a character reference to a character XML cannot hold (&#9999999999;)"),
        ("&#x110000;", "(&#x110000;)"),
        ("&#xD800;", "(&#xD800;)"),
        ("&#0;", "(&#0;)"),
        ("&#x00000041", 'a "&" that starts no reference'),
    ]

    def test_bad_references_and_deep_nesting_are_refused_with_their_line(self):
        work = self.folder()
        before = snapshot(work)
        cases = [(self.xliff(self.UNIT % t), says) for t, says in self.REFERENCES]
        cases.append((self.xliff("<g>" * 200000 + "</g>" * 200000),
                      "fr.xlf:3: elements nested more than 64 deep"))
        for data, says in cases:
            with self.subTest(says=says):
                indir = self.inputs({"fr.xlf": data}, name="x%d" % len(os.listdir(self.dir)))
                status, _, err = run("import", "--format", "xliff", work, indir)
                self.assertEqual(status, 2, err)
                self.assertIn(says, err)
                self.assertEqual(snapshot(work), before)

    def test_a_large_export_imports_in_linear_time(self):
        # 30,000 keys: counting lines from the start per element took minutes.
        work = self.folder()
        eng = os.path.join(work, "QXResEng.ini")
        write(eng, read(eng) + "".join("KEY_%05d=Text number %d\r\n" % (i, i) for i in range(30000)).encode())
        out = os.path.join(self.dir, "xlf")
        status, _, err = run("export", "--format", "xliff", "--source", "eng", work, out)
        self.assertEqual(status, 0, err)
        start = time.monotonic()
        status, stdout, err = run("import", "--format", "xliff", work, out)
        self.assertEqual(status, 0, err)
        self.assertLess(time.monotonic() - start, 20)


    def test_an_xliff_file_without_target_language_takes_its_name(self):
        work = self.folder()
        body = ('<?xml version="1.0" encoding="UTF-8"?>\n<xliff version="1.2" '
                'xmlns="urn:oasis:names:tc:xliff:document:1.2"><file original="x" '
                'source-language="en" datatype="plaintext"><body><trans-unit id="BTN_OK">'
                '<source>OK</source><target>%s</target></trans-unit></body></file></xliff>\n')
        indir = self.inputs({"de.xlf": (body % "Jawohl").encode(), "zh_CN.xlf": (body % "好").encode(),
                             "zh-TW.xliff": (body % "好的").encode()}, name="named")
        status, out, err = run("import", "--format", "xliff", work, indir)
        self.assertEqual(status, 0, err)
        for name, text in [("QXResDeu.ini", "Jawohl"), ("QXResChn.ini", "好"), ("QXResCht.ini", "好的")]:
            self.assertIn(("BTN_OK=%s\r\n" % text).encode(), read(os.path.join(work, name)), name)


class Names(Work):
    # (the name, the file it selects, whether it is announced on stderr)
    LANGUAGES = [
        ("7", "QXResFra.ini", False), ("fra", "QXResFra.ini", False), ("FR", "QXResFra.ini", False),
        ("fr_FR", "QXResFra.ini", True), ("fr-FR", "QXResFra.ini", True), ("de_DE", "QXResDeu.ini", True),
        ("ja_JP", "QXResJpn.ini", True), ("ko_KR", "QXResKor.ini", True), ("ru_RU", "QXResRus.ini", True),
        ("cs_CZ", "QXResCze.ini", True), ("en_US", "QXResEng.ini", True), ("en_GB", "QXResEng.ini", True),
        ("zh_CN", "QXResChn.ini", False), ("zh-CN", "QXResChn.ini", False), ("zh-Hans", "QXResChn.ini", False),
        ("zh_SG", "QXResChn.ini", True), ("zh_TW", "QXResCht.ini", False), ("zh-Hant", "QXResCht.ini", False),
        ("zh_HK", "QXResCht.ini", True), ("0", "QXResKor.ini", False),
    ]

    def test_every_subcommand_takes_every_name_of_a_language(self):
        for name, file, announced in self.LANGUAGES:
            with self.subTest(name=name):
                status, out, err = run("get", UTF8, name, "BTN_OK")
                self.assertIn(file, row(out, "language"))
                if announced:
                    self.assertRegex(err, r'"%s" taken as \w+ \(.*, %s\)' % (name, file))
                else:
                    self.assertNotIn("taken as", err)
        for args in [("get", UTF8, "zh", "BTN_OK"), ("pseudo", "--language", "zh", UTF8, self.dir)]:
            status, _, err = run(*args)
            self.assertEqual(status, 3, err)
            self.assertIn('ambiguous language "zh"', err)
        out = os.path.join(self.dir, "pseudo")
        status, _, err = run("pseudo", "--language", "fr", UTF8, out)
        self.assertEqual(status, 0, err)
        work = self.folder()
        indir = self.inputs({"x.po": po("fr_FR", ("BTN_OK", "OK", "D'accord"))})
        status, out, err = run("import", "--source", "en_GB", work, indir)
        self.assertEqual(status, 0, err)
        self.assertIn('"fr_FR" taken as fr (French, QXResFra.ini)', err)
        self.assertIn('"en_GB" taken as en (English, QXResEng.ini)', err)

    def test_pseudo_never_writes_into_its_own_folder(self):
        work = self.folder()
        before = snapshot(work)
        for outdir in (work, os.path.join(work, "."), os.path.join(self.dir, ".", "res")):
            status, _, err = run("pseudo", "--language", "fra", work, outdir)
            self.assertEqual(status, 2, err)
            self.assertIn("the pseudo-translation would overwrite its files", err)
        if POSIX:
            out = os.path.join(self.dir, "out")
            os.mkdir(out)
            os.symlink(os.path.join(work, "QXResFra.ini"), os.path.join(out, "QXResFra.ini"))
            status, _, err = run("pseudo", "--language", "fra", work, out)
            self.assertEqual(status, 2, err)
            self.assertIn("would overwrite the folder's own files", err)
        self.assertEqual(snapshot(work), before)

    def test_messages_name_the_real_problem(self):
        missing = os.path.join(self.dir, "nowhere")
        work = self.folder()
        eight_bit = self.folder(name="no-mark")
        write(os.path.join(eight_bit, "QXResFra.ini"), b"[STRINGTABLE]\r\nBTN_OK=Valider\r\n")
        deep = os.path.join(self.dir, "d" * (255 - len(self.dir)))
        os.mkdir(deep)
        cases = [
            (("import", missing, work), 2, "no such folder: " + missing),
            (("export", work, missing), 0, "qxres export: 6 keys from QXResEng.ini"),
            (("check", work, "extra"), 3, "too many arguments: %s is a folder" % work),
            (("import", work, work, "extra"), 3, "too many arguments"),
            (("import", work, os.path.join(work, "QXResEng.ini")), 2, "QXResEng.ini: a file, not a folder"),
            (("help", "import", "extra"), 3, "qxres help: too many arguments: one SUBCOMMAND only"),
            (("get", work, "jpn", "BTN_OK"), 2, "QXResJpn.ini: the library cannot load the file: no such file"),
            (("get", eight_bit, "fra", "BTN_OK"), 0, "QXResFra.ini: 8-bit text without EF BB BF"),
            (("get", deep, "fra", "BTN_OK"), 2, "its path is longer than 259 characters"),
        ]
        if POSIX:
            loop = os.path.join(self.dir, "QXResFra.ini")
            os.symlink("QXResFra.ini", loop)
            cases.append((("check", loop), 2, "cannot-open  a link that leads to itself"))
        for args, status, says in cases:
            with self.subTest(args=args[:2]):
                got, out, err = run(*args)
                self.assertEqual(got, status, err)
                self.assertIn(says, out + err)

    @unittest.skipUnless(POSIX, "a name in bytes that are not UTF-8")
    def test_a_folder_named_in_latin1_is_used_as_given(self):
        work = os.fsencode(os.path.join(self.dir, "latin")) + b"-r\xe9s"
        shutil.copytree(UTF8, os.fsdecode(work))
        # The same report as for the folder's plain-named twin: every file read.
        p = subprocess.run([TOOL, "check", work], capture_output=True, timeout=60)
        twin = subprocess.run([TOOL, "check", UTF8], capture_output=True, timeout=60)
        self.assertEqual(p.returncode, twin.returncode, p.stderr)
        self.assertIn("-r\ufffds".encode(), p.stdout)
        shown = os.fsencode(os.path.join(self.dir, "latin")) + "-r\ufffds".encode()
        self.assertEqual(p.stdout.replace(shown, os.fsencode(UTF8)), twin.stdout)
        indir = self.inputs({"fr.po": po("fr", ("BTN_OK", "OK", "D'accord"))})
        p = subprocess.run([TOOL, "import", work, indir], capture_output=True, timeout=60)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertIn(b"BTN_OK=D'accord", read(os.path.join(work, b"QXResFra.ini")))

    def test_the_version(self):
        for args in (("--version",), ("version",)):
            status, out, err = run(*args)
            self.assertEqual((status, out), (0, "qxres %s\n" % os.environ["QXRES_VERSION"]))


if __name__ == "__main__":
    unittest.main(verbosity=2)
