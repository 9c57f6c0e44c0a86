"""vantrix-campaign's engine options that do not go together, or lack their value, are refused
with exit status 2 before anything is run or submitted; and jobs started by --launcher run in
the environment a batch job gives them."""

import os
import shutil
import subprocess
import tempfile
import unittest

from campaign_support import make_recordings, tool

CASES = [
    (["--slurm", "--hosts", "{hosts}"], "--slurm takes neither --hosts nor --launcher"),
    (["--slurm", "--launcher", "srun -w"], "--slurm takes neither --hosts nor --launcher"),
    (["--wait"], "go with --slurm"),
    (["--partition", "batch"], "go with --slurm"),
    (["--chunk", "4"], "go with --slurm"),
    (["--slurm", "--chunk", "0"], "--chunk needs a positive whole number"),
    (["--slurm", "--throttle", "x"], "--throttle needs a positive whole number"),
    (["--slurm", "--cpus-per-task", "-1"], "--cpus-per-task needs a positive whole number"),
    (["--slurm", "--time"], "--time needs a value"),
    (["--slurm", "--mem", "--wait"], "--mem needs a value"),
    (["--transfer"], "--transfer goes with --hosts"),
    (["--retries", "0"], "--retries needs a positive whole number"),
    (["--launcher", " "], "--launcher needs a command"),
]


class CampaignOptions(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="vantrix-options-")
        self.recordings = os.path.join(self.root, "recordings")
        make_recordings(self.recordings, ["plain-01"])
        self.hosts = os.path.join(self.root, "hosts")
        with open(self.hosts, "w") as f:
            f.write("localhost\n")

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def test_refused_combinations(self):
        for options, message in CASES:
            with self.subTest(options=options):
                out = os.path.join(self.root, "out")
                options = [o.replace("{hosts}", self.hosts) for o in options]
                result = subprocess.run([tool("vantrix-campaign"), self.recordings, out, *options],
                                        capture_output=True, text=True, stdin=subprocess.DEVNULL)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(os.path.join(out, "joblog")))
                self.assertFalse(os.path.exists(os.path.join(out, "slurm")))
                shutil.rmtree(out, ignore_errors=True)

    def test_launched_jobs_run_without_shell_in_the_environment(self):
        """Batch jobs and CI often have no SHELL in the environment; GNU parallel's wrapper of a
        launched job then ran nothing and reported success, leaving no run and no error."""
        launch = os.path.join(self.root, "launch")
        with open(launch, "w") as f:
            f.write('#!/bin/sh\nshift\nexec "$@"\n')  # HOST COMMAND...: the command, here
        os.chmod(launch, 0o755)
        with open(self.hosts, "w") as f:
            f.write("1/h1\n")
        out = os.path.join(self.root, "out")
        env = {k: v for k, v in os.environ.items() if k != "SHELL"}
        result = subprocess.run([tool("vantrix-campaign"), self.recordings, out, "--hosts", self.hosts,
                                 "--launcher", launch], capture_output=True, text=True, stdin=subprocess.DEVNULL, env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("1 done", result.stderr)
        self.assertTrue(os.path.getsize(os.path.join(out, "runs", "plain-01", "vantrix.coo")) > 0)


if __name__ == "__main__":
    unittest.main()
