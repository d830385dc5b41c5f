"""The README says what is true: every link and every entry of its table of
contents leads somewhere, the demo prints what the README shows, the test
command's table names the stages the script runs, and the JSON fields that
tools/README.md lists are those `qxres check --json` writes.

Environment: QXRES_TOOL (the qxres program), QXRES_DEMO (the demo host),
QXRES_SOURCE (the checkout).
"""
import json
import os
import re
import subprocess
import unittest

SOURCE = os.environ["QXRES_SOURCE"]


def read(relative):
    with open(os.path.join(SOURCE, relative), encoding="utf-8") as f:
        return f.read()


def anchor(heading):
    """The fragment a Markdown renderer gives a heading: lower case, marks
    other than "-" and "_" dropped, blanks as "-"."""
    text = re.sub(r"[`*]", "", heading.strip().lower())
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def without_blocks(text):
    """The text without its fenced code blocks."""
    return re.sub(r"(?ms)^```.*?^```", "", text)


def outside_code(text):
    """The text without its fenced code blocks and inline code."""
    return re.sub(r"`[^`\n]*`", "", without_blocks(text))


def anchors_of(text):
    return {anchor(h) for h in re.findall(r"(?m)^#+ (.*)$", without_blocks(text))
}

def fenced_after(text, marker):
    """The first fenced block after the line holding `marker`."""
    at = text.index(marker)
    m = re.compile(r"(?ms)^```[a-z]*\n(.*?)^```").search(text, at)
    return m.group(1)


class Links(unittest.TestCase):
    def test_every_link_leads_somewhere(self):
        for doc in ("README.md", "tools/README.md", "bench/README.md"):
            text = read(doc)
            anchors = anchors_of(text)
            folder = os.path.dirname(doc)
            for target in re.findall(r"\]\(([^)\s]+)\)", outside_code(text)):
                with self.subTest(doc=doc, link=target):
                    if re.match(r"^[a-z]+://", target):
                        continue
                    path, _, fragment = target.partition("#")
                    if path:
                        self.assertTrue(os.path.exists(os.path.join(SOURCE, folder, path)), target)
                        if fragment and path.endswith(".md"):
                            other = read(os.path.normpath(os.path.join(folder, path)))
                            self.assertIn(fragment, anchors_of(other))
                    else:
                        self.assertIn(fragment, anchors)

    def test_the_contents_name_every_section(self):
        text = read("README.md")
        contents = text[text.index("## Contents"):text.index("## Glossary")]
        listed = set(re.findall(r"\]\(#([^)]+)\)", contents))
        sections = {anchor(h) for h in re.findall(r"(?m)^## (.*)$", without_blocks(text))}
        self.assertEqual(sections - listed, {"contents"})
        self.assertLessEqual(listed, anchors_of(text))


class TheTwoCommands(unittest.TestCase):
    def test_the_demo_prints_what_the_readme_shows(self):
        shown = fenced_after(read("README.md"), "What the demo prints")
        got = subprocess.run([os.environ["QXRES_DEMO"], "examples/resources"], cwd=SOURCE,
                             capture_output=True, timeout=60)
        self.assertEqual(got.returncode, 0, got.stderr)
        self.assertEqual(got.stdout.decode("utf-8"), shown)

    def test_the_test_commands_table_names_its_stages(self):
        table = fenced_after(read("README.md"), "Its last lines, from a fresh clone")
        rows = [l for l in table.splitlines()[1:] if l and not re.match(r"^\d+ passed", l)]
        names = [re.sub(r" \(.*\)$", "", re.split(r"\s{2,}", l)[0]) for l in rows]
        stages = subprocess.run(["bash", "scripts/test.sh", "--stages"], cwd=SOURCE,
                                capture_output=True, timeout=60, check=True).stdout.decode()
        self.assertEqual(names, stages.splitlines() + ["all"])
        self.assertRegex(table.splitlines()[-1], r"^\d+ passed, 0 failed$")


def fields(text):
    """name -> (what the parentheses after it say, the names directly inside
    them) for each `name` at the top level of `text`."""
    out, depth, i = {}, 0, 0
    current = None
    while i < len(text):
        c = text[i]
        if c == "`":
            j = text.index("`", i + 1)
            name = text[i + 1:j]
            if depth == 0 and text.startswith(" (", j + 1):
                current = name
                out[current] = ["", []]
            elif depth == 1 and current and re.match(r"^\w+$", name):
                out[current][1].append(name)
            i = j + 1
            continue
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
        elif depth >= 1 and current:
            out[current][0] += c
        i += 1
    return out


class CheckJson(unittest.TestCase):
    def test_the_fields_tools_readme_lists_are_the_ones_written(self):
        text = read("tools/README.md")
        para = text[text.index("It gives one object:"):text.index("Encoding ids:")]
        listed = fields(para)
        out = subprocess.run([os.environ["QXRES_TOOL"], "check", "--json", "--missing",
                              os.path.join(SOURCE, "tests/fixtures/check/coverage")],
                             capture_output=True, timeout=60)
        report = json.loads(out.stdout)
        self.assertEqual(sorted(listed), sorted(report))
        for name, (said, inside) in listed.items():
            value = report[name]
            with self.subTest(field=name):
                if isinstance(value, list):
                    self.assertTrue(value)
                    self.assertEqual(sorted(inside), sorted(value[0]))
#Each field said to be a number is one.
                    for f in inside:
                        after = para[para.index("`%s`" % f, para.index("`%s`" % name)):][len(f) + 2:]
                        if re.match(r"^ \((a number|the number)", after):
                            self.assertIsInstance(value[0][f], int, f)
                elif isinstance(value, dict):
                    self.assertEqual(sorted(inside), sorted(value))
                elif isinstance(value, bool) or not isinstance(value, int):
                    self.assertIsInstance(value, str)
                else:
                    self.assertRegex(said, r"the number of")


if __name__ == "__main__":
    unittest.main(verbosity=2)
