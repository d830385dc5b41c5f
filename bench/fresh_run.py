#!/usr/bin/env python3
"""Runs qxres_bench_fresh once per process, ROUNDS times for every variant and
size it lists (each round in its own shuffled order, so that a slow minute of
the machine does not fall on one variant), and writes the figures as Google
Benchmark's JSON: every run, then the mean, median, stddev and min aggregates,
which report.py reads like any other program's.

Before any timing it runs COMMAND --check-catalogues, which fails unless the
platform's catalogues answer every key as GetResource does.

Usage: fresh_run.py [--first-only] OUT_JSON ROUNDS COMMAND...
--first-only runs the first-string programs alone.
COMMAND runs the program (e.g. wine-run.sh ./qxres_bench_fresh.exe).
"""
import json
import os
import random
import statistics
import subprocess
import sys
import time


def run(command, *args):
    done = subprocess.run(list(command) + list(args), stdout=subprocess.PIPE, text=True)
    if done.returncode != 0:
        sys.exit("fresh_run: %s failed (%d)" % (" ".join(list(command) + list(args)),
                                                done.returncode))
    return done.stdout


# The first-string programs (first_string.c), beside the load program: ours,
# and the platform's catalogue each build has.
FIRST = [("FirstString_Ours", "qxres_bench_first_ours"),
         ("FirstString_Gettext", "qxres_bench_first_gettext"),
         ("FirstString_Satellite", "qxres_bench_first_satellite"),
         ("FirstString_Floor", "qxres_bench_first_floor")]


def first_programs(command):
    """(name, command) of each first-string program built beside COMMAND's."""
    prefix, program = list(command[:-1]), command[-1]
    folder, base = os.path.split(program)
    ext = ".exe" if base.endswith(".exe") else ""
    found = []
    for name, stem in FIRST:
        path = os.path.join(folder, stem + ext)
        if os.path.exists(path):
            found.append((name, prefix + [path]))
    return found


def run_first(command, data, key, ident):
    """One fresh process: (ns from its main, ns from its start or -1, answer)."""
    start = time.monotonic_ns()  # the child's CLOCK_MONOTONIC too (Linux)
    out = run(command, data, key, str(ident), str(start))
    from_main, from_start, answer = out.split()
    kind, digits = answer.split(":")
    if kind == "u8":
        text = bytes.fromhex(digits).decode("utf-8")
    else:
        text = bytes.fromhex(digits).decode("utf-16-be")
    return int(from_main), int(from_start), text


def catalogue_string(ours):
    """bench_support.h's CatalogueString: what the catalogues hold for our value."""
    s = ours[:-1] if ours.endswith("\n") else ours
    if s.startswith("\n"):
        s = "\\n" + s[1:]
    if s.endswith("\n"):
        s = s[:-1] + "\\n"
    return s


def main():
    args = sys.argv[1:]
    first_only = bool(args) and args[0] == "--first-only"
    if first_only:
        args = args[1:]
    if len(args) < 3:
        sys.exit(__doc__)
    out, rounds, command = args[0], int(args[1]), args[2:]
    # The platform's catalogues must answer as ours does before anything is timed.
    print("catalogues checked: " + run(command, "--check-catalogues").strip(), flush=True)
    cases = [tuple(line.split()) for line in run(command, "--list").splitlines() if line.strip()]
    if first_only:
        cases = []
    elif not cases:
        sys.exit("fresh_run: the program lists no variants")
    times = dict((c, []) for c in cases)
    facts = {}
    # The first string: the last key of the 20,000-entry file (its ID is its
    # line), asked of each program in a process of its own.
    firsts = first_programs(command)
    data = run(command, "--data-folder").strip()  # as the programs name it
    unix = data[2:].replace("\\", "/") if data.startswith("Z:") else data
    with open(os.path.join(unix, "keys20k.txt")) as f:
        keys = f.read().split()
    first_times = dict((name, ([], [])) for name, _ in firsts)
    answers = {}
    order = random.Random(20261223)
    for n in range(rounds):
        todo = [("load", c) for c in cases] + [("first", f) for f in firsts]
        order.shuffle(todo)
        for kind, case in todo:
            if kind == "first":
                name, first = case
                from_main, from_start, text = run_first(first, data, keys[-1], len(keys))
                first_times[name][0].append(from_main)
                first_times[name][1].append(from_start)
                answers.setdefault(name, text)
                continue
            name, entries = case
            ns, loaded, size = (int(x) for x in run(command, name, entries).split())
            times[(name, entries)].append(ns)
            facts.setdefault((name, entries), (loaded, size))
        print("round %d of %d done" % (n + 1, rounds), flush=True)

    # The catalogues must have given the string ours gave (the floor gives
    # the line's bytes undecoded, escapes and all).
    for name, text in answers.items():
        ours = answers.get("FirstString_Ours")
        if name in ("FirstString_Ours", "FirstString_Floor") or ours is None:
            continue
        if text != catalogue_string(ours):
            sys.exit("fresh_run: %s answered %r, ours %r" % (name, text, ours))

    # Every variant must have built the same table: a peer that dropped lines
    # would be timed on less work.
    for name, entries in cases:
        if facts[(name, entries)][0] != int(entries):
            sys.exit("fresh_run: %s loaded %d of %s entries" % (name, facts[(name, entries)][0],
                                                                 entries))

    benchmarks = []
    for name, entries in cases:
        run_name = "%s/%s" % (name, entries)
        loaded, size = facts[(name, entries)]
        base = {"run_name": run_name, "family_index": 0, "repetitions": rounds, "threads": 1,
                "iterations": 1, "time_unit": "ns", "entries": loaded, "bytes": size}
        values = times[(name, entries)]
        for i, ns in enumerate(values):
            b = dict(base, name=run_name, run_type="iteration", repetition_index=i,
                     real_time=ns, cpu_time=ns)
            benchmarks.append(b)
        for agg, value in (("mean", statistics.mean(values)), ("median", statistics.median(values)),
                           ("stddev", statistics.stdev(values) if len(values) > 1 else 0.0),
                           ("min", min(values))):
            benchmarks.append(dict(base, name="%s_%s" % (run_name, agg), run_type="aggregate",
                                   aggregate_name=agg, real_time=value, cpu_time=value))
    for name, (from_main, from_start) in first_times.items():
        for what, values in (("FromMain", from_main), ("FromStart", from_start)):
            if min(values) < 0:
                continue  # no start time on this build
            run_name = "%s/%s" % (name, what)
            base = {"run_name": run_name, "family_index": 0, "repetitions": rounds,
                    "threads": 1, "iterations": 1, "time_unit": "ns", "entries": len(keys)}
            for i, ns in enumerate(values):
                benchmarks.append(dict(base, name=run_name, run_type="iteration",
                                       repetition_index=i, real_time=ns, cpu_time=ns))
            for agg, value in (("mean", statistics.mean(values)),
                               ("median", statistics.median(values)),
                               ("stddev", statistics.stdev(values) if len(values) > 1 else 0.0),
                               ("min", min(values))):
                benchmarks.append(dict(base, name="%s_%s" % (run_name, agg),
                                       run_type="aggregate", aggregate_name=agg,
                                       real_time=value, cpu_time=value))
    context = {"date": time.strftime("%Y-%m-%dT%H:%M:%S%z"), "executable": " ".join(command),
               "rounds": rounds, "fresh_process_per_run": True}
    with open(out, "w") as f:
        json.dump({"context": context, "benchmarks": benchmarks}, f, indent=1)


if __name__ == "__main__":
    main()
