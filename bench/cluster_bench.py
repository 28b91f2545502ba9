#!/usr/bin/env python3
"""Times one batch of small jobs through a one-machine Slurm cluster (tests/cluster/slurm_cluster.py)
against `vornel-cli batch run` on the same machine, and prints the figures.

    python3 bench/cluster_bench.py --cli build/src/cli/vornel-cli \
        --make-clip build/tests/e2e/vornel_make_clip [--jobs 20] [--seconds 2] [--size 160x120] \
        [--jobs-per-task 1 5]

Slurm: `batch submit --jobs-per-task K --threads 1` from submission until the array has left the queue,
with at most as many tasks running as the machine has cores. Local: `batch run --jobs <cores> --threads 1`.
Each run writes into a folder of its own; the clips are made once beforehand.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "cluster"))
from slurm_cluster import SlurmCluster  # noqa: E402

PRESET = "100"


def run(cmd, env):
    result = subprocess.run(cmd, env=env, capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit(f"{' '.join(cmd)} failed ({result.returncode}):\n{result.stdout}\n{result.stderr}")
    return result.stdout


def make_batch(cli, tmp, name, clips, env):
    batch = os.path.join(tmp, name + ".json")
    run([cli, "batch", "make", "--preset", PRESET, "--out", os.path.join(tmp, name + "-out"), "--batch", batch,
         *clips], env)
    return batch


def wait_for_array(cluster, job_id):
    while True:
        out = cluster.run("squeue", "-h", "-r", "-j", job_id, "-o", "%i").stdout
        if not out.strip():
            return
        time.sleep(0.1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--make-clip", required=True)
    parser.add_argument("--jobs", type=int, default=20)
    parser.add_argument("--seconds", type=float, default=2.0)
    parser.add_argument("--size", default="160x120")
    parser.add_argument("--jobs-per-task", type=int, nargs="+", default=[1, 5])
    args = parser.parse_args()
    cli = os.path.abspath(args.cli)
    cores = len(os.sched_getaffinity(0))
    tmp = tempfile.mkdtemp(prefix="vornel-cluster-bench-")
    try:
        clips = []
        for i in range(args.jobs):
            path = os.path.join(tmp, "in", f"clip{i:02d}.avi")
            os.makedirs(os.path.dirname(path), exist_ok=True)
            subprocess.run([args.make_clip, path, "--seconds", str(args.seconds), "--size", args.size], check=True)
            clips.append(path)
        print(f"{args.jobs} jobs: {args.seconds:g} s clips, {args.size}, preset {PRESET}, one codec thread each; "
              f"{cores} cores")
        with SlurmCluster(os.path.join(tmp, "slurm")) as cluster:
            env = cluster.env
            local = make_batch(cli, tmp, "local", clips, env)
            start = time.monotonic()
            run([cli, "batch", "run", local, "--jobs", str(cores), "--threads", "1", "--quiet"], env)
            local_seconds = time.monotonic() - start
            print(f"  batch run --jobs {cores}:                {local_seconds:7.2f} s")
            for per_task in args.jobs_per_task:
                batch = make_batch(cli, tmp, f"slurm{per_task}", clips, env)
                start = time.monotonic()
                job_id = run([cli, "batch", "submit", batch, "--max-running", str(cores), "--jobs-per-task",
                              str(per_task), "--threads", "1"], env).strip()
                wait_for_array(cluster, job_id)
                seconds = time.monotonic() - start
                done = run([cli, "batch", "status", batch], env).splitlines()[-1]
                print(f"  Slurm, --jobs-per-task {per_task:2d}: {seconds:7.2f} s "
                      f"({seconds / local_seconds:.2f} x batch run; {done})")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
