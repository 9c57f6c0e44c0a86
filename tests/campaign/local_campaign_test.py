"""A campaign of about twenty recordings on GNU parallel with -j 4: every run folder equals a
plain vantrix run, refused recordings are marked in campaign.csv, and a second run does only
what failed or is new."""

import json
import os
import re
import shutil
import stat
import subprocess
import tempfile
import unittest

from campaign_support import (GOOD_RECORDINGS, LONG_NAME, check_run_folder, make_recordings, plain_run,
                              read_bytes, read_csv, readable_copy_of_tools, summary_of, synth, tool)

OPTIONS = {"interval": "0.5"}
REFUSED = ["locked", "dangling", "folder"]
NOBODY = 65534


def open_temporary_folder():
    """The temporary folder, or /tmp when another user could not pass through it (TMPDIR private)."""
    folder = os.path.abspath(tempfile.gettempdir())
    path = folder
    while True:
        if not os.stat(path).st_mode & stat.S_IXOTH:
            return "/tmp"
        if path == os.path.dirname(path):
            return folder
        path = os.path.dirname(path)


class LocalCampaign(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="vantrix-campaign-", dir=open_temporary_folder())
        cls.recordings = os.path.join(cls.root, "recordings")
        cls.out = os.path.join(cls.root, "out")
        cls.good = make_recordings(cls.recordings)
        shutil.copyfile(cls.good[0], os.path.join(cls.recordings, "locked.bin"))
        os.chmod(os.path.join(cls.recordings, "locked.bin"), 0)
        os.symlink("no-such-recording.bin", os.path.join(cls.recordings, "dangling.bin"))
        os.mkdir(os.path.join(cls.recordings, "folder.bin"))
        # Root reads any file, so as root the campaign runs as an unprivileged user for whom
        # locked.bin really is unreadable.
        cls.as_nobody = os.geteuid() == 0
        cls.campaign_tool = tool("vantrix-campaign")
        if cls.as_nobody:
            os.chmod(cls.root, 0o755)
            for folder in ("out", "home", "tmp"):
                os.mkdir(os.path.join(cls.root, folder))
                os.chown(os.path.join(cls.root, folder), NOBODY, NOBODY)
            # The user runs the campaign from a copy of the tools that it can reach wherever the
            # build tree lies.
            cls.campaign_tool = os.path.join(readable_copy_of_tools(os.path.join(cls.root, "tools")),
                                             "vantrix-campaign")
            reach = subprocess.run(["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups",
                                    cls.campaign_tool, "--version"], capture_output=True, text=True)
            assert reach.returncode == 0, f"{cls.root} is closed to the unprivileged user: {reach.stderr}"

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def campaign(self):
        command = [self.campaign_tool, self.recordings, self.out, "-j", "4", "--interval", "0.5"]
        env = dict(os.environ)
        if self.as_nobody:
            command = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", *command]
            env.update(HOME=os.path.join(self.root, "home"), TMPDIR=os.path.join(self.root, "tmp"))
        return subprocess.run(command, env=env, capture_output=True, text=True, stdin=subprocess.DEVNULL)

    def joblog(self):
        with open(os.path.join(self.out, "joblog")) as f:
            return [line.split("\t") for line in f.read().splitlines()[1:]]

    def written(self, recording):
        """When the run folder's job.json was written, and what it says."""
        job = os.path.join(self.folder(recording), "job.json")
        return os.stat(job).st_mtime_ns, read_bytes(job)

    def folder(self, recording):
        return os.path.join(self.out, "runs", os.path.basename(recording)[: -len(".bin")])

    def check_table(self, names_ok, names_failed):
        rows = read_csv(os.path.join(self.out, "campaign.csv"))
        self.assertEqual(sorted(rows), sorted(n + ".bin" for n in names_ok + names_failed))
        for name in names_failed:
            self.assertEqual(rows[name + ".bin"]["exit_status"], "2", name)
            self.assertEqual(rows[name + ".bin"]["records"], "", name)
        for name in names_ok:
            row = rows[name + ".bin"]
            folder = os.path.join(self.out, row["folder"])
            self.assertEqual(row["exit_status"], "0", name)
            self.assertEqual(row["size_bytes"], str(os.path.getsize(os.path.join(self.recordings, name + ".bin"))))
            with open(os.path.join(folder, "console.txt"), "rb") as f:
                summary = summary_of(f.read())
            counts = re.findall(r"-?\d+", summary[3]) + re.findall(r"-?\d+", summary[4])[5:]
            self.assertEqual([row[k] for k in ("records", "nav_messages", "output_steps", "sub6", "sub8",
                                                 "sub16", "sub17", "sub29")], counts, name)
            self.assertEqual(row["rate_hz"], summary[5][22:27].strip(), name)
            with open(os.path.join(folder, "vantrix.coo"), "rb") as f:
                coo = f.read().splitlines()
            self.assertEqual(row["coo_lines"], str(len(coo)), name)
            if coo:
                self.assertEqual([row["first_time_h"], row["last_time_h"]],
                                 [coo[0].split()[0].decode(), coo[-1].split()[0].decode()], name)
        return rows

    def test_campaign_then_rerun(self):
        first = self.campaign()
        self.assertEqual(first.returncode, 1, first.stderr)  # three recordings refused
        names_ok = list(GOOD_RECORDINGS) + ["empty"]
        self.assertEqual(sorted(os.listdir(os.path.join(self.out, "runs"))), sorted(names_ok))
        references = {}
        for path in self.good:
            references[path] = plain_run(path, OPTIONS)
            console = check_run_folder(self, self.folder(path), path, OPTIONS, references[path])
            # The run read the very file the job checked, handed over open; job.json names it.
            self.assertIn(b"EGI file: /dev/fd/3 ", console.split(b"\n")[1])
            with open(os.path.join(self.folder(path), "job.json"), encoding="utf-8") as f:
                self.assertEqual(json.load(f)["recording"], os.path.abspath(path))
        self.assertEqual(len(self.joblog()), len(names_ok) + len(REFUSED))
        for refusal in ("locked.bin: cannot be read", "dangling.bin: No such file", "folder.bin: not a regular file"):
            self.assertIn(refusal, first.stderr)
        self.check_table(names_ok, REFUSED)
        with open(os.path.join(self.out, "index.html"), encoding="utf-8") as f:
            index = f.read()
        self.assertEqual(index.count('<tr class="failed">'), len(REFUSED))
        self.assertIn("with blank.bin", index)
        self.assertNotRegex(index, r"(src|href)=\"(https?:)?//")

        # Second run: locked.bin has been made readable and a new recording has arrived.
        done_before = {p: self.written(p) for p in self.good}
        os.chmod(os.path.join(self.recordings, "locked.bin"), stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
        synth(os.path.join(self.recordings, "late-arrival.bin"), ["--duration", "30", "--seed", "21"])
        second = self.campaign()
        self.assertEqual(second.returncode, 1, second.stderr)  # dangling and folder still refused
        redone = [entry[-1] for entry in self.joblog()[len(names_ok) + len(REFUSED):]]
        self.assertEqual(len(redone), len(REFUSED) + 1, redone)
        self.assertEqual(sorted(re.search(r"/recordings/([^/ ']+)\.bin", c).group(1) for c in redone),
                         sorted(REFUSED + ["late-arrival"]))
        for path, before in done_before.items():
            after = self.written(path)
            self.assertEqual(after, before, f"{path} was run again")
        for name in ("locked", "late-arrival"):
            path = os.path.join(self.recordings, name + ".bin")
            check_run_folder(self, self.folder(path), path, OPTIONS)
        self.check_table(names_ok + ["locked", "late-arrival"], ["dangling", "folder"])
        self.assertEqual([n for n in os.listdir(os.path.join(self.out, "runs")) if n.startswith(".")], [])


if __name__ == "__main__":
    unittest.main()
