"""The README's Snakemake command with the Slurm profile, on the test cluster: with and without
$USER, with a refused recording (its row in the table), a compute node killed mid-campaign and a
job cancelled by scancel; each time the runs and the table equal a local campaign's."""

import os
import threading
import unittest

from campaign_support import SOURCE_DIR, TOOL_DIR, make_recordings
from engine_support import EngineTest, stop_own_engines

RECORDINGS = ["plain-01", "gps-outage", "garbage", "with blank", "midnight", "two-outages", "empty"]


def tearDownModule():
    stop_own_engines()


class SnakemakeOnSlurm(EngineTest):
    def setUp(self):
        super().setUp()
        make_recordings(self.recordings, RECORDINGS)
        os.mkfifo(os.path.join(self.recordings, "refused.bin"))  # not a file: vantrix-job refuses it
        self.reference = self.local_campaign()

    def snakemake(self, out, env=None, drop=(), during=None):
        command = ["snakemake", "--snakefile", os.path.join(SOURCE_DIR, "campaign", "Snakefile"),
                   "--profile", os.path.join(SOURCE_DIR, "campaign", "profiles", "slurm"),
                   "--directory", os.path.join(self.root, "work"),
                   "--config", f"recordings={self.recordings}", f"out={out}", f"bin={TOOL_DIR}"]
        if during is not None:
            threading.Thread(target=during, daemon=True).start()
        return self.head(*command, env=env, drop=drop, timeout=300)

    def check(self, result, out):
        # The refused recording: the table is made, and Snakemake's exit status says not all are done.
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("recordings not done", result.stdout + result.stderr)
        self.assert_same_runs(out, self.reference)
        with open(os.path.join(out, "status", "refused")) as f:
            self.assertEqual(f.read(), "2\n")  # refused, and so in the table with its status

    def test_without_user_and_a_node_killed(self):
        out = os.path.join(self.root, "out")
        killed = []

        def kill_a_node():
            killed.append(self.node_of_running_job())
            self.engines.kill_node(killed[0])

        try:
            result = self.snakemake(out, drop=("USER", "LOGNAME"), during=kill_a_node)
        finally:
            for node in killed:
                self.engines.revive_node(node)
        self.assertEqual(len(killed), 1)
        self.check(result, out)

    def test_with_user_and_a_job_cancelled(self):
        out = os.path.join(self.root, "out")
        cancelled = []

        def cancel_a_job():
            self.node_of_running_job()
            jobs = self.head("squeue", "-h", "-t", "R", "-o", "%i").stdout.split()
            cancelled.extend(jobs[:1])
            self.head("scancel", *jobs[:1])

        result = self.snakemake(out, env={"USER": "root"}, during=cancel_a_job)
        self.assertEqual(len(cancelled), 1)
        self.assertIn(f"SLURM-job '{cancelled[0]}' failed, SLURM status is: 'CANCELLED'", result.stdout + result.stderr)
        self.check(result, out)


if __name__ == "__main__":
    unittest.main()
