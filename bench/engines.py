#!/usr/bin/python3
"""Campaign engines on the test cluster of tests/campaign/engines.py (run as root; it stands the
cluster and the ssh hosts up for the measurement and down after it):

  E1  throughput of the Slurm array path (vantrix-campaign --slurm --wait) on COUNT recordings of
      SIZE over N = 2 and 3 compute nodes against one node (the others drained), in the same
      round: the whole command's wall time and the span of the tasks (sacct's first start to
      last end, whole seconds)                                              target: >= 0.7 N
  E2  engine overhead per short recording (SHORT recordings of 40 s of flight): wall time per
      recording of the array path, one allocation with --launcher, Snakemake on Slurm and
      GNU parallel over three ssh hosts, each against the local campaign with as many jobs at
      a time (-j 6: three nodes of two processors)
  E3  a 1 GiB recording by vantrix-job: wall time and peak memory (the Slurm requests of the
      Snakemake profile are sized from it)

Usage: bench/engines.py [--build DIR] [--count N] [--size SIZE] [--short N] [--rounds N]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from datetime import datetime

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "campaign"))
import engines as engines_module  # noqa: E402

SLURM = ["--partition", "batch", "--account", "flighttest", "--time", "30", "--mem", "400M"]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--count", type=int, default=64)
    parser.add_argument("--size", default="256MiB")
    parser.add_argument("--short", type=int, default=32)
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("--skip-gib", action="store_true", help="leave out E3")
    args = parser.parse_args()
    bin_dir = os.path.join(args.build, "bin")
    synth = os.path.join(args.build, "tools", "vantrix-synth")
    state = tempfile.mktemp(prefix="vantrix-bench-engines-", suffix=".json")
    engines = engines_module.up(state, os.getpid())
    try:
        data = tempfile.mkdtemp(dir=engines.state["data_root"])
        run_all(args, engines, bin_dir, synth, data)
    finally:
        engines_module.down(state)


def head(engines, *command, env=None, cwd=None):
    full = engines.env()
    full.update(env or {})
    started = time.monotonic()
    result = subprocess.run(engines.enter("head") + list(command), capture_output=True, text=True,
                            stdin=subprocess.DEVNULL, env=full, cwd=cwd)
    if result.returncode not in (0, 1):
        sys.exit(f"{command[0]} failed ({result.returncode}): {result.stderr[-2000:]}")
    return time.monotonic() - started, result


def make(synth, folder, count, options):
    os.makedirs(folder, exist_ok=True)
    for i in range(count):
        subprocess.run([synth, *options, "--seed", str(i + 1), "-o", os.path.join(folder, f"r{i:03d}.bin")], check=True,
                       capture_output=True)
    for name in os.listdir(folder):  # read once: the page cache is warm for every side
        with open(os.path.join(folder, name), "rb") as f:
            while f.read(1 << 20):
                pass


def task_span(engines, stderr):
    """Seconds from the first task's start to the last one's end, from sacct."""
    line = [l for l in stderr.splitlines() if "job array" in l][0]
    array = line.split("job array ")[1].split(":")[0]
    _, result = head(engines, "sacct", "-n", "-X", "-P", "-j", array, "-o", "Start,End")
    starts, ends = [], []
    for row in result.stdout.split():
        start, end = row.split("|")
        starts.append(datetime.fromisoformat(start))
        ends.append(datetime.fromisoformat(end))
    return max(1.0, (max(ends) - min(starts)).total_seconds())  # whole seconds


def nodes(engines, count):
    for i, node in enumerate(engines_module.COMPUTE_NODES):
        state = "resume" if i < count else "drain"
        head(engines, "scontrol", "update", f"nodename={node}", f"state={state}", "reason=bench")


def run_all(args, engines, bin_dir, synth, data):
    campaign = os.path.join(bin_dir, "vantrix-campaign")
    big = os.path.join(data, "big")
    make(synth, big, args.count, ["--size", args.size])
    print(f"E1: {args.count} recordings of {args.size}, array path (--slurm --wait), {args.rounds} rounds")
    figures = {n: [] for n in (1, 2, 3)}
    for r in range(args.rounds):
        for n in (1, 2, 3):
            nodes(engines, n)
            out = os.path.join(data, f"e1-{r}-{n}")
            # One thread a run: a task has one processor, as the cluster would enforce with cgroups.
            wall, result = head(engines, campaign, big, out, "--slurm", "--wait", *SLURM, env={"VANTRIX_THREADS": "1"})
            figures[n].append((wall, task_span(engines, result.stderr)))
            shutil.rmtree(out)
    nodes(engines, 3)
    one_wall = statistics.median(w for w, _ in figures[1])
    one_span = statistics.median(s for _, s in figures[1])
    for n in (1, 2, 3):
        wall = statistics.median(w for w, _ in figures[n])
        span = statistics.median(s for _, s in figures[n])
        print(f"  N={n}: whole command {wall:6.1f} s (x{one_wall / wall:4.2f}), task span {span:5.0f} s "
              f"(x{one_span / span:4.2f}); target x{0.7 * n:.1f} for N>1")

    short = os.path.join(data, "short")
    make(synth, short, args.short, ["--duration", "40"])
    print(f"E2: {args.short} recordings of 40 s of flight, seconds per recording (median of {args.rounds})")
    hosts = os.path.join(data, "hosts")
    with open(hosts, "w") as f:
        for short_name in engines_module.SHARED_HOSTS:
            f.write(f"2/{engines.ssh_login(short_name)}\n")
    allocation = os.path.join(data, "allocation.sh")
    sides = {
        "local -j 6": lambda out: head(engines, campaign, short, out, "-j", "6")[0],
        "Slurm array": lambda out: head(engines, campaign, short, out, "--slurm", "--wait", *SLURM)[0],
        "allocation": lambda out: (write_allocation(allocation, campaign, short, out),
                                   head(engines, "sbatch", "--wait", "-N3", "--ntasks-per-node=2",
                                        "--mem-per-cpu=400M", "-o", out + ".log", allocation, cwd=data)[0])[1],
        "Snakemake": lambda out: head(engines, "snakemake", "--snakefile", os.path.join(ROOT, "campaign", "Snakefile"),
                                      "--profile", os.path.join(ROOT, "campaign", "profiles", "slurm"),
                                      "--directory", out + ".work", "--config", f"recordings={short}",
                                      f"out={out}", f"bin={bin_dir}", "suffix=.bin")[0],
        "ssh, 3 hosts": lambda out: head(engines, campaign, short, out, "--hosts", hosts)[0],
    }
    times = {name: [] for name in sides}
    for r in range(args.rounds):
        for name, side in sides.items():
            out = os.path.join(data, f"e2-{r}-{name.split()[0]}")
            times[name].append(side(out) / args.short)
            shutil.rmtree(out, ignore_errors=True)
    local = statistics.median(times["local -j 6"])
    for name in sides:
        t = statistics.median(times[name])
        print(f"  {name:13s} {t:7.3f} s a recording  (x{t / local:6.1f} the local campaign's)")

    if not args.skip_gib:
        gib = os.path.join(data, "gib.bin")
        subprocess.run([synth, "--size", "1GiB", "-o", gib], check=True, capture_output=True)
        started = time.monotonic()
        job = subprocess.Popen([os.path.join(bin_dir, "vantrix-job"), gib, os.path.join(data, "gib-run")],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(job.pid, 0)  # the job and the vantrix run it waited for
        wall = time.monotonic() - started
        print(f"E3: 1 GiB recording by vantrix-job (exit {os.waitstatus_to_exitcode(status)}): {wall:.1f} s, "
              f"{usage.ru_utime + usage.ru_stime:.1f} s of processor time, peak resident memory "
              f"{usage.ru_maxrss / 1024:.0f} MiB")


def write_allocation(path, campaign, recordings, out):
    with open(path, "w") as f:
        f.write(f"#!/bin/bash\nexec '{campaign}' '{recordings}' '{out}' "
                "--launcher 'srun --exact -N1 -n1 --mem-per-cpu=400M -w'\n")


if __name__ == "__main__":
    main()
