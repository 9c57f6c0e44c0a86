"""What the tests on the real engines share: the cluster and the ssh hosts of engines.py (those of
the CTest fixture named by $VANTRIX_ENGINES, or started here for a test file run by hand), a
campaign folder under the data folder (which the private hosts cannot see), and the check that a
campaign's runs and table equal a local campaign's."""

import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest

import engines as engines_module
import csv

from campaign_support import RUN_FILES, make_recordings, read_bytes, tool


def read_csv(path):
    """campaign.csv by recording; names that are not UTF-8 kept as their bytes (surrogates)."""
    with open(path, newline="", encoding="utf-8", errors="surrogateescape") as f:
        return {row["recording"]: row for row in csv.DictReader(f)}

_own_state = None


def engines():
    """The running engines; started for this process when no fixture gave them."""
    global _own_state
    state_file = os.environ.get("VANTRIX_ENGINES")
    if state_file and os.path.exists(state_file):
        return engines_module.load(state_file)
    if _own_state is None:
        _own_state = tempfile.mktemp(prefix="vantrix-engines-", suffix=".json")
        engines_module.up(_own_state, os.getpid())
    return engines_module.load(_own_state)


def stop_own_engines():
    if _own_state is not None:
        engines_module.down(_own_state)


class EngineTest(unittest.TestCase):
    """A test in a folder of its own under the engines' data folder."""

    @classmethod
    def setUpClass(cls):
        cls.engines = engines()

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix=self.id().rsplit(".", 1)[-1] + "-", dir=self.engines.state["data_root"])
        self.recordings = os.path.join(self.root, "recordings")
        self.cluster_at_rest()

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def cluster_at_rest(self, timeout=60):
        """Waits until no job is queued and every compute node is idle, so that what an earlier
        test left (a job still ending on a revived node) cannot meet this one."""
        def at_rest():
            jobs = self.head("squeue", "-h", "-o", "%i %T %N").stdout.strip()
            nodes = self.head("sinfo", "-h", "-N", "-o", "%N %t").stdout.split("\n")
            states = dict(line.split() for line in nodes if line.strip())
            at_rest.seen = f"queue:\n{jobs}\nnodes: {states}"
            return not jobs and all(states.get(n) == "idle" for n in engines_module.COMPUTE_NODES)

        self.wait_until("the cluster did not come to rest", at_rest, timeout, details=lambda: at_rest.seen)

    def head(self, *command, timeout=240, env=None, drop=(), check=False, cwd=None):
        """A command on the cluster's head node (the login node), in the test's folder, with the
        variables ENV added and those named in DROP removed."""
        full = self.engines.env()
        full.update(env or {})
        for name in drop:
            full.pop(name, None)
        return subprocess.run(self.engines.enter("head") + list(command), capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, env=full, timeout=timeout, check=check, cwd=cwd or self.root)

    def local_campaign(self, *options):
        """The reference: the same recordings by vantrix-campaign on this machine."""
        out = os.path.join(self.root, "local")
        result = subprocess.run([tool("vantrix-campaign"), self.recordings, out, "-j", "4", *options],
                                capture_output=True, text=True, stdin=subprocess.DEVNULL)
        self.assertIn(result.returncode, (0, 1), result.stderr)
        return out

    def assert_same_runs(self, out, reference, extra_files=(), story=""):
        """Every run folder and the table equal the reference campaign's (job.json names hosts).
        STORY (what the engine and the campaign printed) goes with a failure."""
        runs = sorted(os.listdir(os.path.join(reference, "runs")))
        # No hidden folder of a job lost with its node or host is left behind either.
        self.assertEqual(sorted(os.listdir(os.path.join(out, "runs"))), runs, story + self.cluster_story())
        for name in runs:
            folder = os.path.join(out, "runs", name)
            listed = sorted(f for f in os.listdir(folder) if f not in extra_files)
            self.assertEqual(listed, sorted(os.listdir(os.path.join(reference, "runs", name))), name)
            for file in listed:
                if file != "job.json":
                    self.assertEqual(read_bytes(os.path.join(folder, file)),
                                     read_bytes(os.path.join(reference, "runs", name, file)), f"{name}/{file}")
        self.assertEqual(read_csv(os.path.join(out, "campaign.csv")),
                         read_csv(os.path.join(reference, "campaign.csv")))

    def cluster_story(self):
        """What the controller logged: which jobs started where, which nodes it lost and why."""
        try:
            with open(os.path.join(self.engines.state["dir"], "log", "slurmctld-daemon.log"), errors="replace") as f:
                return "\n== slurmctld (last lines)\n" + "".join(f.readlines()[-60:])
        except OSError:
            return ""

    def wait_until(self, what, check, timeout=60, details=None):
        deadline = time.monotonic() + timeout
        while not check():
            if time.monotonic() >= deadline:
                self.fail(what + (": " + details() if details else ""))
            time.sleep(0.2)

    def node_of_running_job(self, timeout=60):
        """The node of some running Slurm job of this cluster."""
        found = []

        def running():
            out = self.head("squeue", "-h", "-t", "R", "-o", "%N").stdout.split()
            found[:] = [n for n in out if n]
            return bool(found)

        self.wait_until("no job started running", running, timeout)
        return found[0]

    def host_running_a_job(self, hosts, timeout=60):
        """The first of HOSTS on which a vantrix-job is running, once one is."""
        def busy():
            for short in hosts:
                for pid in self.engines.pids_in(short):
                    try:
                        with open(f"/proc/{pid}/cmdline", "rb") as f:
                            if b"vantrix-job" in f.read():
                                return short
                    except OSError:
                        pass
            return None

        found = []
        self.wait_until("no job running on a host", lambda: found.append(busy()) or found[-1], timeout)
        return found[-1]


def slow_programs(folder, seconds):
    """A folder for VANTRIX_BIN_DIR whose vantrix waits SECONDS before the real one runs: jobs
    long enough to lose a node or cancel a job in the middle of them, with the same results."""
    os.makedirs(folder, exist_ok=True)
    wrapper = os.path.join(folder, "vantrix")
    with open(wrapper, "w") as f:
        f.write(f"#!/bin/sh\nsleep {seconds}\nexec {tool('vantrix')} \"$@\"\n")
    os.chmod(wrapper, 0o755)
    return folder
