#!/usr/bin/env python3
"""Prints the ratios of benchmark runs against their goals.

Arguments: the goals file (bench/goals.txt) and a directory of Google
Benchmark JSON outputs, one a program (<program>.json), each holding
several repetitions. For each ratio: the median over the repetitions, the
first (cold) round (the counter <ratio>_first of the first repetition when
the program reports it, else the first repetition's ratio), the goal and
whether the median meets it. Ratios without a goal are counters named vs_*
or holding '/'.
"""
import json
import os
import statistics
import sys


def read_goals(path):
    goals = []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            program, name, counter, goal = [field.strip() for field in line.split("|")]
            relation, value = goal.split()
            goals.append((program, name, counter, relation, float(value)))
    return goals


def is_ratio(counter):
    return (counter.startswith("vs_") or "/" in counter) and not counter.endswith("_first")


def runs_of(path):
    """{benchmark name: [(repetition, {counter: value}, error)]} of the program's output."""
    with open(path) as f:
        data = json.load(f)
    runs = {}
    for b in data.get("benchmarks", []):
        if b.get("run_type") != "iteration":
            continue
        name = b.get("run_name", b["name"])
        counters = {k: v for k, v in b.items() if isinstance(v, (int, float)) and (is_ratio(k) or k.endswith("_first"))}
        runs.setdefault(name, []).append((b.get("repetition_index", 0), counters, b.get("error_message")))
    return runs


def main():
    goals = read_goals(sys.argv[1])
    directory = sys.argv[2]
    rows = []
    for file in sorted(os.listdir(directory)):
        if not file.endswith(".json"):
            continue
        program = file[:-5]
        try:
            runs = runs_of(os.path.join(directory, file))
        except (OSError, ValueError) as e:
            rows.append((program, "(no output: %s)" % e, "", "", "", "", ""))
            continue
        for name, reps in runs.items():
            reps.sort(key=lambda r: r[0])
            errors = [r[2] for r in reps if r[2]]
            counters = sorted({c for _, cs, _ in reps for c in cs if is_ratio(c)})
            if errors and not counters:
                rows.append((program, name, "", "", "", "", "error: " + errors[0]))
            for counter in counters:
                values = [cs[counter] for _, cs, _ in reps if counter in cs]
                median = statistics.median(values)
                first = reps[0][1].get(counter + "_first", values[0])
                goal = next((g for g in goals if g[0] == program and name.startswith(g[1]) and g[2] == counter), None)
                if goal is None:
                    verdict, goal_text = "no goal", ""
                else:
                    met = median <= goal[4] if goal[3] == "<=" else median >= goal[4]
                    verdict, goal_text = ("met" if met else "MISSED"), "%s %g" % (goal[3], goal[4])
                rows.append((program, name, counter, "%.2f" % median, "%.2f" % first, goal_text, verdict))
    header = ("program", "benchmark", "ratio", "median", "cold", "goal", "")
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    for r in [header] + rows:
        print("  ".join(str(v).ljust(w) for v, w in zip(r, widths)).rstrip())
    missed = sum(1 for r in rows if r[6] == "MISSED")
    print("\n%d ratios, %d with a goal, %d missed" % (len(rows), sum(1 for r in rows if r[5]), missed))


if __name__ == "__main__":
    main()
