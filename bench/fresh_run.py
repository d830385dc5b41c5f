#!/usr/bin/env python3
"""Runs qxres_bench_fresh once per process, ROUNDS times for every variant and
size it lists (each round in its own shuffled order, so that a slow minute of
the machine does not fall on one variant), and writes the figures as Google
Benchmark's JSON: every run, then the mean, median, stddev and min aggregates,
which report.py reads like any other program's.

Before any timing it runs COMMAND --check-catalogues, which fails unless the
platform's catalogues answer every key as GetResource does.

Usage: fresh_run.py OUT_JSON ROUNDS COMMAND...
COMMAND runs the program (e.g. wine-run.sh ./qxres_bench_fresh.exe).
"""
import json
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


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    out, rounds, command = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    # The platform's catalogues must answer as ours does before anything is timed.
    print("catalogues checked: " + run(command, "--check-catalogues").strip(), flush=True)
    cases = [tuple(line.split()) for line in run(command, "--list").splitlines() if line.strip()]
    if not cases:
        sys.exit("fresh_run: the program lists no variants")
    times = dict((c, []) for c in cases)
    facts = {}
    order = random.Random(20261223)
    for n in range(rounds):
        todo = list(cases)
        order.shuffle(todo)
        for name, entries in todo:
            ns, loaded, size = (int(x) for x in run(command, name, entries).split())
            times[(name, entries)].append(ns)
            facts.setdefault((name, entries), (loaded, size))
        print("round %d of %d done" % (n + 1, rounds), flush=True)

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
    context = {"date": time.strftime("%Y-%m-%dT%H:%M:%S%z"), "executable": " ".join(command),
               "rounds": rounds, "fresh_process_per_run": True}
    with open(out, "w") as f:
        json.dump({"context": context, "benchmarks": benchmarks}, f, indent=1)


if __name__ == "__main__":
    main()
