#!/usr/bin/env python3
"""Median CPU time of compiling one unit of a build, without the compiler cache.

Usage: tools/compile_time.py BUILD_DIR SOURCE_SUFFIX [RUNS]
  e.g. tools/compile_time.py build interaction/Door.cpp 5
Reads BUILD_DIR/compile_commands.json, runs the unit's compile command RUNS times (the object goes
to a temporary file) and prints the median of user + system time of the compiler.
"""
import json
import os
import resource
import shlex
import statistics
import subprocess
import sys
import tempfile


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    build, suffix = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    try:
        commands = json.load(open(os.path.join(build, 'compile_commands.json')))
    except OSError as e:
        print(f"compile_time: {e}", file=sys.stderr)
        return 1
    unit = next((c for c in commands if c['file'].endswith(suffix)), None)
    if unit is None:
        print(f"compile_time: no unit ending in {suffix} in {build}", file=sys.stderr)
        return 1
    args = shlex.split(unit['command'])
    if 'ccache' in os.path.basename(args[0]):
        args = args[1:]
    out = tempfile.NamedTemporaryFile(suffix='.o', delete=False).name
    args[args.index('-o') + 1] = out
    times = []
    try:
        for _ in range(runs):
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            subprocess.run(args, cwd=unit['directory'], check=True)
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            times.append(after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
    except subprocess.CalledProcessError as e:
        print(f"compile_time: the compiler failed ({e.returncode})", file=sys.stderr)
        return 1
    finally:
        os.unlink(out)
    print(f"{suffix}: median {statistics.median(times):.2f} s CPU over {runs} runs "
          f"({', '.join(f'{t:.2f}' for t in times)})")
    return 0


if __name__ == '__main__':
    sys.exit(main())
