"""qxres report's pages, made by the built program (under Wine for the Windows
build) from the fixture folders and from a generated folder of 10,000 keys in
nine languages.

  report_test.py page      the pages as files: valid HTML5, nothing to fetch,
                           the check's JSON report inside, the same bytes from
                           both builds, the write time
  report_test.py browser   the pages in headless Chromium, driven by Selenium:
                           what they draw against `qxres check --json`, the
                           filters and switches, markup shown as text, no
                           network request, screenshots, time to interactive

Environment: QXRES_TOOL (the program), QXRES_EMULATOR (a runner such as
cmake/wine-run.sh, or empty), QXRES_FIXTURES (tests/fixtures), QXRES_EXAMPLES
(examples/resources), QXRES_SCREENSHOTS (where the screenshots go),
QXRES_LINUX_TOOL (the Linux build's program, compared with the Windows one's
pages when it exists), QXRES_UNTIMED (set for a sanitized build), QXRES_CHROMIUM and QXRES_CHROMEDRIVER (the browser and
its driver, else chromium and chromedriver on PATH).

Without a browser, its driver or Selenium the browser part exits with 77,
which CTest reports as skipped, and says what is missing.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_folder  # noqa: E402

TOOL = os.environ["QXRES_TOOL"]
EMULATOR = os.environ.get("QXRES_EMULATOR", "")
FIXTURES = os.environ["QXRES_FIXTURES"]
SCREENSHOTS = os.environ.get("QXRES_SCREENSHOTS", "")
LINUX_TOOL = os.environ.get("QXRES_LINUX_TOOL", "")
# A fixed date, so that a page is the same bytes whenever it is written.
EPOCH = "1767225600"  # 2026-01-01 00:00 UTC
FOLDERS = [
    ("clean", os.path.join(FIXTURES, "check", "clean")),
    ("coverage", os.path.join(FIXTURES, "check", "coverage")),
    ("cross", os.path.join(FIXTURES, "check", "cross")),
    ("utf8", os.path.join(FIXTURES, "command", "utf8")),
    ("utf16", os.path.join(FIXTURES, "command", "utf16")),
    ("examples", os.environ["QXRES_EXAMPLES"]),
    ("markup", os.path.join(FIXTURES, "report", "markup")),
]
SKIP = 77
WORK = tempfile.mkdtemp(prefix="qxres-report-")
BIG = os.path.join(WORK, "big")
make_folder.write(BIG, 10000)
FOLDERS.append(("big", BIG))


def run(*args, tool=TOOL):
    """(exit status, stdout, stderr) of the program, line ends as LF."""
    command = ([EMULATOR] if EMULATOR and tool == TOOL else []) + [tool] + list(args)
    env = dict(os.environ, SOURCE_DATE_EPOCH=EPOCH)
    # Files, not pipes: the server Wine starts keeps what it inherits open for
    # seconds after the program ends, and a pipe would be read until then.
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        p = subprocess.run(command, stdout=out, stderr=err, timeout=300, env=env)
        out.seek(0)
        err.seek(0)
        text = lambda f: f.read().decode("utf-8").replace("\r\n", "\n")
        return p.returncode, text(out), text(err)


_pages = {}


def page(name):
    """(path, bytes) of the page of a folder, written once."""
    if name not in _pages:
        folder = dict(FOLDERS)[name]
        out = os.path.join(WORK, name + ".html")
        status, _, err = run("report", folder, out)
        assert status == 0, (name, err)
        with open(out, "rb") as f:
            _pages[name] = (out, f.read())
    return _pages[name]


_checks = {}


def check(name, *options):
    """check --json's report of a folder, parsed, and its exit status."""
    key = (name,) + options
    if key not in _checks:
        status, out, err = run("check", "--json", "--quiet", *options, dict(FOLDERS)[name])
        try:
            _checks[key] = (json.loads(out), status)
        except ValueError:
            raise AssertionError("check of %s gave no JSON: exit %d, stdout %r, stderr %r"
                                 % (name, status, out[:500], err[:2000]))
    return _checks[key]


def embedded(html, element_id):
    """The text of the page's <script type="application/json"> with that id."""
    m = re.search(r'<script type="application/json" id="%s">\n(.*?)\n</script>' % element_id,
                  html, re.S)
    assert m, element_id
    return m.group(1)


def grid_data(name):
    return json.loads(embedded(page(name)[1].decode("utf-8"), "qxres-grid"))


def expected_bars(report, grid):
    """language -> (present, with problems, missing, not in the source), from
    check --json --missing and the problems of the check's report."""
    files = report["files"]
    keys = grid["keys"]
    have = [set(keys) - set(f["missing"]) if f["usable"] else set() for f in files]
    src = have[grid["source"]]
    measure = set(keys) if not src else src
    bars = {}
    for i, f in enumerate(files):
        flagged = {p["key"] for p in report["problems"]
                   if p["file"] == f["file"] and p["severity"] != "note" and p["key"] in have[i]}
        both = measure & have[i]
        bars[f["language"]] = (len(both - flagged), len(both & flagged), len(measure - have[i]),
                               len(have[i] - measure))
    return bars


class Page(unittest.TestCase):
    """The pages as files, without a browser."""

    def test_valid_html5(self):
        import html5lib
        for name, _ in FOLDERS:
            with self.subTest(folder=name):
                parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
                doc = parser.parse(page(name)[1])  # raises at the first parse error
                scripts = doc.findall(".//script")
                self.assertEqual([s.get("type") for s in scripts],
                                 ["application/json", "application/json", None])
                # Nothing names anything to fetch: no source, link, style
                # import or request of any kind.
                for e in doc.iter():
                    for attribute in ("src", "href", "srcset", "action", "data", "poster"):
                        self.assertIsNone(e.get(attribute), (e.tag, attribute))
                self.assertEqual(doc.findall(".//link"), [])
                text = page(name)[1].decode("utf-8")
                for word in ("url(", "@import", "fetch(", "XMLHttpRequest", "WebSocket",
                             "EventSource", "import(", "sendBeacon", "http:", "https:"):
                    self.assertNotIn(word, embedded_free(text), word)
                self.assertIn("default-src 'none'", text)

    def test_embeds_the_check_report(self):
        for name, folder in FOLDERS:
            with self.subTest(folder=name):
                status, out, _ = run("check", "--json", "--quiet", folder)
                inside = embedded(page(name)[1].decode("utf-8"), "qxres-check")
                self.assertEqual(json.loads(inside), json.loads(out))
                # Nothing inside can end the element or open a comment in it.
                self.assertNotIn("<", inside)
                self.assertNotIn(">", inside)

    def test_markup_cannot_leave_its_element(self):
        html = page("markup")[1].decode("utf-8")
        self.assertEqual(html.count("</script>"), 3)
        self.assertEqual(html.count("<script"), 3)
        for word in ("<img", "<b id", "<b>KEY"):
            self.assertNotIn(word, html)
        grid = grid_data("markup")
        self.assertIn("<b>KEY</b>", grid["keys"])
        self.assertIn("</script><script>window.qxresInjected=2</script><!--\n",
                      grid["values"][0])

    def test_grid_values_are_get_resources(self):
        # Each cell as `qxres get` has the library's GetResource give it.
        grid = grid_data("markup")
        cases = [("kor", "MSG_CONTROL"), ("eng", "BTN_CANCEL"), ("eng", "MAIN_TITLE"),
                 ("kor", "HELP_LONG"), ("jpn", "MAIN_TITLE"), ("eng", "BTN_OK"),
                 ("jpn", "MSG_MARKUP")]
        languages = [f["language"].lower() for f in grid["files"]]
        for language, key in cases:
            with self.subTest(language=language, key=key):
                cell = grid["values"][languages.index(language)][grid["keys"].index(key)]
                status, out, err = run("get", dict(FOLDERS)["markup"], language, key)
                self.assertEqual(status, 0, err)
                got = [l for l in out.splitlines() if l.startswith("GetResource ")][0]
                got = got[len("GetResource"):].strip()
                if cell is None:
                    self.assertEqual(got, "16000 (QXRES_KEY_NOT_FOUND)")
                elif isinstance(cell, int):
                    self.assertTrue(got.startswith("%d " % cell), got)
                else:
                    self.assertEqual(got, "0 (QXRES_OK)  " + visible(cell))

    def test_same_bytes_from_both_builds(self):
        if not EMULATOR:
            self.skipTest("the Windows build's test compares the two builds' pages")
        if not os.path.exists(LINUX_TOOL):
            self.skipTest("no Linux build at %s to compare with" % LINUX_TOOL)
        for name, folder in FOLDERS:
            with self.subTest(folder=name):
                out = os.path.join(WORK, name + ".linux.html")
                status, _, err = run("report", folder, out, tool=LINUX_TOOL)
                self.assertEqual(status, 0, err)
                with open(out, "rb") as f:
                    self.assertTrue(f.read() == page(name)[1], "the pages differ")

    @unittest.skipIf(os.environ.get("QXRES_UNTIMED"), "a sanitized build is not timed")
    def test_write_time(self):
        out = os.path.join(WORK, "timed.html")
        times = []
        for _ in range(3):
            start = time.perf_counter()
            status, _, err = run("report", BIG, out)
            times.append(time.perf_counter() - start)
            self.assertEqual(status, 0, err)
        best = min(times)
        if EMULATOR:
            # Wine's own start, measured the same way, is no part of the write.
            starts = []
            for _ in range(3):
                start = time.perf_counter()
                run("help")
                starts.append(time.perf_counter() - start)
            print("write time, 10,000 keys x 9 languages: %.2f s under Wine, of which %.2f s "
                  "Wine's start" % (best, min(starts)))
            # Under Wine the C runtime's heap is the emulator's and much slower.
            self.assertLess(best - min(starts), 3.0)
        else:
            print("write time, 10,000 keys x 9 languages: %.2f s (best of 3)" % best)
            self.assertLess(best, 1.0)

    def test_command_line(self):
        missing = os.path.join(WORK, "none")
        cases = [
            (("report",), 3, "FOLDER and OUTFILE are needed"),
            (("report", "--source", "xx", BIG, "x.html"), 3, 'unknown language "xx"'),
            (("report", "--source"), 3, "--source needs a value"),
            (("report", "--bogus", BIG, "x.html"), 3, "unknown option --bogus"),
            (("report", missing, os.path.join(WORK, "x.html")), 2, "no such folder"),
            (("report", dict(FOLDERS)["clean"], os.path.join(missing, "sub", "x.html")), 2,
             "no such folder"),
            (("help", "report"), 0, "usage: qxres report"),
        ]
        for args, status, says in cases:
            with self.subTest(args=args):
                got, out, err = run(*args)
                self.assertEqual(got, status, out + err)
                self.assertIn(says, out + err)
        self.assertFalse(os.path.exists(os.path.join(WORK, "x.html")))
        # The source language's bars: every language against Japanese here.
        out = os.path.join(WORK, "jpn.html")
        self.assertEqual(run("report", "--source", "jpn", dict(FOLDERS)["coverage"], out)[0], 0)
        with open(out, encoding="utf-8") as f:
            html = f.read()
        self.assertIn("Coverage against JPN (2 keys)", html)
        # The check inside compared the translations with Japanese too: it is
        # check --json --source jpn's report, not English's.
        inside = json.loads(embedded(html, "qxres-check"))
        status, report, _ = run("check", "--json", "--quiet", "--source", "jpn",
                                dict(FOLDERS)["coverage"])
        self.assertEqual(inside, json.loads(report))
        self.assertEqual(inside["source"]["language"], "JPN")


def embedded_free(html):
    """The page without its two JSON elements, whose strings are the files'."""
    return re.sub(r'<script type="application/json".*?</script>', "", html, flags=re.S)


def visible(s):
    """A text as `qxres get` shows it."""
    out = []
    for c in s:
        named = {'"': '\\"', "\\": "\\\\", "\n": "\\n", "\r": "\\r", "\t": "\\t"}.get(c)
        if named:
            out.append(named)
        elif ord(c) < 0x20 or ord(c) == 0x7F:
            out.append("\\x%02X" % ord(c))
        else:
            out.append(c)
    return '"' + "".join(out) + '"'


# ---- in the browser ----

def find_browser():
    """(chromium, chromedriver) or the reason there is none."""
    try:
        import selenium  # noqa: F401
    except ImportError:
        return None, "Selenium for Python is not installed (Debian: python3-selenium)"
    browser = os.environ.get("QXRES_CHROMIUM") or shutil.which("chromium") or \
        shutil.which("chromium-browser")
    if not browser:
        return None, "no chromium on PATH and no QXRES_CHROMIUM (Debian: chromium)"
    driver = os.environ.get("QXRES_CHROMEDRIVER") or shutil.which("chromedriver")
    if not driver:
        return None, "no chromedriver on PATH and no QXRES_CHROMEDRIVER (Debian: chromium-driver)"
    return (browser, driver), None


DRIVER = None


def start_browser(browser, driver):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = browser
    profile = tempfile.mkdtemp(prefix="profile-", dir=WORK)
    for a in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
              "--disable-background-networking", "--disable-component-update",
              "--disable-sync", "--user-data-dir=" + profile, "--window-size=1280,900"]:
        options.add_argument(a)
    # Chromium refuses to start as root with its sandbox on.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
    return webdriver.Chrome(service=Service(driver), options=options)


def open_page(name):
    """Loads a page and waits until its script has drawn it; gives the time
    from opening to interactive, in milliseconds."""
    path = page(name)[0]
    DRIVER.get_log("performance")  # what came before: the browser's own start page
    DRIVER.get("file://" + os.path.abspath(path))
    deadline = time.time() + 30
    while not DRIVER.execute_script("return document.documentElement.dataset.ready === 'true'"):
        if time.time() > deadline:
            raise AssertionError("the page of %s never became ready" % name)
        time.sleep(0.02)
    return DRIVER.execute_script("return window.qxresReadyAt")


def js(script, *args):
    return DRIVER.execute_script(script, *args)


GRID_ROWS = """
var vp = document.getElementById('g-viewport'), rows = [], seen = {};
vp.scrollTop = 0; vp.dispatchEvent(new Event('scroll'));
for (;;) {
  document.querySelectorAll('#g-body .row').forEach(function (r) {
    if (seen[r.dataset.row]) return;
    seen[r.dataset.row] = true;
    rows.push([Number(r.dataset.row), r.querySelector('.cell.key').textContent]);
  });
  if (vp.scrollTop + vp.clientHeight >= vp.scrollHeight - 1) break;
  vp.scrollTop += Math.max(1, vp.clientHeight - 60); vp.dispatchEvent(new Event('scroll'));
}
return rows;
"""


def grid_keys(grid):
    """The keys of the grid's rows as drawn, scrolling through all of them."""
    rows = js(GRID_ROWS)
    for row, text in rows:
        key = grid["keys"][row]
        if not re.search("[\x00-\x1f\x7f-\x9f\u200b-\u200f\u2028-\u202e\ufeff]", key):
            assert text == key, (text, key)
    return [grid["keys"][row] for row, _ in rows]


def set_control(element_id, value):
    """Sets a checkbox or select and lets the page see the change."""
    js("""var e = document.getElementById(arguments[0]);
          if (e.type === 'checkbox') e.checked = arguments[1]; else e.value = arguments[1];
          e.dispatchEvent(new Event('change'));""", element_id, value)


def type_filter(text):
    from selenium.webdriver.common.by import By
    box = DRIVER.find_element(By.ID, "g-filter")
    box.clear()
    js("document.getElementById('g-filter').dispatchEvent(new Event('input'))")
    if text:
        box.send_keys(text)


def unique_needle(grid):
    """A key that the filter's rule (case-insensitive, inside the key or a
    value) finds in its own row only."""
    hay = []
    for r, key in enumerate(grid["keys"]):
        texts = [key] + [v[r] for v in grid["values"] if isinstance(v[r], str)]
        hay.append("\0".join(texts).lower())
    for r in list(range(len(grid["keys"]) // 2, len(grid["keys"]))) + list(range(len(grid["keys"]))):
        needle = grid["keys"][r].lower()
        if needle.strip() and needle == needle.strip() and \
                sum(needle in h for h in hay) == 1:
            return grid["keys"][r]
    raise AssertionError("no key stands alone")


class Browser(unittest.TestCase):
    """Each folder's page in headless Chromium against check --json."""

    def test_folders(self):
        for name, _ in FOLDERS:
            with self.subTest(folder=name):
                start = time.perf_counter()
                self.one_folder(name)
                print("%s: %.1f s" % (name, time.perf_counter() - start), end=" ", flush=True)

    def one_folder(self, name):
        # One run of the check for what the page draws (the page part tests
        # that the report inside is check --json's): the missing keys, and
        # the exit status --strict gives.
        report, strict = check(name, "--missing", "--strict")
        plain = json.loads(embedded(page(name)[1].decode("utf-8"), "qxres-check"))
        grid = grid_data(name)
        ready = open_page(name)

        # What the script reads is that report.
        self.assertEqual(js("return JSON.parse(document.getElementById('qxres-check').textContent)"),
                         plain)
        self.assertEqual(plain["problems"], report["problems"])
        counts = js("""var o = {}; document.querySelectorAll('[data-count]').forEach(function (e) {
                         if (e.tagName === 'STRONG') o[e.dataset.count] = Number(e.textContent.replace(/,/g, ''));
                       }); return o;""")
        summary = plain["summary"]
        self.assertEqual(counts, {"errors": summary["errors"], "warnings": summary["warnings"],
                                  "notes": summary["notes"], "strict": strict})

        # The grid's keys and cells agree with check --json --missing.
        self.assertEqual(len(grid["keys"]), report["all_keys"])
        for i, f in enumerate(report["files"]):
            lacking = {k for r, k in enumerate(grid["keys"]) if grid["values"][i][r] is None}
            self.assertEqual(lacking, set(f["missing"]) if f["usable"] else set(grid["keys"]),
                             f["file"])

        # The bars: their numbers, and segments as wide as their counts.
        bars = js("""return Array.from(document.querySelectorAll('svg.bars g.bar')).map(function (g) {
            var w = {};
            g.querySelectorAll('rect').forEach(function (r) { w[r.getAttribute('class')] = Number(r.getAttribute('width')); });
            return [g.dataset.language, Number(g.dataset.present), Number(g.dataset.problems),
                    Number(g.dataset.missing), Number(g.dataset.extra), Number(g.dataset.total), w,
                    g.querySelector('text.counts').textContent];
        });""")
        expected = expected_bars(report, grid)
        self.assertEqual([b[0] for b in bars], [f["language"] for f in report["files"]])
        for f, (language, present, flagged, missing, extra, total, widths, label) in \
                zip(report["files"], bars):
            self.assertEqual((present, flagged, missing, extra), expected[language], language)
            for segment, count, words in (("present", present, "present"),
                                          ("problems", flagged, "with problems"),
                                          ("missing", missing, "missing")):
                self.assertAlmostEqual(widths.get(segment, 0), count * 860 / total if total else 0,
                                       delta=0.2)
                if f["usable"]:
                    self.assertIn("{:,} {}".format(count, words), label)

        self.problems_table(plain)
        self.grid_switches(report, grid)
        self.no_network()
        if SCREENSHOTS:
            self.screenshot(name)
        return ready

    def problems_table(self, plain):
        problems = plain["problems"]
        self.assertEqual(js("return Number(document.getElementById('p-count').dataset.count)"),
                         len(problems))
        rows = js("""return Array.from(document.querySelectorAll('#p-body tr')).map(function (tr) {
            return Array.from(tr.children).map(function (td) { return td.textContent; }); });""")
        want = [[p["severity"], p["language"] or "-",
                 "%s:%d" % (p["file"], p["line"]) if p["line"] else p["file"], p["kind"],
                 p["key"] or "", p["message"]] for p in problems[:200]]
        for got, w in zip(rows, want):
            if not re.search("[\x00-\x1f\x7f-\x9f\u200b-\u200f\u2028-\u202e\ufeff]", w[4]):
                self.assertEqual(got, w)
        self.assertEqual(len(rows), len(want))
        # Each filter leaves exactly the problems it names.
        for control, field, values in (
                ("p-severity", "severity", ["error", "warning", "note"]),
                ("p-kind", "kind", sorted({p["kind"] for p in problems}))):
            for v in values:
                set_control(control, v)
                self.assertEqual(js("return Number(document.getElementById('p-count').dataset.count)"),
                                 sum(p[field] == v for p in problems), (control, v))
            set_control(control, "")
        for i, f in enumerate(plain["files"]):
            set_control("p-language", str(i))
            self.assertEqual(js("return Number(document.getElementById('p-count').dataset.count)"),
                             sum(p["file"] == f["file"] for p in problems), f["file"])
        set_control("p-language", "")
        # Sorted by where: by file, then line; a second click turns it round.
        order = {f["file"]: i for i, f in enumerate(plain["files"])}
        where = sorted(range(len(problems)), key=lambda i: (order[problems[i]["file"]],
                                                            problems[i]["line"], i))
        js("document.querySelector('#p-table th[data-sort=where] button').click()")
        got = js("return Array.from(document.querySelectorAll('#p-body tr')).map(function (tr) { return Number(tr.dataset.index); })")
        self.assertEqual(got, where[:200])
        js("document.querySelector('#p-table th[data-sort=where] button').click()")
        got = js("return Array.from(document.querySelectorAll('#p-body tr')).map(function (tr) { return Number(tr.dataset.index); })")
        back = sorted(range(len(problems)), key=lambda i: (-order[problems[i]["file"]],
                                                           -problems[i]["line"], i))
        self.assertEqual(got, back[:200])
        # A key links to its row in the grid.
        link = js("var a = document.querySelector('#p-body a.keylink'); if (a) a.click(); return a && Number(a.dataset.row);")
        if link is not None:
            self.assertEqual(js("var r = document.querySelector('#g-body .row.hl'); return r && Number(r.dataset.row);"),
                             link)
            self.assertFalse(js("return document.getElementById('g-detail').hidden"))

    def grid_switches(self, report, grid):
        keys = grid["keys"]
        self.assertEqual(js("return Number(document.getElementById('g-count').dataset.count)"),
                         len(keys))
        if len(keys) <= 200:
            self.assertEqual(grid_keys(grid), keys)
        needle = unique_needle(grid)
        type_filter(needle)
        self.assertEqual(grid_keys(grid), [needle])
        type_filter("")
        # Missing only: the rows with a missing cell, in any language, or in one.
        missing = set()
        for f in report["files"]:
            missing |= set(f["missing"]) if f["usable"] else set(keys)
        set_control("g-missing", True)
        self.assertEqual(set(grid_keys(grid)), missing)
        usable = [i for i, f in enumerate(report["files"]) if f["usable"] and f["missing"]]
        if usable:
            set_control("g-language", str(usable[-1]))
            self.assertEqual(set(grid_keys(grid)), set(report["files"][usable[-1]]["missing"]))
            set_control("g-language", "")
        set_control("g-missing", False)
        # Problems only: the rows with an error or a warning on one of their cells.
        flagged = {p["key"] for p in report["problems"]
                   if p["severity"] != "note" and p["key"] in set(keys)}
        set_control("g-problems", True)
        self.assertEqual(set(grid_keys(grid)), flagged)
        set_control("g-problems", False)

    def no_network(self):
        self.assertEqual(js("return performance.getEntriesByType('resource').length"), 0)
        url, requests = DRIVER.current_url, []
        for entry in DRIVER.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            # The page's own requests: the browser's start page has others.
            if message["method"] == "Network.requestWillBeSent" and \
                    message["params"].get("documentURL") == url:
                requests.append(message["params"]["request"]["url"])
        self.assertEqual(requests, [url])

    def screenshot(self, name):
        from PIL import Image
        js("window.scrollTo(0, 0)")
        os.makedirs(SCREENSHOTS, exist_ok=True)
        path = os.path.join(SCREENSHOTS, name + ".png")
        self.assertTrue(DRIVER.save_screenshot(path))
        js("document.getElementById('grid').scrollIntoView()")
        self.assertTrue(DRIVER.save_screenshot(os.path.join(SCREENSHOTS, name + "-grid.png")))
        for shot in (path, os.path.join(SCREENSHOTS, name + "-grid.png")):
            image = Image.open(shot).convert("RGB")
            # Not blank: many colours, and much of it unlike the background.
            colours = image.getcolors(1 << 24)
            background = max(colours)[0]
            self.assertGreater(len(colours), 32, shot)
            self.assertLess(background / (image.width * image.height), 0.95, shot)

    def test_markup_shows_as_text(self):
        open_page("markup")
        self.assertIsNone(js("return document.getElementById('qxres-injected')"))
        self.assertIsNone(js("return window.qxresInjected === undefined ? null : window.qxresInjected"))
        self.assertEqual(js("return document.querySelectorAll('script').length"), 3)
        self.assertEqual(js("return document.querySelectorAll('#g-body img, #g-body b, #p-body b, #p-body img, #g-body script').length"), 0)
        texts = js("return Array.from(document.querySelectorAll('#g-body .cell')).map(function (c) { return c.textContent; })")
        self.assertTrue(any('<b id="qxres-injected">' in t for t in texts), texts)
        self.assertTrue(any("</script><script>" in t for t in texts), texts)
        self.assertIn("<b>KEY</b>", js("return document.querySelector('#p-body a.keylink').textContent + '|' + Array.from(document.querySelectorAll('#g-body .cell.key')).map(function (c) { return c.textContent; }).join('|')"))
        # Control characters drawn as marked escapes.
        type_filter("MSG_CONTROL")
        marks = js("return Array.from(document.querySelectorAll('#g-body .row .cell[data-file=\"0\"] .ctl')).map(function (s) { return s.textContent; })")
        self.assertEqual(marks, ["\\t", "\\x01", "\\u200B", "\\n", "\\n"])
        # A title GetResource cannot compose shows its result.
        type_filter("MAIN_TITLE")
        cell = js("return document.querySelector('#g-body .row .cell[data-file=\"1\"]').textContent")
        self.assertIn("GetResource gives 16000 (QXRES_KEY_NOT_FOUND)", cell)
        # A folded cell tells the value's length, or nothing.
        folds = js("return Array.from(document.querySelectorAll('#g-body .fold')).map(function (e) { return e.textContent; })")
        self.assertTrue(all(re.fullmatch("\u22ef( [0-9,]+)?", f) for f in folds), folds)
        type_filter("")

    def test_large_folder_interactive(self):
        best = None
        for _ in range(2):
            ready = open_page("big")
            # Typing narrows the rows at once: the time from opening to the
            # filtered grid.
            needle = make_folder.keys(10000)[4321]
            type_filter(needle)
            filtered = js("return performance.now()")
            self.assertEqual(js("return Number(document.getElementById('g-count').dataset.count)"), 1)
            best = (ready, filtered) if best is None or ready < best[0] else best
        print("time to interactive, 10,000 keys x 9 languages: %.0f ms; filtered after typing "
              "a key: %.0f ms after opening" % best)
        self.assertLess(best[0], 2000)


def main():
    mode = sys.argv[1] if len(sys.argv) > 1 else "page"
    global DRIVER
    try:
        if mode == "browser":
            found, why = find_browser()
            if not found:
                print("SKIPPED: no browser can be had here: " + why)
                return SKIP
            # The program's runs one after the other, before the browser's
            # work: under Wine a run soon after another finds its server up.
            for name, _ in FOLDERS:
                page(name)
                check(name, "--missing", "--strict")
            DRIVER = start_browser(*found)
            suite = unittest.defaultTestLoader.loadTestsFromTestCase(Browser)
        else:
            suite = unittest.defaultTestLoader.loadTestsFromTestCase(Page)
        result = unittest.TextTestRunner(verbosity=2).run(suite)
        return 0 if result.wasSuccessful() else 1
    finally:
        if DRIVER:
            DRIVER.quit()
        shutil.rmtree(WORK, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
