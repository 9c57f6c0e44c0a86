"""vantrix-campaign --hosts over the test's ssh hosts, which share this machine's files: the runs
and the table equal a local campaign's with a host that refuses connections among them (dropped
before any job goes to it), with a host killed in the middle of a job and with a host whose link
is cut in the middle of one (keep-alive fails the job within seconds; it runs again elsewhere)."""

import os
import threading
import time
import unittest

from campaign_support import LONG_NAME, ODD_NAME, make_recordings, tool
from engine_support import EngineTest, slow_programs, stop_own_engines
from engines import REFUSING_HOST, SHARED_HOSTS

RECORDINGS = ["plain-01", "gps-outage", "garbage", "with blank", ODD_NAME, LONG_NAME, "midnight", "empty"]


def tearDownModule():
    stop_own_engines()


class SshHosts(EngineTest):
    def setUp(self):
        super().setUp()
        make_recordings(self.recordings, RECORDINGS)
        self.reference = self.local_campaign()
        self.out = os.path.join(self.root, "out")
        self.hosts = os.path.join(self.root, "hosts")
        with open(self.hosts, "w") as f:
            f.write("# the test's hosts, one refusing connections\n")
            for short in SHARED_HOSTS + [REFUSING_HOST]:
                f.write(f"2/{self.engines.ssh_login(short)}\n")

    def campaign(self, slow=None):
        env = {"VANTRIX_BIN_DIR": slow_programs(os.path.join(self.root, "slow"), slow)} if slow else {}
        return self.head(tool("vantrix-campaign"), self.recordings, self.out, "--hosts", self.hosts,
                         env=env, timeout=300)

    def hosts_in_joblog(self):
        with open(os.path.join(self.out, "joblog")) as f:
            logins = {line.split("\t")[1] for line in f.read().splitlines()[1:]}
        return {short for short in self.engines.state["addresses"]
                if any(login.endswith("@" + self.engines.state["addresses"][short]) for login in logins)}

    def host_with_a_job(self):
        return self.host_running_a_job(SHARED_HOSTS)

    def test_shared_storage_with_a_refusing_host(self):
        started = time.monotonic()
        result = self.campaign()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertLess(time.monotonic() - started, 60)
        self.assert_same_runs(self.out, self.reference)
        self.assertLessEqual(self.hosts_in_joblog(), set(SHARED_HOSTS))  # none went to the refusing host

    def fault_mid_job(self, fault, repair):
        hit = []

        def strike():
            hit.append(self.host_with_a_job())
            time.sleep(0.5)
            fault(hit[0])

        thread = threading.Thread(target=strike, daemon=True)
        thread.start()
        try:
            started = time.monotonic()
            result = self.campaign(slow=2)
            elapsed = time.monotonic() - started
            thread.join()
        finally:
            for short in hit:
                repair(short)
        self.assertEqual(len(hit), 1)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assert_same_runs(self.out, self.reference)
        return elapsed

    def test_host_killed_mid_job(self):
        self.fault_mid_job(self.engines.kill_node, self.engines.revive_node)

    def test_link_cut_mid_job(self):
        elapsed = self.fault_mid_job(lambda short: self.engines.set_link(short, False),
                                     lambda short: self.engines.set_link(short, True))
        self.assertLess(elapsed, 60)  # keep-alive: not the TCP time-out of many minutes


if __name__ == "__main__":
    unittest.main()
