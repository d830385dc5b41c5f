#!/usr/bin/env python3
"""Reads the benchmark programs' JSON output and prints the figures and the
ratio table against the targets, as Markdown.

Usage: report.py RESULTS_DIR
RESULTS_DIR holds <platform>-<program>.json as bench/run.sh writes them
(platform: linux or wine; program: load, lookup, direct, match). Each figure is
the median over the repetitions when there were several.
"""
import json
import re
import os
import sys

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
PLATFORMS = [("linux", "Linux (g++, Google Benchmark)"),
             ("wine", "Windows DLL build under Wine (mingw-w64, built-in harness)")]


def load(results, platform):
    """name -> {"ns": median time per iteration, counters...}"""
    runs = {}
    medians = {}
    for program in ("load", "lookup", "direct", "match"):
        path = os.path.join(results, "%s-%s.json" % (platform, program))
        if not os.path.exists(path):
            continue
        with open(path) as f:
            data = json.load(f)
        for b in data.get("benchmarks", []):
            if b.get("error_occurred"):
                continue
            name = b.get("run_name", b["name"])
            name = re.sub(r"/iterations:\d+", "", name)  # Google Benchmark names fixed counts
            entry = dict((k, v) for k, v in b.items() if isinstance(v, (int, float)))
            entry["ns"] = b["real_time"] * UNIT_NS[b.get("time_unit", "ns")]
            if b.get("run_type") == "aggregate":
                if b.get("aggregate_name") == "median":
                    medians[name] = entry
            else:
                runs.setdefault(name, entry)
    runs.update(medians)
    return runs


def per_call(r, name):
    b = r.get(name)
    if not b:
        return None
    return b["ns"] / b.get("calls_per_iteration", 1)


def fmt_time(ns):
    if ns is None:
        return "n/a"
    if ns >= 1e6:
        return "%.2f ms" % (ns / 1e6)
    if ns >= 1e3:
        return "%.2f us" % (ns / 1e3)
    return "%.0f ns" % ns


def ratio_row(rows, what, ours, ref, ref_name, target, op, note=""):
    """op '<=': ours/ref must not exceed target; op '>=': ref/ours must reach it."""
    if ours is None or ref is None:
        rows.append((what, fmt_time(ours), "%s %s" % (ref_name, fmt_time(ref)), "n/a",
                     target_text(target, op), "n/a", note))
        return
    if op == "<=":
        value = ours / ref
        ok = target is None or value <= target
        shown = "%.2f x" % value
    else:
        value = ref / ours
        ok = target is None or value >= target
        shown = "%.1f x faster" % value
    met = "-" if target is None else "yes" if ok else "**no**"
    rows.append((what, fmt_time(ours), "%s %s" % (ref_name, fmt_time(ref)), shown,
                 target_text(target, op), met, note))


def target_text(target, op):
    if target is None:
        return "-"
    return ("<= %.1f x" % target) if op == "<=" else (">= %d x faster" % target)


def allocs(r, name):
    b = r.get(name)
    return None if not b or "allocs_per_call" not in b else b["allocs_per_call"]


def alloc_row(rows, what, r, name):
    a = allocs(r, name)
    rows.append((what, "%s allocations per call" % ("n/a" if a is None else "%.3g" % a), "-",
                 "-", "0", "n/a" if a is None else ("yes" if a == 0 else "**no**"), ""))


def table(r, platform):
    rows = []
    wine = platform == "wine"
    load20 = per_call(r, "Load_Ours_Utf8/20000")
    ratio_row(rows, "Load 20,000 entries (UTF-8)", load20, per_call(r, "Load_Inih/20000"), "inih",
              0.5, "<=", "" if not wine else "inih is not built for Windows")
    ratio_row(rows, "Load 20,000 entries (UTF-8)", load20,
              per_call(r, "Load_MapFromPairsFileOrder/20000"), "std::map from ready pairs", 1.0,
              "<=")
    ratio_row(rows, "Load 20,000 entries (UTF-8)", load20, per_call(r, "Load_SimpleIni/20000"),
              "SimpleIni", None, "<=")
    ratio_row(rows, "Load 20,000 entries (UTF-8)", load20, per_call(r, "Load_FloorReadMemchr/20000"),
              "read + memchr", None, "<=")
    ratio_row(rows, "Load 2,000 entries (UTF-8)", per_call(r, "Load_Ours_Utf8/2000"),
              per_call(r, "Load_Inih/2000"), "inih", 0.5, "<=")
    ratio_row(rows, "Load 20,000 entries (UTF-16LE)", per_call(r, "Load_Ours_Utf16/20000"),
              per_call(r, "Load_MapFromPairsFileOrder/20000"), "std::map from ready pairs", 1.0,
              "<=")
    ratio_row(rows, "GetResource, random keys", per_call(r, "Lookup_Ours_GetResource"),
              per_call(r, "Lookup_MapHeterogeneous"), "map<..., less<>> find + copy", 1.0, "<=")
    alloc_row(rows, "GetResource", r, "Lookup_Ours_GetResource")
    ratio_row(rows, "GetResource through the library's export", per_call(r, "Lookup_Dll_GetResource"),
              per_call(r, "Lookup_MapHeterogeneous"), "map<..., less<>> find + copy", 1.0, "<=")
    ratio_row(rows, "GetResourceByKey, random keys", per_call(r, "Lookup_Ours_GetResourceByKey"),
              per_call(r, "Lookup_MapHeterogeneousNoCopy"), "map<..., less<>> find", None, "<=")
    ratio_row(rows, "GetResource, random keys", per_call(r, "Lookup_Ours_GetResource"),
              per_call(r, "Lookup_MapStringKey"), "map find(u16string(key)) + copy", None, "<=")
    ratio_row(rows, "GetResource, random keys", per_call(r, "Lookup_Ours_GetResource"),
              per_call(r, "Lookup_UnorderedMap"), "unordered_map + copy", None, "<=")
    stat_name = "GetFileAttributesExW" if wine else "stat()"
    ratio_row(rows, "GetResourceEX, 1 MB file unchanged", per_call(r, "Direct_Ours_Unchanged"),
              per_call(r, "Direct_FloorStat"), "one " + stat_name, None if wine else 3.0, "<=")
    ratio_row(rows, "GetResourceEX, 1 MB file unchanged (DLL)", per_call(r, "Direct_Dll_Unchanged"),
              per_call(r, "Direct_FloorStat"), "one " + stat_name, None if wine else 3.0, "<=")
    alloc_row(rows, "GetResourceEX, unchanged", r, "Direct_Ours_Unchanged")
    if wine:
        ratio_row(rows, "GetResourceEX, 1 MB file unchanged (DLL)",
                  per_call(r, "Direct_Dll_Unchanged"), per_call(r, "Direct_System_Unchanged"),
                  "GetPrivateProfileStringA", 20, ">=")
    ratio_row(rows, "GetResourceEX, 1 MB file unchanged", per_call(r, "Direct_Ours_Unchanged"),
              per_call(r, "Direct_SimpleIni_PerCall"), "SimpleIni load + lookup", None, ">=")
    ratio_row(rows, "GetResourceEX right after a rewrite", per_call(r, "Direct_Ours_AfterRewrite"),
              per_call(r, "Direct_FloorReadBytePass_AfterRewrite"), "read + one byte pass",
              None if wine else 3.0, "<=")
    ratio_row(rows, "GetResourceEX right after a rewrite (DLL)",
              per_call(r, "Direct_Dll_AfterRewrite"),
              per_call(r, "Direct_FloorReadBytePass_AfterRewrite"), "read + one byte pass",
              None if wine else 3.0, "<=")
    if wine:
        ratio_row(rows, "GetResourceEX right after a rewrite (DLL)",
                  per_call(r, "Direct_Dll_AfterRewrite"), per_call(r, "Direct_System_AfterRewrite"),
                  "GetPrivateProfileStringA after a rewrite", 10, ">=")
    ref = per_call(r, "Match_Ref_GetResource")
    ratio_row(rows, "WcscmpAllLang hot", per_call(r, "Match_Wcscmp_Hot"), ref, "one GetResource",
              3.0, "<=")
    alloc_row(rows, "WcscmpAllLang hot", r, "Match_Wcscmp_Hot")
    ratio_row(rows, "StrStrAllLang hot", per_call(r, "Match_StrStr_Hot"), ref, "one GetResource",
              3.0, "<=")
    alloc_row(rows, "StrStrAllLang hot", r, "Match_StrStr_Hot")
    ex = per_call(r, "Match_Ref_GetResourceEX")
    ratio_row(rows, "WcscmpAllLang cold, nine files", per_call(r, "Match_Wcscmp_Cold"), ex,
              "one GetResourceEX", 9.0, "<=")
    ratio_row(rows, "StrStrAllLang cold, nine files", per_call(r, "Match_StrStr_Cold"), ex,
              "one GetResourceEX", 9.0, "<=")
    ratio_row(rows, "WcscmpAllLang cold, with the files' first parse",
              per_call(r, "Match_Wcscmp_ColdWithFirstParse"), ex, "one GetResourceEX", None, "<=")
    mem = r.get("Memory_Ours")
    if mem:
        value = mem["heap_bytes"] / mem["utf16_bytes"]
        rows.append(("Heap after loading 20,000 entries", "%.2f MB" % (mem["heap_bytes"] / 1e6),
                     "UTF-16LE file %.2f MB" % (mem["utf16_bytes"] / 1e6), "%.2f x" % value,
                     "<= 1.5 x", "yes" if value <= 1.5 else "**no**", ""))
    smap = r.get("Memory_StdMap")
    if smap:
        rows.append(("Heap of std::map with the same entries", "%.2f MB" % (smap["heap_bytes"] / 1e6),
                     "UTF-16LE file %.2f MB" % (smap["utf16_bytes"] / 1e6),
                     "%.2f x" % (smap["heap_bytes"] / smap["utf16_bytes"]), "-", "-", ""))
    return rows


def figures(r):
    """Per-entry cost and throughput of each loader on the 20,000-entry file."""
    out = []
    for name, label in (("Load_Ours_Utf8/20000", "ours, UTF-8"),
                        ("Load_Ours_Utf16/20000", "ours, UTF-16LE"),
                        ("Load_Inih/20000", "inih"), ("Load_SimpleIni/20000", "SimpleIni"),
                        ("Load_MapFromPairsFileOrder/20000", "std::map from ready pairs, file order"),
                        ("Load_MapFromPairsSorted/20000", "std::map from ready pairs, key order"),
                        ("Load_FloorReadMemchr/20000", "read + memchr")):
        b = r.get(name)
        if not b:
            continue
        out.append((label, fmt_time(b["ns"]), "%.0f ns" % (b["ns"] / b["entries"]),
                    "%.0f MB/s" % (b["bytes"] / (b["ns"] / 1e9) / 1e6)))
    return out


def markdown(headers, rows):
    lines = ["| " + " | ".join(headers) + " |", "|" + "---|" * len(headers)]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return "\n".join(lines)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    results = sys.argv[1]
    printed = False
    for platform, title in PLATFORMS:
        r = load(results, platform)
        if not r:
            continue
        printed = True
        print("## %s\n" % title)
        print(markdown(("measure", "ours", "reference", "ratio", "target", "met", "note"),
                       table(r, platform)))
        print()
        f = figures(r)
        if f:
            print(markdown(("load of the 20,000-entry file", "time", "per entry", "throughput"), f))
            print()
    if not printed:
        sys.exit("no results in %s" % results)


if __name__ == "__main__":
    main()
