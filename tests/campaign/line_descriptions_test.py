"""The program's description of its lines as the tools outside C++ take it (vantrix-report
--describe): every line of a real run, files and console, stands where the description says, and
vantrix-campaign-index refuses to guess the columns when it cannot get the description."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

from campaign_support import PROGRAM_FILES, make_recordings, plain_run, tool


def describe():
    result = subprocess.run([tool("vantrix-report"), "--describe"], capture_output=True, check=True)
    return json.loads(result.stdout)


def matches(line, described):
    """Whether a line (text, without its line end) is a line of the described layout: its length,
    its literal texts in their columns, and a field in every other column."""
    if len(line) != described["length"]:
        return False
    for item in described["items"]:
        text = line[item["first"] - 1:item["last"]]
        if item["type"] == "literal" and text != item["text"]:
            return False
        if item["type"] in ("integer", "fixed") and not text.strip():
            return False
    return True


class LineDescriptions(unittest.TestCase):
    def test_items_tile_each_line(self):
        described = describe()
        self.assertEqual(described["files"], PROGRAM_FILES)
        names = [line["name"] for line in described["lines"]]
        self.assertEqual(len(names), len(set(names)))
        for name in described["files"] + described["summary"]:
            self.assertIn(name, names)
        for line in described["lines"]:
            column = 1
            for item in line["items"]:
                self.assertEqual(item["first"], column, line["name"])
                column = item["last"] + 1
            self.assertEqual(column - 1, line["length"], line["name"])
            fields = [item["name"] for item in line["items"] if item["type"] != "literal"]
            self.assertEqual(len(fields), len(set(fields)), line["name"])

    def test_a_real_run_stands_where_described(self):
        described = describe()
        lines = {line["name"]: line for line in described["lines"]}
        with tempfile.TemporaryDirectory() as folder:
            recording = make_recordings(folder, ["gps-outage"])[0]
            run = plain_run(recording, {"interval": "0.5"})
        for name in PROGRAM_FILES:
            written = run[name].decode("latin-1").split("\r\n")
            self.assertEqual(written[-1], "")
            self.assertTrue(all(matches(line, lines[name]) for line in written[:-1]), name)
        console = run["console.txt"].decode("latin-1").split("\n")
        summary = [lines[name] for name in described["summary"]]
        start = len(console) - 1 - len(summary)  # the six lines before the last line end
        for line, layout in zip(console[start:-1], summary):
            self.assertTrue(matches(line, layout), (line, layout["name"]))
        gaps = [line for line in console if line.startswith(lines["gps time gap"]["items"][0]["text"])]
        self.assertTrue(gaps and all(matches(line, lines["gps time gap"]) for line in gaps))
        self.assertTrue(matches(console[1], lines["banner"]))

    def test_job_runs_a_recording_named_like_a_file_of_the_program(self):
        # The run reads the recording handed over open (/dev/fd/3), never by a name in the run
        # folder, so a recording named like one of the program's files cannot be written into.
        with tempfile.TemporaryDirectory() as folder:
            source = make_recordings(folder, ["plain-01"])[0]
            for name in describe()["files"]:
                recording = os.path.join(folder, name)
                shutil.copyfile(source, recording)
                out = os.path.join(folder, "out-" + name)
                result = subprocess.run([tool("vantrix-job"), recording, out], capture_output=True, text=True)
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(os.path.join(out, "job.json"), encoding="utf-8") as f:
                    self.assertEqual(json.load(f)["recording_link"], "/dev/fd/3")
                with open(source, "rb") as a, open(recording, "rb") as b:
                    self.assertEqual(a.read(), b.read())

    def test_index_without_the_description_refuses(self):
        with tempfile.TemporaryDirectory() as folder:
            lone = os.path.join(folder, "bin")
            os.makedirs(os.path.join(folder, "out", "runs"))
            os.makedirs(lone)
            shutil.copy(tool("vantrix-campaign-index"), lone)
            result = subprocess.run([os.path.join(lone, "vantrix-campaign-index"), os.path.join(folder, "out")],
                                    capture_output=True, text=True)
            self.assertEqual(result.returncode, 1)
            self.assertIn("--describe", result.stderr)
            self.assertFalse(os.path.exists(os.path.join(folder, "out", "campaign.csv")))


if __name__ == "__main__":
    unittest.main()
