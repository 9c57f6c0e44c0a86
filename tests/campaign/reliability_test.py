"""What a user has is never lost, a failure is never called a success, and any name the file
system allows goes through: each case builds its input, runs the real programs and checks what
is on disk and what the exit status says."""

import json
import os
import resource
import shutil
import subprocess
import tempfile
import time
import unittest

from campaign_support import make_recordings, read_bytes, synth, tool

LATIN1 = "caf\udce9"  # b"caf\xe9": a Latin-1 name, not UTF-8 (Python's surrogate escape)


def fs(name):
    return os.fsencode(name)


def run(args, cwd=None, timeout=60, limit_memory=False, stdin=subprocess.DEVNULL):
    def bounded():
        resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))
    return subprocess.run([os.fsencode(a) if isinstance(a, str) else a for a in args], cwd=cwd,
                          capture_output=True, timeout=timeout, stdin=stdin,
                          preexec_fn=bounded if limit_memory else None)


def strict_json(path):
    with open(path, "rb") as f:
        return json.loads(f.read().decode("utf-8"))  # fails on bytes that are not UTF-8


class Fixture(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="vantrix-reliability-")
        self.recordings = os.path.join(self.root, "recordings")
        make_recordings(self.recordings, ["plain-01", "only-29"])
        self.plain = os.path.join(self.recordings, "plain-01.bin")

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def job(self, recording, out, *options, cwd=None):
        return run([tool("vantrix-job"), *options, "--", recording, out], cwd=cwd)


class JobReplacesOnlyRuns(Fixture):
    """OUT_DIR is replaced only when absent, empty or a finished run (job.json)."""

    def test_what_out_dir_may_be(self):
        cases = {
            # name: (how to make it, exit status, kept on refusal)
            "a campaign folder": (lambda p: (os.makedirs(os.path.join(p, "runs", "f042")),
                                             open(os.path.join(p, "runs", "f042", "job.json"), "w").close()), 2),
            "a home folder": (lambda p: (os.mkdir(p), open(os.path.join(p, ".profile"), "w").close()), 2),
            "a symbolic link to a run": (lambda p: (os.mkdir(p + ".real"),
                                                    open(os.path.join(p + ".real", "job.json"), "w").close(),
                                                    os.symlink(p + ".real", p)), 2),
            "a file": (lambda p: open(p, "w").close(), 2),
            "an empty folder": (lambda p: os.mkdir(p), 0),
            "absent": (lambda p: None, 0),
        }
        for number, (name, (make, status)) in enumerate(cases.items()):
            with self.subTest(name):
                out = self.path(f"out{number}")
                make(out)
                before = sorted(os.walk(out)) if os.path.isdir(out) else None
                result = self.job(self.plain, out)
                self.assertEqual(result.returncode, status, result.stderr)
                if status == 2:
                    self.assertIn(b"vantrix-job: ", result.stderr)
                    self.assertEqual(sorted(os.walk(out)) if os.path.isdir(out) else None, before)
                else:
                    self.assertTrue(os.path.isfile(os.path.join(out, "job.json")))
        # A finished run is replaced by the next one.
        out = self.path("out5")
        self.assertEqual(self.job(self.recordings + "/only-29.bin", out).returncode, 0)
        self.assertEqual(strict_json(os.path.join(out, "job.json"))["recording"],
                         os.path.join(self.recordings, "only-29.bin"))


class RunReadsTheCheckedFile(Fixture):
    def test_dot_dot_through_a_link(self):
        # "link/../plain-01.bin": the system resolves it to recordings/plain-01.bin, the text of
        # the path to work/plain-01.bin, which does not exist.
        work = self.path("work")
        os.mkdir(work)
        os.symlink(os.path.join(self.recordings, "sub"), os.path.join(work, "link"))
        os.mkdir(os.path.join(self.recordings, "sub"))
        result = self.job("link/../plain-01.bin", self.path("out"), cwd=work)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertFalse(os.path.exists(os.path.join(work, "plain-01.bin")))
        record = strict_json(self.path("out", "job.json"))
        self.assertEqual(record["recording"], self.plain)
        self.assertEqual(record["warnings"], [])
        self.assertGreater(os.path.getsize(self.path("out", "vantrix.coo")), 0)


class RunWarnings(Fixture):
    """Runs that exit 0 but are no usable result say so in job.json and in the report."""

    def test_table(self):
        synth(self.path("recordings", "midnight.bin"), ["--duration", "600", "--seed", "13", "--midnight-at", "120"])
        open(self.path("recordings", "empty.bin"), "wb").close()
        cases = [
            ("plain-01.bin", [], []),
            ("only-29.bin", [], ["no message of subaddress 17", "no output line"]),
            ("only-29.bin", ["--sub", "29"], []),
            ("empty.bin", [], ["the recording is empty", "no message of subaddress 17", "no output line"]),
            ("empty.bin", ["--sub", "29"], ["the recording is empty", "no message of subaddress 29", "no output line"]),
            ("midnight.bin", [], ["output ends about"]),
            ("midnight.bin", ["--stop", "24.03"], []),  # the stop asked for explains the end
        ]
        for number, (name, options, expected) in enumerate(cases):
            with self.subTest(name=name, options=options):
                out = self.path(f"w{number}")
                result = self.job(self.path("recordings", name), out, "--report", *options)
                self.assertEqual(result.returncode, 0, result.stderr)
                warnings = strict_json(os.path.join(out, "job.json"))["warnings"]
                self.assertEqual(len(warnings), len(expected), warnings)
                for warning, start in zip(warnings, expected):
                    self.assertTrue(warning.startswith(start), warning)
                summary = strict_json(os.path.join(out, "summary.json"))
                # The report reads the run's files only: it cannot tell an empty recording.
                self.assertEqual(summary["run_warnings"], [w for w in warnings if w != "the recording is empty"])
                with open(os.path.join(out, "report.html"), encoding="utf-8") as f:
                    self.assertEqual('id="run-warnings"' in f.read(), bool(expected))


class HostileNames(Fixture):
    """Names are bytes: job, report and compare take every one; text formats stay valid."""

    NAMES = [LATIN1, "line\nbreak", "-leading-dash", "with  blanks", "x" * 240, "tab\tand\x1bescape",
             "over\udcc0\udcaflong", "\u00e9t\u00e9 utf-8"]

    def test_table(self):
        for number, name in enumerate(self.NAMES):
            with self.subTest(name=name.encode("utf-8", "surrogateescape")):
                folder = self.path(f"n{number}")
                os.mkdir(folder)
                recording = os.path.join(folder, name + ".bin")[:len(folder) + 1 + 250]
                shutil.copyfile(self.plain, recording)
                out = os.path.join(folder, name[:250])
                result = self.job(recording, out, "--report")
                self.assertEqual(result.returncode, 0, result.stderr)
                record = strict_json(os.path.join(out, "job.json"))
                self.assertEqual(record["warnings"], [])
                summary = strict_json(os.path.join(out, "summary.json"))
                self.assertEqual(summary["run_warnings"], [])
                for track in ("track.kml", "track.gpx"):
                    check = run(["xmllint", "--noout", os.path.join(out, track)])
                    self.assertEqual(check.returncode, 0, check.stderr)
                report = run([tool("vantrix-report"), out, "--title", name, "-o", os.path.join(folder, "r")])
                self.assertEqual(report.returncode, 0, report.stderr)
                for track in ("track.kml", "track.gpx"):
                    check = run(["xmllint", "--noout", os.path.join(folder, "r", track)])
                    self.assertEqual(check.returncode, 0, check.stderr)
                compared = run([tool("vantrix-compare"), "--json", out, out])
                self.assertEqual(compared.returncode, 0, compared.stderr)
                self.assertEqual(json.loads(compared.stdout.decode("utf-8"))["verdict"], "identical")
                text = run([tool("vantrix-compare"), out, os.path.join(folder, "missing")])
                self.assertEqual(text.returncode, 2)
                for shown in (text.stdout, text.stderr, result.stderr):
                    self.assertNotIn(b"\x1b", shown)
                    shown.decode("utf-8")


class ReportLeavesTheEarlierOne(Fixture):
    def test_failed_rename_target_replaces_nothing(self):
        out = self.path("out")
        self.assertEqual(self.job(self.plain, out, "--report").returncode, 0)
        names = ["report.html", "track.kml", "vantrix.csv", "summary.json"]
        before = {name: read_bytes(os.path.join(out, name)) for name in names}
        os.remove(os.path.join(out, "track.gpx"))
        os.mkdir(os.path.join(out, "track.gpx"))
        open(os.path.join(out, "track.gpx", "keep"), "w").close()
        result = run([tool("vantrix-report"), out, "--title", "another title"])
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"track.gpx: a folder is in its place", result.stderr)
        self.assertEqual({name: read_bytes(os.path.join(out, name)) for name in names}, before)
        self.assertEqual([n for n in os.listdir(out) if n.startswith(".")], [])

    def test_planted_link_is_not_followed(self):
        target = self.path("precious")
        with open(target, "w") as f:
            f.write("keep me")
        page = self.path("page.html")
        for planted in (page + ".part", os.path.join(self.root, ".page.html.part-1")):
            os.symlink(target, planted)
        out = self.path("out")
        self.assertEqual(self.job(self.plain, out).returncode, 0)
        result = run([tool("vantrix-compare"), "--html", page, out, out])
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(target) as f:
            self.assertEqual(f.read(), "keep me")
        self.assertIn(b"<html", read_bytes(page)[:200].lower())


class BoundedInput(Fixture):
    """No program reads an endless input whole, and a file without line ends is an error."""

    def test_table(self):
        out = self.path("out")
        self.assertEqual(self.job(self.plain, out).returncode, 0)
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        no_line_end = self.path("no-line-end.txt")
        with open(no_line_end, "wb") as f:
            f.write(b"x" * (3 << 20))
        cr_only = self.path("cr-only")
        os.mkdir(cr_only)
        coo = read_bytes(os.path.join(out, "vantrix.coo"))
        with open(os.path.join(cr_only, "vantrix.coo"), "wb") as f:
            f.write(coo.replace(b"\r\n", b"\r"))
        cases = [
            ("report, console on /dev/zero", [tool("vantrix-report"), out, "--console", "/dev/zero", "-o", self.path("r1")], 1),
            ("report, console a FIFO", [tool("vantrix-report"), out, "--console", fifo, "-o", self.path("r2")], 1),
            ("report, console without a line end", [tool("vantrix-report"), out, "--console", no_line_end, "-o", self.path("r3")], 1),
            ("report, coordinates with CR-only line ends", [tool("vantrix-report"), cr_only], 1),
            ("compare /dev/zero", [tool("vantrix-compare"), "/dev/zero", "/dev/zero"], 2),
            ("compare a FIFO", [tool("vantrix-compare"), fifo, os.path.join(out, "vantrix.coo")], 2),
            ("compare, console without a line end", [tool("vantrix-compare"), no_line_end, no_line_end + "x"], 2),
        ]
        shutil.copyfile(no_line_end, no_line_end + "x")
        with open(no_line_end + "x", "ab") as f:
            f.write(b"y")
        for name, args, status in cases:
            with self.subTest(name):
                started = time.monotonic()
                result = run(args, timeout=20, limit_memory=True)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertLess(time.monotonic() - started, 10)
                self.assertIn(b"vantrix-", result.stderr)


class Leftovers(Fixture):
    def test_another_hosts_old_folder_goes(self):
        runs = self.path("runs")
        os.mkdir(runs)
        old = os.path.join(runs, ".f.job.otherhost.4242.abcdef")
        fresh = os.path.join(runs, ".f.job.otherhost.4243.abcdef")
        for folder in (old, fresh):
            os.mkdir(folder)
            open(os.path.join(folder, "console.txt"), "w").close()
        two_days_ago = time.time() - 2 * 86400
        for path in (os.path.join(old, "console.txt"), old):
            os.utime(path, (two_days_ago, two_days_ago))
        self.assertEqual(self.job(self.plain, os.path.join(runs, "f")).returncode, 0)
        self.assertFalse(os.path.exists(old))
        self.assertTrue(os.path.exists(fresh))  # it may still be running there


if __name__ == "__main__":
    unittest.main()
