"""vantrix-campaign --hosts --transfer over the test's private hosts, which do not see the data
folder: recordings with hostile names (blanks, quotes, shell characters, bytes that are not
UTF-8) go there and their run folders come back equal to a local campaign's, also when one host
is killed in the middle of a job; a folder that does not come back is a failed row, never exit 0."""

import os
import threading
import time
import unittest

import shutil
import tempfile

from campaign_support import ODD_NAME, make_recordings, synth, tool
from engine_support import EngineTest, read_csv, slow_programs, stop_own_engines
from engines import PRIVATE_HOSTS

RECORDINGS = ["plain-01", "gps-outage", "with blank", ODD_NAME, "empty"]
NOT_UTF8 = os.fsdecode(b"flight-\xff\xfe latin-1 \xe9")


def tearDownModule():
    stop_own_engines()


class SshTransfer(EngineTest):
    def setUp(self):
        super().setUp()
        make_recordings(self.recordings, RECORDINGS)
        synth(os.path.join(self.recordings, NOT_UTF8 + ".bin"), ["--duration", "40", "--seed", "31"])
        synth(os.path.join(self.recordings, 'say "hi" -n.bin'), ["--duration", "40", "--seed", "32"])
        self.reference = self.local_campaign()
        self.out = os.path.join(self.root, "out")

    def campaign(self, hosts, *options, slow=None):
        path = os.path.join(self.root, "hosts")
        with open(path, "w") as f:
            f.write("".join(f"2/{self.engines.ssh_login(short)}\n" for short in hosts))
        env = {}
        if slow:  # outside the data folder, which the private hosts do not see
            programs = tempfile.mkdtemp(prefix="vantrix-slow-")
            self.addCleanup(shutil.rmtree, programs, True)
            env["VANTRIX_BIN_DIR"] = slow_programs(programs, slow)
        return self.head(tool("vantrix-campaign"), self.recordings, self.out, "--hosts", path, "--transfer",
                         *options, env=env, timeout=300)

    def kill_a_host_mid_job(self):
        hit = []

        def strike():
            hit.append(self.host_running_a_job(PRIVATE_HOSTS))
            time.sleep(0.5)
            self.engines.kill_node(hit[0])

        thread = threading.Thread(target=strike, daemon=True)
        thread.start()
        return hit, thread

    def test_hostile_names_and_a_host_killed(self):
        hit, thread = self.kill_a_host_mid_job()
        try:
            result = self.campaign(PRIVATE_HOSTS, slow=1)
            thread.join()
        finally:
            for short in hit:
                self.engines.revive_node(short)
        self.assertEqual(len(hit), 1)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assert_same_runs(self.out, self.reference)
        leftovers = [n for n in os.listdir(os.path.join(self.out, "runs")) if n.startswith(".")]
        self.assertEqual(leftovers, [])

    def test_a_folder_that_does_not_come_back_fails_its_row(self):
        hit, thread = self.kill_a_host_mid_job()
        try:
            result = self.campaign(PRIVATE_HOSTS[:1], "--retries", "1", slow=1)
            thread.join()
        finally:
            for short in hit:
                self.engines.revive_node(short)
        self.assertEqual(result.returncode, 1, result.stderr)
        rows = read_csv(os.path.join(self.out, "campaign.csv"))
        lost = [name for name, row in rows.items() if row["state"] != "done"]
        self.assertTrue(lost, rows)
        for name in lost:
            self.assertEqual(rows[name]["state"], "failed", name)
            self.assertNotEqual(rows[name]["exit_status"], "0", name)


if __name__ == "__main__":
    unittest.main()
