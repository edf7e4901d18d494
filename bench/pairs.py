#!/usr/bin/python3
"""Two whole processes timed as interleaved pairs: A B, B A, A B, ... after untimed warm-up runs.

    bench/pairs.py [-n RUNS] [--warmup N] [--label TEXT] --vs 'COMMAND_B' -- COMMAND_A [ARG ...]

Each run is timed from the start of the process to its exit (start-up included), on a monotonic
clock; its processor time (user + system) is the system's accounting of the finished child.
Which command goes first alternates pair by pair, and the ratio A/B is taken within each pair,
so that a change in the machine's load during the call reaches both sides of a pair alike: the
figure to quote is the MEDIAN of the pairs' ratios, with its lowest and highest as the spread.
A difference of two medians taken apart would not hold on a shared machine.

COMMAND_B is one string split as a shell splits words; neither command gets a shell (write
sh -c '...' for a redirection). Their output is thrown away. A command that fails stops the call.
Prints one line per call (with --table, a row of a Markdown table: label, the two medians, the
median ratio and its spread):

    LABEL  A median .. s  B median .. s  ratio A/B median .. (min .., max ..)  cpu ratio .. n=..
"""

import argparse
import os
import shlex
import statistics
import subprocess
import sys
import time


def timed(cmd):
    """Wall seconds and processor seconds of one whole process."""
    start = time.monotonic()
    proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit(f"pairs.py: {shlex.join(cmd)} ended with status {proc.returncode}")
    return wall, usage.ru_utime + usage.ru_stime


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("-n", "--runs", type=int, default=5, help="timed pairs (default 5)")
    ap.add_argument("--warmup", type=int, default=1, help="untimed runs of each command first (default 1)")
    ap.add_argument("--label", default="", help="the line's first column")
    ap.add_argument("--table", action="store_true", help="print the line as a row of a Markdown table")
    ap.add_argument("--vs", required=True, help="command B, the yardstick")
    ap.add_argument("command", nargs=argparse.REMAINDER, help="-- command A and its arguments")
    args = ap.parse_args()
    a = args.command[1:] if args.command[:1] == ["--"] else args.command
    b = shlex.split(args.vs)
    if not a or not b or args.runs < 1:
        ap.error("needs --vs 'COMMAND_B' -- COMMAND_A and at least one run")

    for _ in range(args.warmup):
        timed(a)
        timed(b)
    wall_a, wall_b, cpu_a, cpu_b = [], [], [], []
    for i in range(args.runs):
        for cmd, wall, cpu in ((a, wall_a, cpu_a), (b, wall_b, cpu_b))[:: 1 if i % 2 == 0 else -1]:
            w, c = timed(cmd)
            wall.append(w)
            cpu.append(c)
    ratios = [x / y for x, y in zip(wall_a, wall_b)]
    cpu_ratios = [x / y for x, y in zip(cpu_a, cpu_b) if y > 0]
    if args.table:
        print(f"| {args.label} | {statistics.median(wall_a):.2f} s | {statistics.median(wall_b):.2f} s"
              f" | **{statistics.median(ratios):.2f}** ({min(ratios):.2f}–{max(ratios):.2f}, {args.runs} pairs) |",
              flush=True)
        return
    print(f"{args.label:<28} A median {statistics.median(wall_a):7.3f} s  B median {statistics.median(wall_b):7.3f} s"
          f"  ratio A/B median {statistics.median(ratios):5.2f} (min {min(ratios):.2f}, max {max(ratios):.2f})"
          f"  cpu ratio {statistics.median(cpu_ratios) if cpu_ratios else float('nan'):5.2f}  n={args.runs}",
          flush=True)


if __name__ == "__main__":
    main()
