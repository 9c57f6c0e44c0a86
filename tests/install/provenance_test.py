"""Provenance of a result: job.json names the programs' versions, the recording's size,
modification time and SHA-256 and the dialog; the report, the campaign table and vantrix-compare
show the versions."""

import datetime
import hashlib
import json
import os
import shutil
import subprocess
import tempfile
import unittest

TOOL_DIR = os.environ["VANTRIX_TOOL_DIR"]
SYNTH = os.environ["VANTRIX_SYNTH"]
BUILD_VERSION = open(os.environ["VANTRIX_VERSION_FILE"]).read().strip()
EMPTY_SHA256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"


def tool(name):
    return os.path.join(TOOL_DIR, name)


def stamp_text(path):
    st = os.stat(path)
    moment = datetime.datetime.fromtimestamp(st.st_mtime_ns // 10**9, datetime.timezone.utc)
    return moment.strftime("%Y-%m-%dT%H:%M:%S") + f".{st.st_mtime_ns % 10**9:09d}Z"


def sha256_of(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class Provenance(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="vantrix-provenance-")
        self.recording = self.path("flight.bin")
        subprocess.run([SYNTH, "--duration", "30", "--seed", "4", "-o", self.recording], check=True,
                       capture_output=True)

    def tearDown(self):
        shutil.rmtree(self.root)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def job(self, recording, out, *options, env=None):
        result = subprocess.run([tool("vantrix-job"), recording, out, *options], capture_output=True, text=True,
                                env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(out, "job.json"), encoding="utf-8") as f:
            return json.load(f)

    def test_job_json_names_programs_bytes_and_dialog(self):
        job = self.job(self.recording, self.path("run"), "--report", "--interval", "0.5")
        self.assertEqual(job["versions"], {"vantrix": BUILD_VERSION, "vantrix-job": BUILD_VERSION,
                                           "vantrix-report": BUILD_VERSION})
        self.assertEqual(job["recording_file"], {"size_bytes": os.path.getsize(self.recording),
                                                 "modified_utc": stamp_text(self.recording),
                                                 "sha256": sha256_of(self.recording), "sha256_from": "read"})
        with open(self.path("run", "dialog.txt"), encoding="utf-8") as f:
            self.assertEqual(job["dialog"], f.read().split("\n")[:-1])
        self.assertIn("0.5", job["dialog"][1])
        self.assertNotIn(".version", os.listdir(self.path("run")))
        without_report = self.job(self.recording, self.path("plain"))
        self.assertEqual(sorted(without_report["versions"]), ["vantrix", "vantrix-job"])

        empty = self.path("empty.bin")
        open(empty, "wb").close()
        self.assertEqual(self.job(empty, self.path("empty"))["recording_file"]["sha256"], EMPTY_SHA256)

    def test_a_rerun_takes_the_digest_only_from_a_run_of_the_same_bytes(self):
        out = self.path("run")
        first = self.job(self.recording, out)["recording_file"]
        self.assertEqual(first["sha256_from"], "read")
        again = self.job(self.recording, out)["recording_file"]
        self.assertEqual(again, dict(first, sha256_from="previous run"))

        def appended(path):
            with open(path, "ab") as f:
                f.write(b"\0\0")

        def touched(path):
            os.utime(path, ns=(os.stat(path).st_atime_ns, os.stat(path).st_mtime_ns + 1))

        for change in (appended, touched):
            with self.subTest(change.__name__):
                change(self.recording)
                facts = self.job(self.recording, out)["recording_file"]
                self.assertEqual((facts["sha256"], facts["sha256_from"]), (sha256_of(self.recording), "read"))
                self.assertEqual(facts["modified_utc"], stamp_text(self.recording))
        # The same stamp at another path is another recording.
        other = self.path("other.bin")
        shutil.copy2(self.recording, other)
        self.assertEqual(self.job(other, out)["recording_file"]["sha256_from"], "read")
        # A digest a previous job.json claims for another stamp is not taken.
        with open(os.path.join(out, "job.json"), encoding="utf-8") as f:
            forged = json.load(f)
        forged["recording_file"]["sha256"] = "0" * 64
        forged["recording_file"]["modified_utc"] = "2000-01-01T00:00:00.000000000Z"
        with open(os.path.join(out, "job.json"), "w", encoding="utf-8") as f:
            json.dump(forged, f)
        self.assertEqual(self.job(other, out)["recording_file"]["sha256"], sha256_of(other))

    def test_a_program_without_a_version_is_named_so(self):
        bin_dir = self.path("bin")
        os.mkdir(bin_dir)
        with open(os.path.join(bin_dir, "vantrix"), "w") as f:
            f.write(f'#!/bin/sh\n[ "$1" = --version ] && exit 0\nexec "{os.path.realpath(tool("vantrix"))}" "$@"\n')
        os.chmod(os.path.join(bin_dir, "vantrix"), 0o755)
        job = self.job(self.recording, self.path("run"), env=dict(os.environ, VANTRIX_BIN_DIR=bin_dir))
        self.assertEqual(job["versions"], {"vantrix": None, "vantrix-job": BUILD_VERSION})
        self.assertEqual(job["exit_status"], 0)

    def test_report_table_and_comparison_show_the_versions(self):
        runs = self.path("campaign", "runs")
        os.makedirs(runs)
        self.job(self.recording, os.path.join(runs, "flight"), "--report")
        with open(os.path.join(runs, "flight", "summary.json"), encoding="utf-8") as f:
            summary = json.load(f)
        self.assertEqual(summary["versions"], {"vantrix": BUILD_VERSION, "vantrix-job": BUILD_VERSION,
                                               "vantrix-report": BUILD_VERSION})
        with open(os.path.join(runs, "flight", "report.html"), encoding="utf-8") as f:
            self.assertIn(f'Made by <span id="made-by">vantrix {BUILD_VERSION}</span>, reported by vantrix-report '
                          f'{BUILD_VERSION}', f.read())

        # A run made by hand has no job.json: the report says the version is unknown.
        by_hand = self.path("by-hand")
        os.mkdir(by_hand)
        for name in ("vantrix.coo", "vantrix.vel", "test.vel", "console.txt"):
            shutil.copy(os.path.join(runs, "flight", name), by_hand)
        subprocess.run([tool("vantrix-report"), by_hand], check=True, capture_output=True)
        with open(os.path.join(by_hand, "summary.json"), encoding="utf-8") as f:
            self.assertEqual(json.load(f)["versions"], {"vantrix": None, "vantrix-job": None,
                                                        "vantrix-report": BUILD_VERSION})

        subprocess.run([tool("vantrix-campaign-index"), self.path("campaign"), self.recording], check=True)
        with open(self.path("campaign", "campaign.csv"), encoding="utf-8") as f:
            header, row = f.read().splitlines()[:2]
        table = dict(zip(header.split(","), row.split(",")))
        self.assertEqual((table["vantrix_version"], table["sha256"]), (BUILD_VERSION, sha256_of(self.recording)))

        archive = self.path("archive")
        shutil.copytree(os.path.join(runs, "flight"), archive)
        def compare(*options):
            result = subprocess.run([tool("vantrix-compare"), archive, os.path.join(runs, "flight"), *options],
                                    capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stderr)
            return result.stdout
        self.assertNotIn("made by", compare())
        with open(os.path.join(archive, "job.json"), encoding="utf-8") as f:
            old = json.load(f)
        old["versions"]["vantrix"] = "0.0-g0000000"
        with open(os.path.join(archive, "job.json"), "w", encoding="utf-8") as f:
            json.dump(old, f)
        self.assertIn(f"made by: OLD vantrix 0.0-g0000000, NEW vantrix {BUILD_VERSION}\n", compare())
        found = json.loads(compare("--json"))
        self.assertEqual((found["old_versions"]["vantrix"], found["new_versions"]["vantrix"]),
                         ("0.0-g0000000", BUILD_VERSION))
        os.remove(os.path.join(archive, "job.json"))
        self.assertIn(f"made by: OLD vantrix of unknown version, NEW vantrix {BUILD_VERSION}\n", compare())


if __name__ == "__main__":
    unittest.main()
