#!/usr/bin/env python3
"""Prints every figure of the goals file beside its goal, from the JSON results of one bench run."""
import json
import pathlib
import sys

TO_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def load_runs(results_dir):
    runs = {}
    for path in sorted(pathlib.Path(results_dir).glob("*.json")):
        try:
            data = json.loads(path.read_text())
        except (OSError, ValueError):
            continue
        runs[path.stem] = [b for b in data.get("benchmarks", []) if b.get("run_type", "iteration") == "iteration"
                           or b.get("aggregate_name") == "median"]
    return runs


def case_name(benchmark):
    name = benchmark.get("run_name") or benchmark["name"]
    return name.removeprefix("verdane::")


def find(runs, executable, case):
    name, _, counter = case.partition(":")
    for benchmark in runs.get(executable, []):
        full = case_name(benchmark)
        if full == name or full.startswith(name + "/"):
            if counter:
                value = benchmark.get(counter)
                return None if value is None else float(value)
            return float(benchmark["real_time"]) * TO_NS[benchmark.get("time_unit", "ns")]
    return None


def main(goals_path, results_dir):
    runs = load_runs(results_dir)
    rows = []
    for line in pathlib.Path(goals_path).read_text().splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        what, executable, ours, anchor, goal = line.split("\t")
        limit = float(goal.removeprefix("<="))
        mine = find(runs, executable, ours)
        base = None if anchor == "-" else find(runs, executable, anchor)
        if mine is None or (anchor != "-" and not base):
            rows.append((what, "not run", goal, "missing"))
            continue
        if anchor == "-":
            figure, shown = mine, f"{mine:.1f}"
        else:
            figure = mine / base
            shown = f"{figure:.2f}x"
        rows.append((what, shown, goal, "met" if figure <= limit else "missed"))
    width = max(len(r[0]) for r in rows)
    print(f"{'what':<{width}}  {'figure':>9}  {'goal':>7}  result")
    for what, shown, goal, verdict in rows:
        print(f"{what:<{width}}  {shown:>9}  {goal:>7}  {verdict}")
    missed = sum(1 for r in rows if r[3] != "met")
    print(f"{len(rows) - missed} of {len(rows)} figures met their goals")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
