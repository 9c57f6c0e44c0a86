"""A job that is killed mid-run leaves OUT_DIR as it was (absent, or the previous finished run);
the next job for that OUT_DIR clears what the killed one left; a job asked to stop passes the
request on and leaves nothing."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from campaign_support import check_run_folder, make_recordings, read_bytes, tool

# Zeros that vantrix scans word by word for a record header: seconds of work, no disk used.
SLOW_RECORDING_BYTES = 4 << 30


class KilledJob(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="vantrix-killed-")
        self.good = make_recordings(os.path.join(self.root, "recordings"), ["plain-01", "gps-outage"])
        self.slow = os.path.join(self.root, "recordings", "slow.bin")
        with open(self.slow, "wb") as f:
            f.truncate(SLOW_RECORDING_BYTES)
        self.runs = os.path.join(self.root, "runs")
        os.mkdir(self.runs)

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def job(self, recording, out):
        return subprocess.run([tool("vantrix-job"), recording, os.path.join(self.runs, out)],
                              capture_output=True, stdin=subprocess.DEVNULL)

    def start_slow_job(self, out):
        """Starts a job on the slow recording in its own process group; returns once vantrix runs."""
        process = subprocess.Popen([tool("vantrix-job"), self.slow, os.path.join(self.runs, out)],
                                   start_new_session=True, stdin=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            building = [n for n in os.listdir(self.runs) if n.startswith(f".{out}.job.")]
            if building and os.path.exists(os.path.join(self.runs, building[0], "console.txt")):
                time.sleep(0.3)  # vantrix has been started and is scanning
                self.assertIsNone(process.poll(), "the slow job ended before it could be stopped")
                return process
            time.sleep(0.01)
        process.kill()
        self.fail("the job never started its run")

    def test_sigkill_leaves_out_dir_as_it_was(self):
        # A job for a new OUT_DIR killed: no OUT_DIR, only its own folder left behind.
        killed = self.start_slow_job("first")
        os.killpg(killed.pid, signal.SIGKILL)
        killed.wait()
        self.assertFalse(os.path.exists(os.path.join(self.runs, "first")))
        self.assertEqual(len([n for n in os.listdir(self.runs) if n.startswith(".first.job.")]), 1)

        # The next job for it finishes and removes the leftover.
        self.assertEqual(self.job(self.good[0], "first").returncode, 0)
        self.assertEqual(os.listdir(self.runs), ["first"])
        check_run_folder(self, os.path.join(self.runs, "first"), self.good[0], {})

        # A job killed over a finished OUT_DIR leaves that run untouched.
        before = read_bytes(os.path.join(self.runs, "first", "job.json"))
        killed = self.start_slow_job("first")
        os.killpg(killed.pid, signal.SIGKILL)
        killed.wait()
        self.assertEqual(read_bytes(os.path.join(self.runs, "first", "job.json")), before)
        check_run_folder(self, os.path.join(self.runs, "first"), self.good[0], {})

        # A finished job replaces it, and nothing of the killed one remains.
        self.assertEqual(self.job(self.good[1], "first").returncode, 0)
        self.assertEqual(os.listdir(self.runs), ["first"])
        check_run_folder(self, os.path.join(self.runs, "first"), self.good[1], {})

    def test_stop_request_is_passed_on(self):
        stopped = self.start_slow_job("second")
        os.kill(stopped.pid, signal.SIGTERM)  # the job only, as a scheduler's cancel would
        _, errors = stopped.communicate(timeout=20)
        self.assertEqual(stopped.returncode, 128 + signal.SIGTERM, errors)
        self.assertEqual(os.listdir(self.runs), [])
        # No vantrix of that job is left running: its process group is empty.
        with self.assertRaises(ProcessLookupError):
            os.killpg(stopped.pid, 0)


if __name__ == "__main__":
    unittest.main()
