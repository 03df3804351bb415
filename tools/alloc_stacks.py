#!/usr/bin/env python3
"""Reads the allocation stacks that gloam_bench prints with GLOAM_BENCH_ALLOC_TRACE=1 and shows
each with its source lines (addr2line), the project's own frames only.

    GLOAM_BENCH_ALLOC_TRACE=1 build/bench/gloam_bench --benchmark_filter=StressLevel 2> stacks.txt
    python3 tools/alloc_stacks.py stacks.txt build/bench/gloam_bench [FRAMES]

Only the last report in the file is read (a benchmark reports once per run it makes; the last is
the timed one). FRAMES (default 8) is how many of the project's frames to show per stack.
"""

import re
import subprocess
import sys


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    text = open(argv[0], encoding="utf-8", errors="replace").read()
    binary = argv[1]
    keep = int(argv[2]) if len(argv) > 2 else 8
    reports = text.split("== allocation stacks")
    if len(reports) < 2:
        print("no allocation stacks in", argv[0])
        return 1
    name = re.escape(binary.rsplit("/", 1)[-1])
    for block in reports[-1].split("\n-- ")[1:]:
        lines = block.strip().split("\n")
        offsets = [m.group(1) for line in lines[1:] for m in [re.search(name + r"\(\+(0x[0-9a-f]+)\)", line)] if m]
        out = subprocess.run(["addr2line", "-f", "-C", "-i", "-p", "-e", binary] + offsets,
                             capture_output=True, text=True).stdout
        frames = [f.strip() for f in out.split("\n") if " at /" in f and "/usr/" not in f]
        print("--", lines[0])
        for f in frames[:keep]:
            f = f.replace("(inlined by) ", "").replace("(anonymous namespace)", "{anon}")
            fn, where = f.rsplit(" at ", 1)
            print("   ", fn.split("(")[0][:90], "at", where)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
