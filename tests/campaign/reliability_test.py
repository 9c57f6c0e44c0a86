"""What a user has is never lost, a failure is never called a success, and any name the file
system allows goes through: each case builds its input, runs the real programs and checks what
is on disk and what the exit status says."""

import json
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from campaign_support import SOURCE_DIR, TOOL_DIR, make_recordings, read_bytes, synth, tool

LATIN1 = "caf\udce9"  # b"caf\xe9": a Latin-1 name, not UTF-8 (Python's surrogate escape)


def fs(name):
    return os.fsencode(name)


def run(args, cwd=None, timeout=60, stdin=subprocess.DEVNULL):
    return subprocess.run([os.fsencode(a) if isinstance(a, str) else a for a in args], cwd=cwd,
                          capture_output=True, timeout=timeout, stdin=stdin)


def run_measured(args, timeout):
    """(exit status, standard error, peak resident memory in bytes) of one program run. (A limit
    on the address space would do, but the sanitizer builds reserve terabytes of it.)"""
    with tempfile.TemporaryFile() as errors:
        process = subprocess.Popen([os.fsencode(a) for a in args], stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=errors)
        deadline = time.monotonic() + timeout
        while True:
            pid, status, usage = os.wait4(process.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() > deadline:
                process.kill()
                os.wait4(process.pid, 0)
                raise AssertionError(f"{args[0]} still running after {timeout} s")
            time.sleep(0.02)
        process.returncode = os.waitstatus_to_exitcode(status)
        errors.seek(0)
        return process.returncode, errors.read(), usage.ru_maxrss * 1024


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
    @staticmethod
    def tree(folder):
        """Every file under folder with its bytes."""
        return {os.path.relpath(os.path.join(d, f), folder): read_bytes(os.path.join(d, f))
                for d, _, names in os.walk(folder) for f in names}

    def test_failed_rename_target_replaces_nothing(self):
        # Long enough, with every sample, that the page keeps its detail chunks in report-data/.
        long_flight = self.path("recordings", "long.bin")
        synth(long_flight, ["--duration", "300", "--seed", "3"])
        out = self.path("out")
        self.assertEqual(self.job(long_flight, out, "--report", "--interval", "0").returncode, 0)
        names = ["report.html", "track.kml", "vantrix.csv", "summary.json"]
        before = {name: read_bytes(os.path.join(out, name)) for name in names}
        details = self.tree(os.path.join(out, "report-data"))
        self.assertTrue(details)
        details_folder = os.stat(os.path.join(out, "report-data")).st_ino
        os.remove(os.path.join(out, "track.gpx"))
        os.mkdir(os.path.join(out, "track.gpx"))
        open(os.path.join(out, "track.gpx", "keep"), "w").close()
        result = run([tool("vantrix-report"), out, "--title", "another title"])
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"track.gpx: a folder is in its place", result.stderr)
        self.assertEqual({name: read_bytes(os.path.join(out, name)) for name in names}, before)
        self.assertEqual(self.tree(os.path.join(out, "report-data")), details)  # the page's chunks too
        self.assertEqual(os.stat(os.path.join(out, "report-data")).st_ino, details_folder)  # not replaced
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
                returncode, stderr, peak = run_measured(args, timeout=20)
                self.assertEqual(returncode, status, stderr)
                self.assertLess(peak, 512 << 20)
                self.assertIn(b"vantrix-", stderr)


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


def processes_in(root):
    """Processes whose working folder lies under root (a job's run folder, a campaign's)."""
    found = []
    for pid in os.listdir("/proc"):
        if pid.isdigit():
            try:
                if os.readlink(f"/proc/{pid}/cwd").startswith(root):
                    found.append(int(pid))
            except OSError:
                pass
    return found


def read_table(out):
    import csv
    with open(os.path.join(out, "campaign.csv"), newline="", encoding="utf-8", errors="surrogateescape") as f:
        return {row["recording"]: row for row in csv.DictReader(f)}


class CampaignTable(Fixture):
    """The campaign table tells the truth: stopped, stale, removed, failed and hostile rows."""

    def campaign(self, *options, recordings=None):
        return run([tool("vantrix-campaign"), recordings or self.recordings, self.path("out"), "-j", "2", *options],
                   timeout=120)

    def test_stop_lock_and_missing_rows(self):
        with open(self.path("recordings", "slow.bin"), "wb") as f:
            f.truncate(4 << 30)  # zeros vantrix scans for seconds
        for number, stop in enumerate((15, 1)):  # SIGTERM, SIGHUP (a closed terminal)
            with self.subTest(signal=stop):
                out = self.path(f"out{number}")
                campaign = subprocess.Popen([tool("vantrix-campaign"), self.recordings, out, "-j", "3"],
                                            stdin=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                            start_new_session=True)
                deadline = time.monotonic() + 30
                runs = os.path.join(out, "runs")
                while not (os.path.isdir(runs) and any(n.startswith(".slow.job.") for n in os.listdir(runs))):
                    self.assertLess(time.monotonic(), deadline, "the slow job never started")
                    time.sleep(0.05)
                second = run([tool("vantrix-campaign"), self.recordings, out], timeout=60)
                self.assertEqual(second.returncode, 1, second.stderr)
                self.assertIn(b"in use by another campaign", second.stderr)
                time.sleep(0.5)
                campaign.send_signal(stop)
                _, stderr = campaign.communicate(timeout=30)
                self.assertEqual(campaign.returncode, 128 + stop, stderr)
                deadline = time.monotonic() + 10
                while processes_in(self.root) and time.monotonic() < deadline:
                    time.sleep(0.05)
                self.assertEqual(processes_in(self.root), [])  # parallel and its jobs are gone too
                self.assertEqual([n for n in os.listdir(runs) if n.startswith(".")], [])
                rows = read_table(out)
                self.assertEqual(rows["slow.bin"]["state"], "missing")
                self.assertEqual(rows["plain-01.bin"]["state"], "done")
                with open(os.path.join(out, "index.html"), encoding="utf-8") as f:
                    self.assertIn("1 missing", f.read())
                self.assertIn(b"vantrix-campaign: 2 done, 0 failed, 0 stale, 1 missing", stderr)

    def test_stale_removed_and_failed_rows(self):
        os.mkdir(self.path("recordings", "folder.bin"))
        first = self.campaign()
        self.assertEqual(first.returncode, 1, first.stderr)
        rows = read_table(self.path("out"))
        self.assertEqual({n: r["state"] for n, r in rows.items()},
                         {"plain-01.bin": "done", "only-29.bin": "done", "folder.bin": "failed"})
        self.assertIn("not a regular file", rows["folder.bin"]["why"])
        self.assertTrue(rows["only-29.bin"]["warnings"].startswith("no message of subaddress 17"))
        with open(self.path("out", "index.html"), encoding="utf-8") as f:
            page = f.read()
        self.assertIn("not a regular file", page)
        self.assertIn('<tr class="warned">', page)
        self.assertIn(b"2 done, 1 failed", first.stderr)

        # Other options, the table only: every row is stale and the headline counts them.
        with open(self.path("other-options"), "wb") as f:
            f.write(b"--interval\x000.5\x00")
        index = run([tool("vantrix-campaign-index"), "--job-options", self.path("other-options"), "--status",
                     "--list", self.path("out", "recordings.list"), self.path("out")])
        self.assertEqual(index.returncode, 1, index.stderr)
        rows = read_table(self.path("out"))
        self.assertEqual(rows["plain-01.bin"]["state"], "stale")

        # A removed recording is left out with a note, and no longer fails the campaign.
        os.rmdir(self.path("recordings", "folder.bin"))
        again = self.campaign()
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertEqual(sorted(read_table(self.path("out"))), ["only-29.bin", "plain-01.bin"])
        with open(self.path("out", "index.html"), encoding="utf-8") as f:
            self.assertIn("no longer exist and are left out: folder.bin", f.read())
        self.assertIn(b"0 failed, 0 stale, 0 missing, 2 skipped (done before), 1 removed", again.stderr)

    def test_hostile_names(self):
        recordings = self.path("hostile")
        os.mkdir(recordings)
        names = [LATIN1, "line\nbreak", "-dash", "a  b", "esc\x1bape", "x" * 244]
        for name in names:
            shutil.copyfile(self.plain, os.path.join(recordings, name + ".bin"))
        result = self.campaign(recordings=recordings)
        self.assertEqual(result.returncode, 0, result.stderr)
        rows = read_table(self.path("out"))
        self.assertEqual(sorted(rows), sorted(n + ".bin" for n in names))  # byte for byte
        self.assertTrue(all(r["state"] == "done" for r in rows.values()), rows)
        with open(self.path("out", "index.html"), "rb") as f:
            page = f.read()
        page.decode("utf-8")
        self.assertIn(b"caf\\xe9.bin", page)
        self.assertIn(b"esc\\x1bape.bin", page)
        self.assertNotIn(b"\x1b", page)
        # Blanks in --glob are part of the pattern.
        shutil.rmtree(self.path("out"))
        globbed = self.campaign("--glob", "a  *.bin", recordings=recordings)
        self.assertEqual(globbed.returncode, 0, globbed.stderr)
        self.assertEqual(sorted(read_table(self.path("out"))), ["a  b.bin"])


class SnakemakeKeepsRuns(Fixture):
    def snakemake(self, recordings, *extra):
        return run(["snakemake", "--snakefile", os.path.join(SOURCE_DIR, "campaign", "Snakefile"),
                    "--profile", os.path.join(SOURCE_DIR, "campaign", "profiles", "local"),
                    "--directory", self.path("work"), "--cores", "2", *extra, "--config",
                    f"recordings={recordings}", f"out={self.path('out')}", f"bin={TOOL_DIR}"], timeout=120)

    def test_failed_rerun_keeps_the_previous_run_and_the_table_has_every_row(self):
        first = self.snakemake(self.recordings)
        self.assertEqual(first.returncode, 0, first.stderr)
        kept = read_bytes(self.path("out", "runs", "plain-01", "vantrix.coo"))
        # The recording becomes unusable (a FIFO now): the job is refused, the run stays.
        os.rename(self.plain, self.path("plain-01.moved"))
        os.mkfifo(self.plain)
        again = self.snakemake(self.recordings, "--keep-going")
        self.assertEqual(again.returncode, 1, again.stderr)  # the table tells of the failure, the exit too
        self.assertEqual(read_bytes(self.path("out", "runs", "plain-01", "vantrix.coo")), kept)
        rows = read_table(self.path("out"))
        self.assertEqual(rows["plain-01.bin"]["state"], "failed")
        self.assertEqual(rows["plain-01.bin"]["exit_status"], "2")
        self.assertIn("not a regular file", rows["plain-01.bin"]["why"])
        self.assertEqual(rows["only-29.bin"]["state"], "done")

    def test_names_it_cannot_take_are_refused_loudly(self):
        for name in ("line\nbreak", LATIN1):
            with self.subTest(name=os.fsencode(name)):
                folder = self.path("names-" + str(len(name)))
                os.mkdir(folder)
                shutil.copyfile(self.plain, os.path.join(folder, name + ".bin"))
                result = self.snakemake(folder, "-n")
                self.assertEqual(result.returncode, 1)
                self.assertIn(b"cannot take", result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()
