#!/usr/bin/env python3
"""Reads the benchmark programs' JSON output and prints, as Markdown, the
targets beside their measurements, how load and lookup scale with the number of
entries, and every other measure; draws the scaling figure (scaling.png and
scaling.svg in RESULTS_DIR) and the threads figure (threads.png and
threads.svg: calls per second against threads) when matplotlib is there.

Usage: report.py RESULTS_DIR
RESULTS_DIR holds <platform>-<program>.json as bench/run.sh writes them
(platform: linux or wine; program: load, lookup, direct, match, fresh, threads,
table). Each
figure is the median over the repetitions when there were several.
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
    for program in ("load", "lookup", "direct", "match", "fresh", "threads", "table"):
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
    return ("<= %.2g x" % target) if op == "<=" else (">= %d x faster" % target)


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


SIZES = (2000, 20000, 200000)


def per_entry(r, name):
    b = r.get(name)
    return None if not b else b["ns"] / b["entries"]


def targets(r, platform):
    """The current targets, numbered, each beside its measurement."""
    rows = []
    wine = platform == "wine"

    def add(number, what, ours, ref, ref_name, target, op, note=""):
        ratio_row(rows, what, ours, ref, ref_name, target, op, note)
        rows[-1] = (number,) + rows[-1]

    fresh20 = per_call(r, "Fresh_Ours/20000")
    add("1", "Load 20,000 entries (UTF-8), fresh process", fresh20,
        per_call(r, "Fresh_Inih/20000"), "inih + std::map", 0.25, "<=",
        "inih is Linux only" if wine else "")
    add("1", "Load 20,000 entries (UTF-8), fresh process", fresh20,
        per_call(r, "Fresh_MapFromPairsFileOrder/20000"), "std::map from ready pairs, file order",
        0.5, "<=")
    add("2", "Load time per entry, 200,000 against 2,000 entries (fresh)",
        per_entry(r, "Fresh_Ours/200000"), per_entry(r, "Fresh_Ours/2000"),
        "per entry at 2,000", 1.3, "<=")
    add("2", "GetResource, the same 2,000 keys, 200,000 against 2,000 entries",
        per_call(r, "Scale_Ours_GetResource/200000"), per_call(r, "Scale_Ours_GetResource/2000"),
        "at 2,000 entries", 1.5, "<=")
    mem = r.get("Memory_Ours")
    if mem:
        value = mem["heap_bytes"] / mem["utf16_bytes"]
        rows.append(("3", "Heap after loading 20,000 entries", "%.2f MB" % (mem["heap_bytes"] / 1e6),
                     "UTF-16LE file %.2f MB" % (mem["utf16_bytes"] / 1e6), "%.2f x" % value,
                     "<= 1.25 x", "yes" if value <= 1.25 else "**no**", ""))
    else:
        rows.append(("3", "Heap after loading 20,000 entries", "n/a", "-", "n/a", "<= 1.25 x",
                     "n/a", ""))
    add("4", "GetResource (count 2048), random keys", per_call(r, "Lookup_Ours_GetResource"),
        per_call(r, "Lookup_MapHeterogeneous"), "map<..., less<>> find + copy", 0.5, "<=")
    alloc_row(rows, "GetResource (count 2048)", r, "Lookup_Ours_GetResource")
    rows[-1] = ("4",) + rows[-1]
    # The platform's own catalogue of the same strings, asked the same keys in
    # the same order, every answer held against ours first.
    if wine:
        satellite = per_call(r, "Lookup_Satellite_LoadStringW")
        add("L", "GetResource (count 2048), random keys", per_call(r, "Lookup_Ours_GetResource"),
            satellite, "LoadStringW from the satellite DLL", 1.0, "<=")
        add("L", "GetResource (count 2048), random keys (DLL)", per_call(r, "Lookup_Dll_GetResource"),
            satellite, "LoadStringW from the satellite DLL", 1.0, "<=")
    else:
        dgettext = per_call(r, "Lookup_Gettext_dgettext")
        add("L", "GetResourceByKeyEX, random keys", per_call(r, "Lookup_Ours_GetResourceByKeyEX"),
            dgettext, "dgettext on the .mo", 0.5, "<=")
        add("L", "GetResource (count 2048), random keys", per_call(r, "Lookup_Ours_GetResource"),
            dgettext, "dgettext on the .mo", None, "<=")
    if wine:
        add("5", "GetResourceEX, 1 MB file unchanged (DLL)", per_call(r, "Direct_Dll_Unchanged"),
            per_call(r, "Direct_System_Unchanged"), "GetPrivateProfileStringA", 25, ">=")
        add("5", "GetResourceEX, 1 MB file unchanged", per_call(r, "Direct_Ours_Unchanged"),
            per_call(r, "Direct_System_Unchanged"), "GetPrivateProfileStringA", 25, ">=")
    else:
        add("5", "GetResourceEX, 1 MB file unchanged", per_call(r, "Direct_Ours_Unchanged"),
            per_call(r, "Direct_FloorStat"), "one stat()", 2.0, "<=")
        add("5", "GetResourceEX, 1 MB file unchanged (DLL)", per_call(r, "Direct_Dll_Unchanged"),
            per_call(r, "Direct_FloorStat"), "one stat()", 2.0, "<=")
    ex = per_call(r, "Match_Ref_GetResourceEX")
    add("6", "WcscmpAllLang cold, nine files", per_call(r, "Match_Wcscmp_Cold"), ex,
        "one GetResourceEX of a new key", 8.0, "<=")
    add("6", "StrStrAllLang cold, nine files", per_call(r, "Match_StrStr_Cold"), ex,
        "one GetResourceEX of a new key", 8.0, "<=")
    one = per_call(r, "Match_Ref_GetResource")
    add("6", "WcscmpAllLang hot", per_call(r, "Match_Wcscmp_Hot"), one, "one GetResource", 1.0, "<=")
    add("6", "StrStrAllLang hot", per_call(r, "Match_StrStr_Hot"), one, "one GetResource", 1.0, "<=")
    # The first string of a new process (first_string.c, medians of fresh
    # processes) against the platform's own catalogue of the same strings:
    # from the process's start on Linux; from main under Wine, whose start
    # alone takes 90 to 140 ms.
    if wine:
        add("F", "First string: load 20,000 entries + GetResource, from main",
            per_call(r, "FirstString_Ours/FromMain"), per_call(r, "FirstString_Satellite/FromMain"),
            "LoadLibraryExW + LoadStringW", 2.0, "<=")
    else:
        add("F", "First string: load 20,000 entries + GetResource, process start included",
            per_call(r, "FirstString_Ours/FromStart"), per_call(r, "FirstString_Gettext/FromStart"),
            "setlocale + bindtextdomain + gettext", 1.5, "<=")
        add("F", "First string, from main", per_call(r, "FirstString_Ours/FromMain"),
            per_call(r, "FirstString_Gettext/FromMain"), "setlocale + bindtextdomain + gettext",
            None, "<=")
        add("F", "First string, the floor (read the file, find its lines), start included",
            per_call(r, "FirstString_Floor/FromStart"), per_call(r, "FirstString_Gettext/FromStart"),
            "setlocale + bindtextdomain + gettext", None, "<=")
    add("F", "First string, the floor (read the file, find its lines), from main",
        per_call(r, "FirstString_Floor/FromMain"),
        per_call(r, "FirstString_%s/FromMain" % ("Satellite" if wine else "Gettext")),
        "LoadLibraryExW + LoadStringW" if wine else "setlocale + bindtextdomain + gettext", None,
        "<=")
    rows += thread_scaling_rows(r, platform)
    # Threads: calls per second from 8 threads against 1 (wall time per call
    # over all threads), on a machine with at least 8 cores.
    for name, what in (("Threads_GetResource", "GetResource"),
                       ("Threads_GetResourceByKey", "GetResourceByKey"),
                       ("Threads_WcscmpAllLang_Hot", "WcscmpAllLang hot")):
        add("T", what + " from 8 threads", per_call(r, name + "/threads:8"),
            per_call(r, name + "/threads:1"), "1 thread", 6, ">=",
            "calls per second, 8 threads against 1")
    return rows


# The threads program's measures: (benchmark, label, the system's query it is
# set against, or None for the query itself and the lookups).
THREAD_CURVES = (("Threads_GetResource", "GetResource", None),
                 ("Threads_GetResourceByKey", "GetResourceByKey", None),
                 ("Threads_WcscmpAllLang_Hot", "WcscmpAllLang hot", None),
                 ("Threads_GetResourceEX", "GetResourceEX, 1 MB file unchanged",
                  "Threads_Stat_Direct"),
                 ("Threads_WcscmpAllLang_Cold", "WcscmpAllLang cold, nine files",
                  "Threads_Stat_Lang"),
                 ("Threads_StrStrAllLang_Cold", "StrStrAllLang cold, nine files",
                  "Threads_Stat_Lang"),
                 ("Threads_Stat_Direct", "system's query, the 1 MB file", None),
                 ("Threads_Stat_Lang", "system's query, the nine files", None))
THREADS = (1, 2, 4, 8)


def speedup(r, name, threads=8):
    """Calls per second from `threads` threads against one, or None."""
    one, many = per_call(r, name + "/threads:1"), per_call(r, "%s/threads:%d" % (name, threads))
    return None if not one or not many else one / many


def thread_scaling_rows(r, platform):
    """Direct reads and cold passes: their scaling from 8 threads against the
    system's query's on the same files in the same run (target: at least
    0.8 x of it)."""
    query = "GetFileAttributesExW" if platform == "wine" else "stat()"
    rows = []
    for name, what, ref in THREAD_CURVES:
        if not ref:
            continue
        ours, theirs = speedup(r, name), speedup(r, ref)
        if ours is None or theirs is None:
            rows.append(("T", what + ", 8 threads against 1", "n/a", query + " n/a", "n/a",
                         ">= 0.8 x the query's", "n/a", ""))
            continue
        value = ours / theirs
        rows.append(("T", what + ", 8 threads against 1", "%.2f x" % ours,
                     "%s alone %.2f x" % (query, theirs), "%.2f x" % value,
                     ">= 0.8 x the query's", "yes" if value >= 0.8 else "**no**",
                     "calls per second; 1 thread: %s a call" %
                     fmt_time(per_call(r, name + "/threads:1"))))
    return rows


def pyplot(what):
    """matplotlib's pyplot, drawing to files only; None, said, without matplotlib."""
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("(no %s: matplotlib is missing; apt-get install python3-matplotlib)" % what)
        return None
    return plt


def draw_threads(results, data):
    """Calls per second against threads, each export and the system's query."""
    plt = pyplot("threads figure")
    if not plt:
        return
    from matplotlib.ticker import FuncFormatter, NullLocator
    colors = {"Threads_GetResource": "#c0392b", "Threads_GetResourceByKey": "#e67e22",
              "Threads_WcscmpAllLang_Hot": "#7d3c98", "Threads_GetResourceEX": "#2e86c1",
              "Threads_WcscmpAllLang_Cold": "#27ae60", "Threads_StrStrAllLang_Cold": "#b7950b",
              "Threads_Stat_Direct": "#555555", "Threads_Stat_Lang": "#999999"}
    panels = [(platform, r) for platform, r in data
              if any(per_call(r, "%s/threads:1" % n) for n, _, _ in THREAD_CURVES)]
    if not panels:
        return
    fig, axes = plt.subplots(1, len(panels), figsize=(7.5 * len(panels), 5), squeeze=False)
    for ax, (platform, r) in zip(axes[0], panels):
        for name, label, _ in THREAD_CURVES:
            pts = [(t, per_call(r, "%s/threads:%d" % (name, t))) for t in THREADS]
            pts = [(t, 1e9 / ns) for t, ns in pts if ns]
            if not pts:
                continue
            query = name.startswith("Threads_Stat_")
            ax.plot([p[0] for p in pts], [p[1] for p in pts], ":" if query else "-", marker="o",
                    color=colors[name], label=label)
        ax.set_xscale("log", base=2)
        ax.set_yscale("log")
        ax.set_xticks(THREADS)
        ax.set_xticklabels([str(t) for t in THREADS])
        ax.xaxis.set_minor_locator(NullLocator())
        ax.yaxis.set_major_formatter(FuncFormatter(lambda v, _: "%g" % v))
        ax.set_xlabel("threads calling at once")
        ax.set_ylabel("calls per second, all threads")
        ax.set_title("Linux" if platform == "linux" else "Windows DLL under Wine")
        ax.grid(True, which="major", alpha=0.3)
        ax.legend(fontsize=7, loc="upper left")
    fig.suptitle("qxres: calls per second against threads (medians; higher is better; "
                 "dotted: the system's metadata query alone)")
    fig.tight_layout()
    for ext in ("png", "svg"):
        fig.savefig(os.path.join(results, "threads." + ext), dpi=110)
    print("(figure: %s)" % os.path.join(results, "threads.png"))


# (label, fresh-load benchmark, lookup benchmark): the curves of the scaling
# table and figure. inih and SimpleIni fill a std::map, so their lookup is
# that map's.
LOADERS = (("ours", "Fresh_Ours"), ("inih + std::map", "Fresh_Inih"),
           ("SimpleIni + std::map", "Fresh_SimpleIni"),
           ("std::map from ready pairs", "Fresh_MapFromPairsFileOrder"))
LOOKUPS = (("ours, GetResource", "Scale_Ours_GetResource"),
           ("std::map<..., less<>> find + copy", "Scale_MapHeterogeneous"),
           ("unordered_map + copy", "Scale_UnorderedMap"))


def scaling(r):
    rows = []
    for label, name in LOADERS:
        t = [per_call(r, "%s/%d" % (name, n)) for n in SIZES]
        if all(x is None for x in t):
            continue
        e = [None if x is None else x / n for x, n in zip(t, SIZES)]
        grow = "%.2f x" % (e[2] / e[0]) if e[0] and e[2] else "n/a"
        rows.append(("load (fresh process), " + label,) + tuple(
            "%s (%s)" % (fmt_time(x), "n/a" if y is None else "%.0f ns/entry" % y)
            for x, y in zip(t, e)) + (grow,))
    for label, name in LOOKUPS:
        t = [per_call(r, "%s/%d" % (name, n)) for n in SIZES]
        if all(x is None for x in t):
            continue
        grow = "%.2f x" % (t[2] / t[0]) if t[0] and t[2] else "n/a"
        rows.append(("lookup of the same 2,000 keys, " + label,) + tuple(fmt_time(x) for x in t)
                    + (grow,))
    return rows


# The table's own index against robin_map on the same arena and hash: name
# suffix after the size, and the label.
INDEXES = (("Ours", "", "ours"), ("Robin", "/50", "robin_map, load 50 %"),
           ("Robin", "/70", "robin_map, load 70 %"))


def index_table(r):
    rows = []
    for kind, what in (("Insert", "insert, per entry"), ("Find2k", "find, the 2,000-entry file's keys"),
                       ("FindAll", "find, every key")):
        t = {}
        for variant, load, label in INDEXES:
            t[label] = [per_call(r, "Table_%s_%s/%d%s" % (kind, variant, n, load)) for n in SIZES]
            rows.append(("%s, %s" % (what, label),) + tuple(fmt_time(x) for x in t[label]))
        if kind != "Insert":
            locked = [per_call(r, "Table_%s_RobinLocked/%d" % (kind, n)) for n in SIZES]
            rows.append(("%s, robin_map, load 50 %%, under a reader lock" % what,) + tuple(
                fmt_time(x) for x in locked))
        if kind == "Insert":
            floor = [per_call(r, "Table_Insert_ArenaOnly/%d" % n) for n in SIZES]
            rows.append(("%s, the arena alone (no index)" % what,) + tuple(fmt_time(x) for x in floor))
        for _, _, label in INDEXES[1:]:
            rows.append(("%s, ours against %s" % (what, label),) + tuple(
                "%.2f x" % (a / b) if a and b else "n/a" for a, b in zip(t["ours"], t[label])))
    for variant, load, label in INDEXES:
        b = [r.get("Table_Insert_%s/%d%s" % (variant, n, load)) for n in SIZES]
        rows.append(("index heap, %s" % label,) + tuple(
            "%.2f MB (%.0f B/entry)" % (x["index_bytes"] / 1e6, x["index_bytes_per_entry"])
            if x else "n/a" for x in b))
    return rows if any(x != "n/a" for row in rows for x in row[1:]) else []


def draw(results, data):
    """Load and lookup time against the number of entries, log scales."""
    plt = pyplot("figure")
    if not plt:
        return
    from matplotlib.ticker import FuncFormatter, LogLocator, NullLocator
    colors = {"ours": "#c0392b", "inih + std::map": "#2e86c1", "SimpleIni + std::map": "#7d3c98",
              "std::map from ready pairs": "#555555", "ours, GetResource": "#c0392b",
              "std::map<..., less<>> find + copy": "#555555", "unordered_map + copy": "#27ae60"}
    styles = {"linux": ("-", "o", "Linux"), "wine": ("--", "s", "Wine")}
    fig, axes = plt.subplots(1, 3, figsize=(15, 4.8))
    panels = ((axes[0], LOADERS, "load of one file, fresh process", "time (ms)", 1e6, False),
              (axes[1], LOADERS, "load time per entry, fresh process", "ns per entry", 1.0, True),
              (axes[2], LOOKUPS, "lookup of the same 2,000 keys", "ns per lookup", 1.0, False))
    for ax, curves, title, ylabel, scale, divide in panels:
        for platform, r in data:
            line, marker, pname = styles[platform]
            for label, name in curves:
                pts = [(n, per_call(r, "%s/%d" % (name, n))) for n in SIZES]
                pts = [(n, t / (n if divide else 1) / scale) for n, t in pts if t]
                if not pts:
                    continue
                ax.plot([p[0] for p in pts], [p[1] for p in pts], line, marker=marker,
                        color=colors[label], label="%s (%s)" % (label, pname))
        ax.set_xscale("log")
        ax.set_yscale("log")
        ax.set_xticks(SIZES)
        ax.set_xticklabels(["2,000", "20,000", "200,000"])
        ax.xaxis.set_minor_locator(NullLocator())
        # 1, 2, 5 in each decade, as plain numbers: a decade alone says too little.
        ax.yaxis.set_major_locator(LogLocator(base=10, subs=(1.0, 2.0, 5.0)))
        ax.yaxis.set_minor_locator(NullLocator())
        ax.yaxis.set_major_formatter(FuncFormatter(lambda v, _: "%g" % v))
        ax.set_xlabel("entries in the table")
        ax.set_ylabel(ylabel)
        ax.set_title(title)
        ax.grid(True, which="major", alpha=0.3)
    axes[0].legend(fontsize=7, loc="upper left")
    axes[2].legend(fontsize=7, loc="upper left")
    fig.suptitle("qxres: load and lookup against the number of entries (medians; lower is better)")
    fig.tight_layout()
    for ext in ("png", "svg"):
        fig.savefig(os.path.join(results, "scaling." + ext), dpi=110)
    print("(figure: %s)" % os.path.join(results, "scaling.png"))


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


def import_rows(results, platform):
    """The qxres command's export and import (import_run.py), per format and
    size, and the time per key of the larger size against the smaller."""
    path = os.path.join(results, "%s-import.json" % platform)
    if not os.path.exists(path):
        return []
    with open(path) as f:
        data = json.load(f)
    rows = []
    for key, r in data.items():
        fmt = key.split("/")[0]
        small = min((v for k, v in data.items() if k.startswith(fmt + "/")), key=lambda v: v["keys"])
        ratio = lambda what: (r[what] / r["keys"]) / (small[what] / small["keys"])
        rows.append((fmt, "{:,}".format(r["keys"]), "%.0f ms" % (r["export_s"] * 1e3),
                     "%.2f us" % (r["export_s"] / r["keys"] * 1e6), "%.2f x" % ratio("export_s"),
                     "%.0f ms" % (r["import_s"] * 1e3), "%.2f us" % (r["import_s"] / r["keys"] * 1e6),
                     "%.2f x" % ratio("import_s")))
    return rows


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    results = sys.argv[1]
    printed = []
    for platform, title in PLATFORMS:
        r = load(results, platform)
        imports = import_rows(results, platform)
        if imports:
            print("## %s: the qxres command\n" % title)
            print(markdown(("format", "keys", "export", "per key", "per key against the smallest",
                            "import", "per key", "per key against the smallest"), imports))
            print("\nTarget: time per key within 1.5 x between the sizes.\n")
        if not r:
            continue
        printed.append((platform, r))
        print("## %s\n" % title)
        print("### Targets\n")
        print(markdown(("target", "measure", "ours", "reference", "ratio", "target", "met", "note"),
                       targets(r, platform)))
        print()
        s = scaling(r)
        if s:
            print("### Scaling\n")
            print(markdown(("measure", "2,000 entries", "20,000 entries", "200,000 entries",
                            "200,000 against 2,000"), s))
            print()
        print("### Every measure (in one process), against the first targets\n")
        print(markdown(("measure", "ours", "reference", "ratio", "target", "met", "note"),
                       table(r, platform)))
        print()
        ix = index_table(r)
        if ix:
            print("### The index: own table against robin_map\n")
            print(markdown(("measure", "2,000 entries", "20,000 entries", "200,000 entries"), ix))
            print()
        f = figures(r)
        if f:
            print(markdown(("load of the 20,000-entry file", "time", "per entry", "throughput"), f))
            print()
    if not printed and not any(import_rows(results, p) for p, _ in PLATFORMS):
        sys.exit("no results in %s" % results)
    # A run of programs without a scaling benchmark (table, direct, ...) has no curve to draw.
    if any(scaling(r) for _, r in printed):
        draw(results, printed)
    draw_threads(results, printed)


if __name__ == "__main__":
    main()
