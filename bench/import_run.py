#!/usr/bin/env python3
"""Times `qxres export` and then `qxres import` of a folder of N keys, in PO
and in XLIFF, with every French value changed between the two, and reports the
time per key: an import that is linear in its input costs the same per key at
12,000 and at 120,000 keys.

usage: import_run.py OUT.json ROUNDS QXRES [RUNNER...]
  QXRES: the built program (RUNNER, e.g. cmake/wine-run.sh, runs it).
Each round copies the folder afresh; the figures are medians over the rounds.
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SIZES = (12000, 120000)
FORMATS = ("po", "xliff")


def make_folder(path, n):
    os.makedirs(path)
    bom = b"\xef\xbb\xbf"
    eng = "".join("KEY_%06d=English text number %d, for a dialog\r\n" % (i, i) for i in range(n))
    fra = "".join("KEY_%06d=Texte anglais num\u00e9ro %d\r\n" % (i, i) for i in range(n))
    for name, body in (("QXResEng.ini", eng), ("QXResFra.ini", fra)):
        with open(os.path.join(path, name), "wb") as f:
            f.write(bom + ("[STRINGTABLE]\r\n" + body).encode("utf-8"))


def timed(command):
    # Output into files: an emulator's server holds a pipe open for seconds
    # after the program ends, which a pipe's reader would time too.
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        start = time.perf_counter()
        p = subprocess.run(command, stdout=out, stderr=err)
        elapsed = time.perf_counter() - start
        out.seek(0)
        err.seek(0)
        if p.returncode != 0:
            sys.exit("%s failed:\n%s" % (" ".join(command), err.read().decode(errors="replace")))
        return elapsed, out.read().decode(errors="replace")


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    out_json, rounds, program = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    work = tempfile.mkdtemp(prefix="qxres-import-bench-")
    results = {}
    try:
        for n in SIZES:
            source = os.path.join(work, "src-%d" % n)
            make_folder(source, n)
            for fmt in FORMATS:
                ext = ".po" if fmt == "po" else ".xlf"
                exports, imports = [], []
                for r in range(rounds):
                    res = os.path.join(work, "res")
                    outdir = os.path.join(work, "out")
                    shutil.rmtree(res, True)
                    shutil.rmtree(outdir, True)
                    shutil.copytree(source, res)
                    t, _ = timed(program + ["export", "--format", fmt, "--source", "eng", res, outdir])
                    exports.append(t)
                    fr = os.path.join(outdir, "fr" + ext)
                    with open(fr, "rb") as f:
                        data = f.read()
                    with open(fr, "wb") as f:
                        f.write(data.replace("Texte anglais".encode(), "Texte fran\u00e7ais".encode()))
                    t, said = timed(program + ["import", "--format", fmt, res, outdir])
                    if "%d values changed" % n not in said:
                        sys.exit("the import did not change every value:\n" + said)
                    imports.append(t)
                results["%s/%d" % (fmt, n)] = {
                    "keys": n, "rounds": rounds,
                    "export_s": statistics.median(exports), "import_s": statistics.median(imports)}
    finally:
        shutil.rmtree(work, True)
    with open(out_json, "w") as f:
        json.dump(results, f, indent=1)
    print("| format | keys | export | import | export per key | import per key |")
    print("|---|---|---|---|---|---|")
    for key, r in results.items():
        print("| %s | %d | %.0f ms | %.0f ms | %.2f us | %.2f us |" % (
            key.split("/")[0], r["keys"], r["export_s"] * 1e3, r["import_s"] * 1e3,
            r["export_s"] / r["keys"] * 1e6, r["import_s"] / r["keys"] * 1e6))
    for fmt in FORMATS:
        small, large = results["%s/%d" % (fmt, SIZES[0])], results["%s/%d" % (fmt, SIZES[1])]
        for what in ("export_s", "import_s"):
            ratio = (large[what] / large["keys"]) / (small[what] / small["keys"])
            print("%s %s: time per key at %d keys is %.2f x that at %d (target: within 1.5 x)" % (
                fmt, what[:-2], SIZES[1], ratio, SIZES[0]))


if __name__ == "__main__":
    main()
