#!/usr/bin/env python3
"""Runs the paired benchmarks of gloam_bench (ours beside bare, interleaved in one run: their
counters ours_ns, bare_ns and ratio) N times and prints, for each pair, the median of each side and
of the ratio, and the ratio's range over the repetitions.

usage: tools/bench_ratios.py build/bench/gloam_bench [filter] [repetitions]
Run it pinned to one core: taskset -c 2 tools/bench_ratios.py build/bench/gloam_bench Pair 5
"""
import json, statistics, subprocess, sys

exe = sys.argv[1]
flt = sys.argv[2] if len(sys.argv) > 2 else "Pair"
reps = sys.argv[3] if len(sys.argv) > 3 else "5"
out = subprocess.run([exe, f"--benchmark_filter={flt}", f"--benchmark_repetitions={reps}",
                      "--benchmark_format=json"], capture_output=True, text=True, check=True).stdout
runs = {}
for b in json.loads(out)["benchmarks"]:
    if b.get("run_type") != "iteration" or "ratio" not in b:
        continue
    runs.setdefault(b["run_name"], []).append(b)


def fmt(ns):
    return f"{ns / 1000:.2f} us" if ns >= 1000 else f"{ns:.1f} ns"


print(f"{'pair':45} {'ours':>12} {'bare':>12} {'ratio':>7}  range")
for name, rs in runs.items():
    ours = statistics.median(r["ours_ns"] for r in rs)
    bare = statistics.median(r["bare_ns"] for r in rs)
    ratios = [r["ratio"] for r in rs]
    print(f"{name:45} {fmt(ours):>12} {fmt(bare):>12} {statistics.median(ratios):7.2f}  "
          f"{min(ratios):.2f}-{max(ratios):.2f}")
