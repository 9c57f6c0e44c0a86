"""A campaign sent over ssh with --hosts: the test starts its own sshd on a loopback port with
throw-away host and user keys; the run folders and the table equal those of a local run."""

import os
import pwd
import shutil
import socket
import subprocess
import tempfile
import time
import unittest

from campaign_support import LONG_NAME, ODD_NAME, RUN_FILES, make_recordings, read_bytes, read_csv, tool

RECORDINGS = ["plain-01", "gps-outage", "garbage", "with blank", LONG_NAME, ODD_NAME, "empty"]


def free_loopback_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def keygen(path):
    subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "vantrix-test", "-f", path], check=True)
    with open(path + ".pub") as f:
        return f.read().split()[:2]


class RemoteCampaign(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="vantrix-remote-")
        self.recordings = os.path.join(self.root, "recordings")
        make_recordings(self.recordings, RECORDINGS)
        self.sshd = None

    def tearDown(self):
        if self.sshd is not None:
            self.sshd.terminate()
            self.sshd.wait(timeout=10)
        shutil.rmtree(self.root, ignore_errors=True)

    def start_sshd(self):
        """sshd on 127.0.0.1 with the test's own config and keys; returns the ssh command line."""
        ssh = os.path.join(self.root, "ssh")
        os.mkdir(ssh, 0o700)
        host_key = keygen(os.path.join(ssh, "host_key"))
        user_key = keygen(os.path.join(ssh, "user_key"))
        with open(os.path.join(ssh, "authorized_keys"), "w") as f:
            f.write(" ".join(user_key) + "\n")
        port = free_loopback_port()
        with open(os.path.join(ssh, "known_hosts"), "w") as f:
            f.write(f"[127.0.0.1]:{port} {' '.join(host_key)}\n")
        config = os.path.join(ssh, "sshd_config")
        with open(config, "w") as f:
            f.write(f"""ListenAddress 127.0.0.1:{port}
HostKey {ssh}/host_key
PidFile {ssh}/sshd.pid
AuthorizedKeysFile {ssh}/authorized_keys
AuthenticationMethods publickey
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
UsePAM no
StrictModes no
LogLevel VERBOSE
""")
        if os.geteuid() == 0:
            os.makedirs("/run/sshd", mode=0o755, exist_ok=True)  # sshd's privilege separation folder
        sshd = shutil.which("sshd") or "/usr/sbin/sshd"
        self.sshd_log = open(os.path.join(ssh, "sshd.log"), "w+")
        self.sshd = subprocess.Popen([sshd, "-D", "-e", "-f", config], stdout=self.sshd_log,
                                     stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        deadline = time.monotonic() + 15
        while True:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                self.assertIsNone(self.sshd.poll(), "sshd ended at start")
                self.assertLess(time.monotonic(), deadline, "sshd does not listen")
                time.sleep(0.05)
        user = pwd.getpwuid(os.geteuid()).pw_name
        return (f"ssh -F /dev/null -p {port} -i {ssh}/user_key -o IdentitiesOnly=yes -o BatchMode=yes "
                f"-o UserKnownHostsFile={ssh}/known_hosts -o GlobalKnownHostsFile=/dev/null "
                f"-o StrictHostKeyChecking=yes {user}@127.0.0.1")

    def campaign(self, out, *extra):
        return subprocess.run([tool("vantrix-campaign"), self.recordings, out, "-j", "2", *extra],
                              capture_output=True, text=True, stdin=subprocess.DEVNULL)

    def test_hosts_over_ssh_equal_local_run(self):
        local_out = os.path.join(self.root, "local")
        local = self.campaign(local_out)
        self.assertEqual(local.returncode, 0, local.stderr)

        login = self.start_sshd()
        hosts = os.path.join(self.root, "hosts")
        with open(hosts, "w") as f:
            f.write("# the loopback sshd of this test\n2/" + login + "\n")
        remote_out = os.path.join(self.root, "remote")
        remote = self.campaign(remote_out, "--hosts", hosts)
        self.assertEqual(remote.returncode, 0, remote.stderr)

        with open(os.path.join(remote_out, "joblog")) as f:
            entries = [line.split("\t") for line in f.read().splitlines()[1:]]
        self.assertEqual(len(entries), len(RECORDINGS))
        # Each job went over ssh, by the given login with keep-alive options before its host.
        command, host = login.rsplit(" ", 1)
        for entry in entries:
            self.assertTrue(entry[1].startswith(command + " -o ServerAliveInterval=") and entry[1].endswith(" " + host),
                            entry[1])
        self.sshd_log.seek(0)
        self.assertIn("Accepted publickey", self.sshd_log.read())

        self.assertEqual(sorted(os.listdir(os.path.join(remote_out, "runs"))),
                         sorted(os.listdir(os.path.join(local_out, "runs"))))
        for name in os.listdir(os.path.join(local_out, "runs")):
            remote_run = os.path.join(remote_out, "runs", name)
            self.assertEqual(sorted(os.listdir(remote_run)), sorted(RUN_FILES), name)
            for file in RUN_FILES:
                if file != "job.json":
                    self.assertEqual(read_bytes(os.path.join(remote_run, file)),
                                     read_bytes(os.path.join(local_out, "runs", name, file)), f"{name}/{file}")
        local_rows, remote_rows = (read_csv(os.path.join(out, "campaign.csv")) for out in (local_out, remote_out))
        self.assertEqual(remote_rows, local_rows)


if __name__ == "__main__":
    unittest.main()
