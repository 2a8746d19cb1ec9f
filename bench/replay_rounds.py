#!/usr/bin/env python3
"""The golden replays' speed, in many short rounds on one core, and two
builds side by side. On a shared or virtual machine the load from outside
moves a single run of kaplix_replay_bench by a quarter or more; it only ever
adds time, so the lower quartile of many short rounds moves far less than
their median, and rounds of two builds taken in turns see the same machine.

Usage: bench/replay_rounds.py [--rounds 30] [--min-time 0.05] [--core N]
                              BENCH [BENCH_B]

BENCH is a Release build's bench/kaplix_replay_bench, with the
kaplix_replay_forker built beside it; the core is by default the highest
this process may use. Per replay, for child_cpu_us (the
replaying process's processor time) and for wall_us (from its fork to the
end of its wait): the lower quartile and the median over the rounds, the
times real time each gives, and the most a replay may take at 20,000 times
real time. With BENCH_B, the same for it and the ratio B/A of each."""

import argparse
import json
import os
import statistics
import subprocess
import sys

GOAL = 20000  # times real time
FIGURES = ("child_cpu_us", "wall_us")


def lower_quartile(values):
    return sorted(values)[(len(values) - 1) // 4]


def one_round(bench, min_time, core):
    try:
        out = subprocess.run(
            [bench, f"--benchmark_min_time={min_time}", "--benchmark_format=json"],
            capture_output=True, text=True, check=True,
            preexec_fn=lambda: os.sched_setaffinity(0, {core})).stdout
    except (OSError, subprocess.SubprocessError) as e:
        sys.exit(f"{bench}: {e}")
    results = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("error_occurred"):
            sys.exit(f"{bench}: {b['name']}: {b.get('error_message', 'failed')}")
        name = b["name"].removesuffix("/real_time").split("/")[-1]
        # The bench gives the replayed game's length only as a ratio.
        game_seconds = b["child_cpu_us"] * b.get("cpu_times_real_time", 0) / 1e6
        figures = {f: b[f] for f in FIGURES if f in b}
        # A build from before wall_us gives it only as a ratio too.
        if "wall_us" not in figures and b.get("times_real_time"):
            figures["wall_us"] = game_seconds * 1e6 / b["times_real_time"]
        results[name] = (figures, game_seconds)
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=30)
    parser.add_argument("--min-time", type=float, default=0.05)
    parser.add_argument("--core", type=int, default=max(os.sched_getaffinity(0)))
    parser.add_argument("benches", nargs="+", metavar="BENCH")
    args = parser.parse_args()
    if len(args.benches) > 2:
        parser.error("one build, or two side by side")
    if args.core not in os.sched_getaffinity(0):
        parser.error(f"core {args.core} is not one this process may use")

    measured = {bench: {} for bench in args.benches}
    game_seconds = {}
    for _ in range(args.rounds):
        for bench in args.benches:
            for name, (figures, seconds) in one_round(bench, args.min_time, args.core).items():
                for figure, us in figures.items():
                    measured[bench].setdefault((name, figure), []).append(us)
                if seconds:
                    game_seconds[name] = seconds

    print(f"{args.rounds} rounds of {args.min_time} s on core {args.core}; "
          f"microseconds (times real time)")
    rows = dict.fromkeys(key for bench in args.benches for key in measured[bench])
    for name, figure in rows:
        line = f"{name:20} {figure:13}"
        quartiles = []
        for bench in args.benches:
            values = measured[bench].get((name, figure))
            if not values:
                line += "  (not given)"
                continue
            q, m = lower_quartile(values), statistics.median(values)
            quartiles.append((q, m))
            if name in game_seconds:
                g = game_seconds[name]
                line += f"  p25 {q:6.0f} ({g * 1e6 / q:6.0f}x) median {m:6.0f} ({g * 1e6 / m:6.0f}x)"
            else:
                line += f"  p25 {q:6.0f} median {m:6.0f}"
        if name in game_seconds:
            line += f"  at {GOAL}x: {game_seconds[name] * 1e6 / GOAL:5.0f}"
        if len(quartiles) == 2:
            (qa, ma), (qb, mb) = quartiles
            line += f"  B/A p25 {qb / qa:.3f} median {mb / ma:.3f}"
        print(line)


if __name__ == "__main__":
    main()
