#!/usr/bin/env python3
"""Prints the ratios of benchmark runs against their goals.

Arguments: the goals file (bench/goals.txt), the directory of one run of
scripts/bench and, optionally, a Markdown file to write the same table to.
The directory holds, for each program, its Google Benchmark JSON output
(<program>.json, several repetitions) and its exit status and the machine's
load before and after it (<program>.status: "exit load-before load-after",
or "missing" for a program that was not built), and run.txt: the lines of
the run's heading (date, machine, cores).

For each ratio: the median over the repetitions, the median of the ratio of
the threads' CPU times (the counter <ratio>_cpu) where the program reports
it, the first round (the counter <ratio>_first of the first repetition: the
benchmark's first iteration in the program's first run, whose conditions
each program's head comment tells; without that counter the first
repetition's ratio), the goal, whether the median meets it, and the load
average over the last minute before and after the program ran. Ratios are
counters named vs_* or holding '/'; a median marked * comes of runs of one
iteration, first rounds alone. A benchmark that ended with an error (its
outputs differed from the baseline's, or its path failed), a program that
failed or was not built, and a goal whose benchmark reported nothing are
rows of their own marked FAILED, and the exit status is then 1.
"""
import json
import os
import re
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
    return (counter.startswith("vs_") or "/" in counter) and not counter.endswith(("_first", "_cpu"))


def runs_of(path):
    """{benchmark name: [(repetition, {counter: value}, error)]} of the program's output."""
    with open(path) as f:
        data = json.load(f)
    runs = {}
    for b in data.get("benchmarks", []):
        if b.get("run_type") != "iteration":
            continue
        # The run's settings that Google Benchmark adds to the name are left out.
        name = re.sub(r"/(min_time|iterations|repeats|manual_time|real_time|process_time)[^/]*", "",
                      b.get("run_name", b["name"]))
        counters = {k: v for k, v in b.items() if isinstance(v, (int, float)) and (is_ratio(k) or k.endswith(("_first", "_cpu")))}
        counters["iterations"] = b.get("iterations", 0)
        error = b.get("error_message") if b.get("error_occurred") or b.get("error_message") else None
        runs.setdefault(name, []).append((b.get("repetition_index", 0), counters, error))
    return runs


def status_of(directory, program):
    """(exit status or None when not built, load before, load after)."""
    try:
        with open(os.path.join(directory, program + ".status")) as f:
            fields = f.read().split()
    except OSError:
        return (None, "", "")
    if not fields or fields[0] == "missing":
        return (None, "", "")
    return (int(fields[0]), fields[1] if len(fields) > 1 else "", fields[2] if len(fields) > 2 else "")


def rows_of(goals, directory):
    programs = sorted({f.rsplit(".", 1)[0] for f in os.listdir(directory) if f.endswith((".json", ".status"))})
    rows = []
    for program in programs:
        code, before, after = status_of(directory, program)
        load = "%s -> %s" % (before, after) if before else ""
        if code is None:
            rows.append((program, "(not built)", "", "", "", "", "", "FAILED", ""))
            continue
        if code != 0:
            rows.append((program, "(program exit status %d)" % code, "", "", "", "", "", "FAILED", load))
        try:
            runs = runs_of(os.path.join(directory, program + ".json"))
        except (OSError, ValueError) as e:
            rows.append((program, "(no output: %s)" % e, "", "", "", "", "", "FAILED", load))
            continue
        reported = set()
        for name, reps in runs.items():
            reps.sort(key=lambda r: r[0])
            errors = [r[2] for r in reps if r[2]]
            if errors:
                rows.append((program, name, "", "", "", "", "", "FAILED: " + errors[0], load))
                continue
            counters = sorted({c for _, cs, _ in reps for c in cs if is_ratio(c)})
            for counter in counters:
                values = [cs[counter] for _, cs, _ in reps if counter in cs]
                cpu = [cs[counter + "_cpu"] for _, cs, _ in reps if counter + "_cpu" in cs]
                median = statistics.median(values)
                first = reps[0][1].get(counter + "_first", values[0])
                # A run of one iteration has no steady state: its ratio is a first round's.
                single = any(cs.get("iterations", 2) < 2 for _, cs, _ in reps)
                goal = next((g for g in goals if g[0] == program and name.startswith(g[1]) and g[2] == counter), None)
                if goal is None:
                    verdict, goal_text = "no goal", ""
                else:
                    reported.add(goal)
                    met = median <= goal[4] if goal[3] == "<=" else median >= goal[4]
                    verdict, goal_text = ("met" if met else "MISSED"), "%s %g" % (goal[3], goal[4])
                rows.append((program, name, counter, "%.2f%s" % (median, "*" if single else ""),
                             "%.2f" % statistics.median(cpu) if cpu else "",
                             "%.2f" % first, goal_text, verdict, load))
        for g in goals:
            if g[0] == program and g not in reported and not any(r[0] == program and r[1].startswith(g[1]) for r in rows):
                rows.append((program, g[1] + " (no result)", g[2], "", "", "", "%s %g" % (g[3], g[4]), "FAILED", load))
    return rows


HEADER = ("program", "benchmark", "ratio", "median", "cpu", "first round", "goal", "", "load")


def main():
    goals = read_goals(sys.argv[1])
    directory = sys.argv[2]
    markdown = sys.argv[3] if len(sys.argv) > 3 else None
    rows = rows_of(goals, directory)
    failed = sum(1 for r in rows if r[7].startswith("FAILED"))
    missed = sum(1 for r in rows if r[7] == "MISSED")
    summary = "%d ratios, %d with a goal, %d missed; %d failures" % (
        sum(1 for r in rows if r[2]), sum(1 for r in rows if r[6]), missed, failed)
    if any(r[3].endswith("*") for r in rows):
        summary += " (* a run of one iteration: its median is of first rounds)"
    widths = [max(len(str(r[i])) for r in rows + [HEADER]) for i in range(len(HEADER))]
    for r in [HEADER] + rows:
        print("  ".join(str(v).ljust(w) for v, w in zip(r, widths)).rstrip())
    print("\n" + summary)
    if markdown:
        try:
            with open(os.path.join(directory, "run.txt")) as f:
                heading = f.read().strip()
        except OSError:
            heading = ""
        with open(markdown, "w") as out:
            out.write("# Benchmark results\n\n")
            out.write("The latest table of `scripts/bench` (written by it). Each ratio is the project's path\n"
                      "against its baseline in the same run, both paths' outputs compared first; the median is\n"
                      "over the runs, \"cpu\" the median ratio of the threads' CPU times, the first round the\n"
                      "ratio of the benchmark's first iteration in the first run (what it meets is told in the\n"
                      "head comment of its program in `bench/`), \"load\" the load average over the last minute\n"
                      "before and after the program. Goals: `bench/goals.txt`.\n\n")
            if heading:
                out.write(heading + "\n\n")
            out.write("| " + " | ".join(HEADER) + " |\n")
            out.write("|" + " --- |" * len(HEADER) + "\n")
            for r in rows:
                out.write("| " + " | ".join(str(v).replace("|", "\\|") for v in r) + " |\n")
            out.write("\n" + summary + "\n")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
