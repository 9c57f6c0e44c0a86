"""The Snakemake workflow with the local profile: a dry run lists one job per recording (so
does one with the Slurm profile), a run with --cores 4 gives the run folders GNU parallel gives,
a touched recording reruns only its job and the table, changed job options rerun every job.

Each test runs its own copy of the workflow and of the programs: what Snakemake plans depends on
the time stamps of the programs and on the text of the rules, and a rebuild or a checkout of the
tree while the test runs would change those under it."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from campaign_support import (LONG_NAME, ODD_NAME, RUN_FILES, SOURCE_DIR, make_recordings, read_bytes, read_csv,
                              readable_copy_of_tools)

RECORDINGS = ["plain-01", "gps-outage", "midnight", "with blank", LONG_NAME, "empty"]


class SnakemakeCampaign(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="vantrix-snakemake-")
        self.recordings = os.path.join(self.root, "recordings")
        self.paths = make_recordings(self.recordings, RECORDINGS)
        self.out = os.path.join(self.root, "out")
        self.workflow = shutil.copytree(os.path.join(SOURCE_DIR, "campaign"), os.path.join(self.root, "workflow"))
        self.bin = readable_copy_of_tools(os.path.join(self.root, "bin"))

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def snakemake(self, *extra, config=(), profile="local", expect=0):
        command = ["snakemake", "--snakefile", os.path.join(self.workflow, "Snakefile"),
                   "--profile", os.path.join(self.workflow, "profiles", profile),
                   "--directory", os.path.join(self.root, "work"), *extra, "--config",
                   f"recordings={self.recordings}", f"out={self.out}", f"bin={self.bin}", *config]
        result = subprocess.run(command, capture_output=True, text=True, stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, expect, result.stdout + result.stderr)
        return result.stdout + result.stderr

    @staticmethod
    def planned(output):
        """Rule name -> number of jobs in Snakemake's job table."""
        return {m.group(1): int(m.group(2)) for m in re.finditer(r"^(all|index|job)\s+(\d+)\b", output, re.M)}

    def folder_ids(self):
        """Name -> when its job.json was written (a new run writes a new one; inodes are reused)."""
        runs = os.path.join(self.out, "runs")
        return {name: os.stat(os.path.join(runs, name, "job.json")).st_mtime_ns for name in os.listdir(runs)}

    def test_dry_run_run_and_reruns(self):
        dry = self.snakemake("-n")
        self.assertEqual(self.planned(dry), {"all": 1, "index": 1, "job": len(RECORDINGS)})
        for name in RECORDINGS:
            self.assertIn(f"output: {os.path.join(self.out, 'status', name)}\n", dry)
        # The Slurm profile plans the same jobs (submitting them needs a cluster).
        self.assertEqual(self.planned(self.snakemake("-n", profile="slurm")), self.planned(dry))

        self.snakemake("--cores", "4")
        reference = os.path.join(self.root, "parallel")
        engine = subprocess.run([os.path.join(self.bin, "vantrix-campaign"), self.recordings, reference, "-j", "4"],
                                capture_output=True, text=True, stdin=subprocess.DEVNULL)
        self.assertEqual(engine.returncode, 0, engine.stderr)
        self.assertEqual(sorted(os.listdir(os.path.join(self.out, "runs"))), sorted(RECORDINGS))
        for name in RECORDINGS:
            folder = os.path.join(self.out, "runs", name)
            self.assertEqual(sorted(os.listdir(folder)), sorted(RUN_FILES))
            for file in RUN_FILES:
                if file != "job.json":
                    self.assertEqual(read_bytes(os.path.join(folder, file)),
                                     read_bytes(os.path.join(reference, "runs", name, file)), f"{name}/{file}")
        self.assertEqual(read_csv(os.path.join(self.out, "campaign.csv")),
                         read_csv(os.path.join(reference, "campaign.csv")))

        self.assertEqual(self.planned(self.snakemake("-n")), {})  # nothing to do
        before = self.folder_ids()
        # The recording made newer than its job's output by a set step, not by the clock.
        touched = self.paths[RECORDINGS.index("with blank")]
        made = os.stat(os.path.join(self.out, "status", "with blank")).st_mtime_ns
        os.utime(touched, ns=(made + 1_000_000, made + 1_000_000))
        dry = self.snakemake("-n")
        self.assertEqual(self.planned(dry), {"all": 1, "index": 1, "job": 1})
        self.assertIn(f"output: {os.path.join(self.out, 'status', 'with blank')}\n", dry)
        self.snakemake("--cores", "4")
        after = self.folder_ids()
        self.assertEqual({n for n in before if before[n] != after[n]}, {"with blank"})

        changed = self.snakemake("-n", config=["interval=0.5", "velocities=false"])
        self.assertEqual(self.planned(changed), {"all": 1, "index": 1, "job": len(RECORDINGS)})

    def test_a_refused_recording_has_its_row_and_is_tried_again(self):
        os.mkfifo(os.path.join(self.recordings, "refused.bin"))  # not a file: vantrix-job refuses it
        output = self.snakemake("--cores", "4", expect=1)  # the table is made, and the exit says 1 failed
        self.assertIn(f"1 of {len(RECORDINGS) + 1} recordings not done", output)
        rows = read_csv(os.path.join(self.out, "campaign.csv"))
        self.assertEqual(rows["refused.bin"]["exit_status"], "2")
        self.assertEqual({rows[n + ".bin"]["exit_status"] for n in RECORDINGS}, {"0"})
        # Only the failed job (and the table) is planned again; the others are done.
        self.assertEqual(self.planned(self.snakemake("-n")), {"all": 1, "index": 1, "job": 1})

    def test_braces_in_a_name_are_refused_up_front(self):
        # Snakemake would read "{1}" as a wildcard; the workflow names the file instead.
        make_recordings(self.recordings, [ODD_NAME])
        output = self.snakemake("-n", expect=1)
        self.assertIn(f"recordings with braces in their names, which Snakemake cannot take: {[ODD_NAME + '.bin']}",
                      output)
        self.assertFalse(os.path.exists(self.out))


if __name__ == "__main__":
    unittest.main()
