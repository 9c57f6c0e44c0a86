"""vantrix-campaign's engine options that do not go together, or lack their value, are refused
with exit status 2 before anything is run or submitted."""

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


if __name__ == "__main__":
    unittest.main()
