"""vornel-cli's batches on a real, one-machine Slurm cluster (slurm_cluster.py starts and ends it): a batch
of six short clips, one of them damaged, submitted as a job array with at most two tasks running, watched,
resumed, and run once more without Slurm for comparison.

    python3 test_cluster.py --cli build/src/cli/vornel-cli --make-clip build/tests/e2e/vornel_make_clip

Outputs are compared byte for byte: the preset (100: MPEG-4 video and MP3 sound in AVI) with one codec
thread per conversion (--threads 1) codes the same bytes on every run, so a Slurm run and a local run of
the same batch must write identical files.
"""
import argparse
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from slurm_cluster import SlurmCluster  # noqa: E402

PROGRAMS = {"cli": None, "make_clip": None}
PRESET = "100"
CLIPS = 6
DAMAGED = 1  # the batch index of the damaged clip
MAX_RUNNING = 2


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class SlurmBatch(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="vornel-cluster-")
        cls.cluster = SlurmCluster(os.path.join(cls.tmp, "slurm"))
        cls.cluster.__enter__()
        cls.clips = []
        for i in range(CLIPS):
            path = os.path.join(cls.tmp, "in", f"clip{i}.avi")
            os.makedirs(os.path.dirname(path), exist_ok=True)
            subprocess.run([PROGRAMS["make_clip"], path, "--seconds", "2", "--size", "160x120"], check=True)
            cls.clips.append(path)
        # The damaged one: every byte overwritten, so it cannot be opened at all.
        size = os.path.getsize(cls.clips[DAMAGED])
        with open(cls.clips[DAMAGED], "r+b") as f:
            f.write(b"\0" * size)

    @classmethod
    def tearDownClass(cls):
        cls.cluster.stop()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    # -- helpers

    def cli(self, *args, check=None, timeout=300):
        run = subprocess.run([PROGRAMS["cli"], *args], env=self.cluster.env, capture_output=True, text=True,
                             timeout=timeout)
        if check is not None:
            self.assertEqual(run.returncode, check, f"vornel-cli {' '.join(args)}\n{run.stdout}\n{run.stderr}")
        return run

    def make_batch(self, name):
        batch = os.path.join(self.tmp, name + ".json")
        self.cli("batch", "make", "--preset", PRESET, "--out", os.path.join(self.tmp, name + "-out"), "--batch",
                 batch, *self.clips, check=0)
        return batch

    def status(self, batch):
        return json.loads(self.cli("batch", "status", batch, "--json", check=0).stdout)

    def squeue(self, job_id):
        run = self.cluster.run("squeue", "-h", "-r", "-j", job_id, "-o", "%i %T")
        return [line.split() for line in run.stdout.splitlines() if line.strip()]

    def wait_for_array(self, job_id, timeout=300):
        """Waits for the array to leave the queue; the most tasks seen running at once."""
        most = 0
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            tasks = self.squeue(job_id)
            most = max(most, sum(1 for _, state in tasks if state == "RUNNING"))
            if not tasks:
                return most
            time.sleep(0.2)
        self.fail(f"Slurm job {job_id} still queued after {timeout} s:\n{self.cluster.log_tail('slurmctld')}")

    def outputs(self, status):
        return {job["job"]: job["output"] for job in status["jobs"] if job["state"] == "done"}

    def assert_plays(self, path, seconds=1.8):
        probe = json.loads(self.cli("probe", "--json", path, check=0).stdout)["files"][0]
        self.assertEqual(sorted(s["type"] for s in probe["streams"]), ["audio", "video"], path)
        self.assertGreater(probe["duration"], seconds, path)
        # The end decodes: a picture near it is saved.
        shots = os.path.join(self.tmp, "shots")
        self.cli("snapshot", "--at", str(seconds + 0.05), "--type", "png", "--out", shots, path, check=0)

    # -- the test

    def test_batch_on_slurm_then_resume_then_without_slurm(self):
        batch = self.make_batch("slurm")
        submitted = self.cli("batch", "submit", batch, "--max-running", str(MAX_RUNNING), "--jobs-per-task", "1",
                             "--threads", "1", check=0)
        job_id = submitted.stdout.strip()
        self.assertRegex(job_id, r"^\d+$")
        most_running = self.wait_for_array(job_id)
        self.assertLessEqual(most_running, MAX_RUNNING)
        self.assertGreaterEqual(most_running, 1)

        status = self.status(batch)
        states = [job["state"] for job in status["jobs"]]
        self.assertEqual(states, ["failed" if i == DAMAGED else "done" for i in range(CLIPS)], status)
        self.assertAlmostEqual(status["percent"], 100.0 * (CLIPS - 1) / CLIPS)
        self.assertEqual(status["submissions"][0]["slurm_job"], job_id)
        damaged = status["jobs"][DAMAGED]
        self.assertIn("Invalid data", damaged["message"] or "", damaged)
        self.assertTrue(damaged["slurm_task"].startswith(job_id + "_"), damaged)
        first = self.outputs(status)
        for path in first.values():
            self.assert_plays(path)
        self.assertEqual([f for f in os.listdir(os.path.dirname(first[0])) if f.endswith(".part")], [])
        plain = self.cli("batch", "status", batch, check=0).stdout
        self.assertIn(f"{CLIPS - 1} of {CLIPS} jobs done", plain)

        # Resume after an output went missing: only that job converts again (the damaged one is tried
        # again and fails again); the others' files stay as they were.
        before = {job: (os.stat(path).st_mtime_ns, digest(path)) for job, path in first.items() if job != 0}
        old_digest = digest(first[0])
        os.remove(first[0])
        self.assertEqual(self.status(batch)["jobs"][0]["state"], "missing")
        resumed = self.cli("batch", "resume", batch, "--max-running", str(MAX_RUNNING), "--threads", "1", check=0)
        resume_id = resumed.stdout.strip()
        self.assertRegex(resume_id, r"^\d+$")
        self.assertIn("resuming jobs 0-1", resumed.stderr)
        self.wait_for_array(resume_id)
        status = self.status(batch)
        self.assertEqual([job["state"] for job in status["jobs"]],
                         ["failed" if i == DAMAGED else "done" for i in range(CLIPS)], status)
        self.assertEqual(status["jobs"][0]["slurm_task"].split("_")[0], resume_id)
        self.assertEqual(digest(first[0]), old_digest)
        after = {job: (os.stat(path).st_mtime_ns, digest(path)) for job, path in first.items() if job != 0}
        self.assertEqual(after, before)
        # Nothing of the batch is left running: not in Slurm, not as a process (only the daemons carry
        # the cluster's mark still).
        self.assertEqual(self.squeue(job_id) + self.squeue(resume_id), [])
        daemons = {p.pid for p in self.cluster.processes.values()}
        deadline = time.monotonic() + 30  # a job step's own process ends a moment after its task
        while set(self.cluster.leftovers()) - daemons and time.monotonic() < deadline:
            time.sleep(0.5)
        self.assertEqual(set(self.cluster.leftovers()) - daemons, set())

        # The same batch without Slurm writes the same files.
        local = self.make_batch("local")
        self.cli("batch", "run", local, "--jobs", "2", "--threads", "1", check=1)  # the damaged job fails
        local_outputs = self.outputs(self.status(local))
        self.assertEqual(sorted(local_outputs), sorted(first))
        for job, path in first.items():
            self.assertEqual(os.path.basename(local_outputs[job]), os.path.basename(path))
            self.assertEqual(digest(local_outputs[job]), digest(path), f"job {job}")

    def test_cancelled_batch_leaves_whole_files_and_resumes(self):
        # Clips long enough that scancel meets conversions under way: a quiet machine converts 30 s of
        # 320x240 in well under a second, before Slurm has even delivered the cancel.
        seconds = 120
        clips = []
        for i in range(4):
            path = os.path.join(self.tmp, "long", f"long{i}.avi")
            os.makedirs(os.path.dirname(path), exist_ok=True)
            subprocess.run([PROGRAMS["make_clip"], path, "--seconds", str(seconds), "--size", "320x240"],
                           check=True)
            clips.append(path)
        batch = os.path.join(self.tmp, "cancel.json")
        out = os.path.join(self.tmp, "cancel-out")
        self.cli("batch", "make", "--preset", PRESET, "--out", out, "--batch", batch, *clips, check=0)
        job_id = self.cli("batch", "submit", batch, "--max-running", str(MAX_RUNNING), "--threads", "1",
                          check=0).stdout.strip()
        deadline = time.monotonic() + 120
        while "running" not in [j["state"] for j in self.status(batch)["jobs"]]:
            self.assertLess(time.monotonic(), deadline, "no job started")
            time.sleep(0.1)
        # A job is running from its start now; the cancel waits until one has written pictures, as a
        # stop before the first picture leaves nothing worth keeping.
        def written():
            try:
                return any(name.endswith(".part") and os.path.getsize(os.path.join(out, name)) > 100000
                           for name in os.listdir(out))
            except FileNotFoundError:  # the folder not made yet, or a part file renamed meanwhile
                return False
        while not written():
            self.assertLess(time.monotonic(), deadline, "no job wrote pictures")
            time.sleep(0.1)
        self.cluster.run("scancel", job_id)
        self.wait_for_array(job_id, timeout=60)

        # Every file under a final name is whole, the rest are .part files: a finished job's file has the
        # clip's length, a stopped one's may be shorter, and each decodes to its end.
        lengths = {name: self.assert_plays_to_its_end(os.path.join(out, name))
                   for name in os.listdir(out) if not name.endswith(".part")}
        jobs = self.status(batch)["jobs"]
        states = [job["state"] for job in jobs]
        for job in jobs:
            if job["state"] == "done":
                self.assertGreater(lengths.get(os.path.basename(job["output"]), 0), seconds - 1, job)
        shorter = [name for name, length in lengths.items() if length <= seconds - 1]
        self.assertLessEqual(len(shorter), states.count("stopped"), lengths)
        self.assertNotIn("running", states)
        self.assertTrue(set(states) <= {"done", "stopped", "lost", "not started"}, states)
        self.assertNotEqual(set(states), {"done"}, "the cancel came too late to stop anything")

        resume_id = self.cli("batch", "resume", batch, "--max-running", str(MAX_RUNNING), "--threads", "1",
                             check=0).stdout.strip()
        self.wait_for_array(resume_id)
        status = self.status(batch)
        self.assertEqual([job["state"] for job in status["jobs"]], ["done"] * 4, status)
        for path in self.outputs(status).values():
            self.assert_plays(path, seconds=seconds - 1)

    def assert_plays_to_its_end(self, path):
        """Its length, once both streams are found and a picture a moment before its end decodes."""
        probe = json.loads(self.cli("probe", "--json", path, check=0).stdout)["files"][0]
        length = probe["duration"] or 0
        self.assert_plays(path, seconds=max(length - 0.3, 0))
        return length

    def test_no_daemon_is_left_once_stopped(self):
        # Runs last (unittest sorts by name): the fixture's own end is checked by a cluster of its own.
        with SlurmCluster(os.path.join(self.tmp, "second")) as second:
            marked = second.leftovers()
            self.assertGreaterEqual(len(marked), 3)  # munged, slurmctld, slurmd
        self.assertEqual(second.leftovers(), [])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--make-clip", required=True)
    args, rest = parser.parse_known_args()
    PROGRAMS["cli"] = os.path.abspath(args.cli)
    PROGRAMS["make_clip"] = os.path.abspath(args.make_clip)
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
