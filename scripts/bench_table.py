#!/usr/bin/env python3
"""The table of scripts/bench: every ratio counter ("vs_...") that the
benchmark programs reported, median of the repetitions and the first (cold)
repetition beside it, judged against its goal in bench/goals.txt. A ratio of
the threads' CPU time ("vs_..._cpu", beside a wall-time ratio) is judged
against the goal of the wall-time ratio and counted apart: on a loaded
machine it is the steadier of the two.

Usage: bench_table.py GOALS RESULTS_DIR PROGRAM...
RESULTS_DIR holds <program>.json (Google Benchmark's JSON output),
<program>.load (the load averages before and after the program ran) and
<program>.failed when it did not finish."""

import json
import os
import re
import sys

SUFFIX = re.compile(r"(/(iterations|repeats|threads|min_time|real_time|manual_time|process_time)[^/]*)+$")


def base_name(run_name):
    return SUFFIX.sub("", run_name)


def read_goals(path):
    goals = {}
    order = []
    with open(path) as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            fields = [x.strip() for x in line.split("|")]
            if len(fields) < 4:
                sys.exit(f"{path}:{number}: expected program | benchmark | counter | goal | what")
            program, benchmark, counter, goal = fields[:4]
            what = fields[4] if len(fields) > 4 else ""
            m = re.fullmatch(r"(<=|>=)\s*([0-9.]+)", goal)
            if not m:
                sys.exit(f"{path}:{number}: a goal is '<= x' or '>= x', not '{goal}'")
            key = (program, benchmark, counter)
            goals[key] = (m.group(1), float(m.group(2)), what)
            order.append(key)
    return goals, order


def read_results(directory, program):
    """{(benchmark, counter): {"median": x, "first": y, "error": text}}"""
    path = os.path.join(directory, program + ".json")
    if not os.path.exists(path):
        return None
    try:
        with open(path) as f:
            data = json.load(f)
    except (OSError, ValueError):
        return None
    results = {}
    for entry in data.get("benchmarks", []):
        name = base_name(entry.get("run_name", entry.get("name", "")))
        error = entry.get("error_message") if entry.get("error_occurred") else None
        for counter, value in entry.items():
            if not counter.startswith("vs_") or not isinstance(value, (int, float)):
                continue
            slot = results.setdefault((name, counter), {"median": None, "first": None, "error": None})
            if entry.get("run_type") == "aggregate":
                if entry.get("aggregate_name") == "median":
                    slot["median"] = value
            elif entry.get("repetition_index", 0) == 0 and slot["first"] is None:
                slot["first"] = value
                if entry.get("repetitions", 1) <= 1:
                    slot["median"] = value
        if error:
            results.setdefault((name, "(error)"), {"median": None, "first": None, "error": error})
    return results


def load_of(directory, program):
    path = os.path.join(directory, program + ".load")
    if not os.path.exists(path):
        return ""
    with open(path) as f:
        return " / ".join(line.strip() for line in f if line.strip())


def number(value):
    return "" if value is None else f"{value:.2f}"


def main():
    goals_path, directory, programs = sys.argv[1], sys.argv[2], sys.argv[3:]
    goals, order = read_goals(goals_path)
    print("| program | benchmark | ratio | median | first run | goal | met |")
    print("|---|---|---|---|---|---|---|")
    met = missed = 0
    cpu_met = cpu_missed = 0
    loads = []
    for program in programs:
        results = read_results(directory, program)
        loads.append((program, load_of(directory, program)))
        if results is None:
            print(f"| {program} | (did not run: see {program}.log) | | | | | |")
            missed += sum(1 for key in order if key[0] == program)
            continue
        if os.path.exists(os.path.join(directory, program + ".failed")):
            print(f"| {program} | (ended with an error: see {program}.log) | | | | | |")
        seen = set()
        rows = []
        for key in order:
            if key[0] != program:
                continue
            _, benchmark, counter = key
            seen.add((benchmark, counter))
            rows.append((benchmark, counter, results.get((benchmark, counter)), goals[key]))
            cpu = counter + "_cpu"
            if (benchmark, cpu) in results:
                seen.add((benchmark, cpu))
                rows.append((benchmark, cpu, results[(benchmark, cpu)], goals[key]))
        for (benchmark, counter), slot in sorted(results.items()):
            if (benchmark, counter) not in seen:
                rows.append((benchmark, counter, slot, None))
        for benchmark, counter, slot, goal in rows:
            is_cpu = counter.endswith("_cpu")
            if slot is not None and slot["error"]:
                print(f"| {program} | {benchmark} | | | | | error: {slot['error']} |")
                continue
            median = slot["median"] if slot else None
            first = slot["first"] if slot else None
            if goal is None:
                print(f"| {program} | {benchmark} | {counter} | {number(median)} | {number(first)} | | |")
                continue
            sign, limit, _ = goal
            if median is None:
                verdict = "not reported"
                ok = False
            else:
                ok = (median <= limit) if sign == "<=" else (median >= limit)
                verdict = "met" if ok else "MISSED"
            if is_cpu:
                cpu_met, cpu_missed = cpu_met + ok, cpu_missed + (not ok)
            else:
                met, missed = met + ok, missed + (not ok)
            shown_goal = ("at most " if sign == "<=" else "at least ") + f"{limit:g}"
            print(f"| {program} | {benchmark} | {counter} | {number(median)} | {number(first)} | {shown_goal} |"
                  f" {verdict} |")
    print()
    print(f"Goals met: {met}, missed: {missed}.")
    if cpu_met or cpu_missed:
        print(f"By CPU time: met {cpu_met}, missed {cpu_missed}.")
    print()
    print("Load averages (1, 5, 15 min) before / after each program:")
    for program, load in loads:
        print(f"- {program}: {load}")


if __name__ == "__main__":
    main()
