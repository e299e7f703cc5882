#!/usr/bin/env python3
"""Runs loadprobe-cli and sets the meter's mean load per mode beside the kernel's account of
what the process itself spent in that mode: the CPU time of its threads other than the idle
counters (which run at SCHED_IDLE and would otherwise count every idle moment), per second of
the measurement, divided by the processor count. On an otherwise quiet machine the two should
agree: the meter sees the whole machine's load, the kernel's account only this process's.

  scripts/cli-cost.py BUILD/bench/cli/loadprobe-cli [loadprobe-cli arguments...]

Mode boundaries come from the progress lines the CLI writes on standard error when it is not
a terminal (one line as each measurement starts, warm-up included)."""
import os
import subprocess
import sys
import tempfile
import threading
import time

SCHED_IDLE = 5
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(stat_path):
    """(utime + stime in seconds, scheduling policy, start time) from a stat file."""
    with open(stat_path) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS, int(fields[38]), int(fields[19])


def thread_times(pid, idle_seen):
    """(busy seconds, idle-priority seconds) of a process. The process total includes threads
    that have ended (the renderer's mixing thread ends with each device), so the idle counters'
    time is taken off thread by thread, from idle_seen ((thread id, start): latest seconds),
    which keeps the counters that have ended with their meter: their time stays in the total."""
    try:
        total, _, _ = cpu_seconds(f"/proc/{pid}/stat")
        tasks = os.listdir(f"/proc/{pid}/task")
    except (FileNotFoundError, ProcessLookupError):
        return None
    for tid in tasks:
        try:
            seconds, policy, started = cpu_seconds(f"/proc/{pid}/task/{tid}/stat")
        except (FileNotFoundError, ProcessLookupError):
            continue
        if policy == SCHED_IDLE:
            idle_seen[(tid, started)] = seconds  # a thread number can be used again
    idle = sum(idle_seen.values())
    return total - idle, idle


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    cli = os.path.abspath(sys.argv[1])
    workdir = tempfile.mkdtemp(prefix="cli-cost-")
    proc = subprocess.Popen([cli] + sys.argv[2:], cwd=workdir, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    latest = [time.monotonic(), 0.0]  # the newest reading while the process lives

    def poll():
        idle_seen = {}
        while proc.poll() is None:
            times = thread_times(proc.pid, idle_seen)
            if times:
                latest[:] = [time.monotonic(), times[0]]
            time.sleep(0.05)

    poller = threading.Thread(target=poll)
    poller.start()
    marks = []  # (mode line, wall time, busy seconds) as each measurement starts
    for line in proc.stderr:
        line = line.rstrip("\n")
        if line.endswith(" s") and ": " in line:
            marks.append((line.rsplit(":", 1)[0], *latest))
    out, _ = proc.communicate()
    poller.join()
    marks.append(("end", *latest))
    means = [l.split("\t") for l in out.splitlines() if l.count("\t") == 4]
    cpus = os.cpu_count()
    print(f"{'mode':42} {'meter %':>8} {'process CPU %':>14} {'difference':>11}")
    for i in range(len(marks) - 1):
        name, t0, b0 = marks[i]
        _, t1, b1 = marks[i + 1]
        share = 100.0 * (b1 - b0) / (t1 - t0) / cpus
        meter = next((m[4] for m in means if name.startswith(m[0])), "?")
        difference = f"{float(meter) - share:+11.2f}" if meter != "?" else f"{'?':>11}"
        print(f"{name:42} {meter:>8} {share:14.2f} {difference}")
    return proc.returncode


if __name__ == "__main__":
    sys.exit(main())
