#!/usr/bin/env python3
"""Runs gloam_bench, takes the fastest of N repetitions of each benchmark (the
machine is shared, so the minimum is the least disturbed figure) and prints each
`*_Gloam*` benchmark beside its `*_Detour*` twin with the ratio.

usage: tools/bench_ratios.py build/bench/gloam_bench [filter] [repetitions]
"""
import json, subprocess, sys

exe = sys.argv[1]
flt = sys.argv[2] if len(sys.argv) > 2 else "."
reps = sys.argv[3] if len(sys.argv) > 3 else "10"
out = subprocess.run([exe, f"--benchmark_filter={flt}", f"--benchmark_repetitions={reps}",
                      "--benchmark_format=json"], capture_output=True, text=True, check=True).stdout
best = {}
for b in json.loads(out)["benchmarks"]:
    if b.get("run_type") != "iteration":
        continue
    name, t = b["run_name"], b["cpu_time"]
    unit = b["time_unit"]
    if name not in best or t < best[name][0]:
        best[name] = (t, unit)
for name, (t, unit) in sorted(best.items()):
    line = f"{name:40s} {t:12.1f} {unit}"
    if "_Gloam" in name:
        twin = name.replace("_Gloam", "_Detour")
        if twin in best:
            line += f"   x{t / best[twin][0]:.2f} of bare Detour"
    print(line)
