"""vantrix-campaign on the test cluster: --slurm (one job array and an index job after it) and
--launcher inside an allocation (each job started by srun on an allocated node). The runs and the
table equal a local campaign's, also when a compute node dies mid-campaign; a task cancelled by
scancel leaves its recording marked cancelled, and the next run redoes only that."""

import os
import threading
import time
import unittest

from campaign_support import ODD_NAME, make_recordings, read_csv, tool
from engine_support import EngineTest, slow_programs, stop_own_engines

RECORDINGS = ["plain-01", "gps-outage", "garbage", "with blank", ODD_NAME, "midnight", "two-outages", "empty"]
SLURM = ["--partition", "batch", "--account", "flighttest", "--time", "10", "--mem", "400M"]


def tearDownModule():
    stop_own_engines()


class SlurmCampaign(EngineTest):
    def setUp(self):
        super().setUp()
        make_recordings(self.recordings, RECORDINGS)
        os.mkfifo(os.path.join(self.recordings, "refused.bin"))  # not a file: vantrix-job refuses it
        self.reference = self.local_campaign()
        self.out = os.path.join(self.root, "out")

    def campaign(self, *options, slow=None):
        env = {"VANTRIX_BIN_DIR": slow_programs(os.path.join(self.root, "slow"), slow)} if slow else {}
        return self.head(tool("vantrix-campaign"), self.recordings, self.out, *options, env=env, timeout=300)

    def in_the_background(self, action):
        thread = threading.Thread(target=action, daemon=True)
        thread.start()
        return thread

    def kill_a_node_mid_job(self, job_name, avoid=()):
        """Kills the node of a running step of the jobs named JOB_NAME (not one of AVOID); returns
        its name in a list. Only this test's own jobs count: a step of anything else on the cluster
        must never pick the node. What the queue showed while it waited is kept in self.queue_seen,
        for the failure message."""
        killed = []
        self.queue_seen = []
        start = time.monotonic()

        def candidates():
            nodes = self.running_nodes(job_name, avoid)
            if not nodes:
                queue = self.head("squeue", "-h", "-o", "%i %j %T %R", check=False)
                steps = self.head("squeue", "-h", "-s", "-o", "%i %j %N", check=False)
                seen = f"{time.monotonic() - start:6.1f} s: jobs [{queue.stdout.strip()}{queue.stderr.strip()}]" \
                       f" steps [{steps.stdout.strip()}{steps.stderr.strip()}]".replace("\n", "; ")
                if not self.queue_seen or self.queue_seen[-1].split(": ", 1)[1] != seen.split(": ", 1)[1]:
                    self.queue_seen.append(seen)
            return nodes

        def kill():
            found = []
            self.wait_until("no job step running", lambda: found.extend(candidates()) or found, timeout=90)
            killed.append(found[0])
            time.sleep(0.5)  # inside the slow vantrix
            self.engines.kill_node(killed[0])

        return killed, self.in_the_background(kill)

    def kill_story(self):
        return "\n== the queue while a step to kill was awaited\n" + "\n".join(self.queue_seen) + self.cluster_story()

    def running_nodes(self, job_name, avoid=()):
        steps = self.head("squeue", "-h", "-s", "-n", job_name, "-o", "%N").stdout.split()
        return [n for n in steps if n not in avoid and n in ("n1", "n2", "n3")]

    def test_array_with_a_node_killed(self):
        killed, thread = self.kill_a_node_mid_job("vantrix-campaign")
        try:
            result = self.campaign("--slurm", "--wait", "--chunk", "2", *SLURM, slow=2)
            thread.join()
        finally:
            for node in killed:
                self.engines.revive_node(node)
        self.assertEqual(len(killed), 1, result.stderr + self.kill_story())
        self.assertEqual(result.returncode, 1, result.stderr)  # the refused recording
        self.assert_same_runs(self.out, self.reference)
        logs = sorted(os.listdir(os.path.join(self.out, "logs")))
        self.assertEqual(len([n for n in logs if n.startswith("task-")]), 5, logs)  # 9 recordings, 2 a task
        self.assertEqual(len([n for n in logs if n.startswith("index-")]), 1, logs)

        # Nothing left to do: a run again submits no array, only the table.
        again = self.campaign("--slurm", "--wait", *SLURM)
        self.assertEqual(again.returncode, 1, again.stderr)
        self.assertIn("job array", self.campaign("--slurm", "--wait", "--interval", "0.5", *SLURM).stderr)

    def test_array_task_cancelled_then_redone(self):
        cancelled = []

        def cancel():
            def running_task():
                tasks = self.head("squeue", "-h", "-t", "R", "-r", "-o", "%i %j").stdout.split("\n")
                cancelled[:] = [t.split()[0] for t in tasks if t.endswith(" vantrix-campaign")]
                return bool(cancelled)

            self.wait_until("no task running", running_task)
            time.sleep(0.5)
            self.head("scancel", cancelled[0])

        thread = self.in_the_background(cancel)
        result = self.campaign("--slurm", "--wait", "--chunk", "3", *SLURM, slow=2)
        thread.join()
        self.assertEqual(result.returncode, 1, result.stderr)
        rows = read_csv(os.path.join(self.out, "campaign.csv"))
        statuses = sorted(r["exit_status"] for r in rows.values())
        self.assertIn("cancelled", statuses)  # the recording the task was on when it was cancelled
        redo = [name for name, r in rows.items() if r["exit_status"] not in ("0", "2")]

        again = self.campaign("--slurm", "--wait", *SLURM)
        self.assertEqual(again.returncode, 1, again.stderr)  # the refused recording
        self.assertIn(f"{len(redo) + 1} recordings in", again.stderr)  # what was left, and the refused one
        self.assert_same_runs(self.out, self.reference)

    def test_allocation_with_a_node_killed(self):
        script = os.path.join(self.root, "allocation.sh")
        with open(script, "w") as f:
            f.write(f"""#!/bin/bash
exec '{tool("vantrix-campaign")}' '{self.recordings}' '{self.out}' --launcher "srun --exact -N1 -n1 --mem-per-cpu=400M -w"
""")
        env = {"VANTRIX_BIN_DIR": slow_programs(os.path.join(self.root, "slow"), 2)}
        # --no-kill: the allocation outlives a node it loses; the jobs lost with it run again on
        # the others (--retries). The batch script runs on the first node, n1.
        killed, thread = self.kill_a_node_mid_job("vantrix-allocation", avoid=("n1",))
        try:
            result = self.head("sbatch", "--wait", "--no-kill", "-J", "vantrix-allocation", "-N3", "--ntasks-per-node=2", "--mem-per-cpu=400M",
                               "--output", os.path.join(self.root, "allocation.log"), script, env=env, timeout=300,
                               drop=("SHELL",))  # as in many batch contexts: the jobs must still run
            thread.join()
        finally:
            for node in killed:
                self.engines.revive_node(node)
        with open(os.path.join(self.root, "allocation.log")) as f:
            log = f.read()
        with open(os.path.join(self.out, "joblog")) as f:
            log += f.read()
        self.assertEqual(len(killed), 1, result.stderr + log + self.kill_story())
        self.assertEqual(result.returncode, 1, result.stderr + log)  # the refused recording
        self.assert_same_runs(self.out, self.reference, story=result.stderr + log)
        with open(os.path.join(self.out, "joblog")) as f:
            hosts = {line.split("\t")[1] for line in f.read().splitlines()[1:]}
        self.assertLessEqual(hosts, {"n1", "n2", "n3"})
        self.assertGreater(len(hosts), 1)


if __name__ == "__main__":
    unittest.main()
