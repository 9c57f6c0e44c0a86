"""A campaign with --compare-with: each run folder against the archived folder of the same name,
the verdict in a column of campaign.csv and index.html, the findings kept beside them."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

from campaign_support import make_recordings, read_csv, tool

RECORDINGS = ["plain-01", "gps-outage", "with blank", "plain-02", "nav-dropout"]


def bump_last_digit(path, line_number, column):
    """One digit up (9 becomes 8) in the given column of one line of a run file."""
    with open(path, "rb") as f:
        lines = f.read().split(b"\r\n")
    line = bytearray(lines[line_number - 1])
    line[column - 1] = ord("8") if line[column - 1] == ord("9") else line[column - 1] + 1
    lines[line_number - 1] = bytes(line)
    with open(path, "wb") as f:
        f.write(b"\r\n".join(lines))


class CompareCampaign(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="vantrix-compare-campaign-")
        self.recordings = os.path.join(self.root, "recordings")
        make_recordings(self.recordings, RECORDINGS)
        self.out = os.path.join(self.root, "out")

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def campaign(self, *options):
        result = subprocess.run([tool("vantrix-campaign"), self.recordings, self.out, "-j", "4", *options],
                                capture_output=True, text=True, stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 0, result.stderr)
        return read_csv(os.path.join(self.out, "campaign.csv"))

    def test_column_for_every_kind_of_archive(self):
        rows = self.campaign()
        self.assertNotIn("comparison", next(iter(rows.values())))  # only when asked for
        # The archive: this campaign's folders, one latitude changed by 1e-7 in one folder, one by a
        # whole degree in another, a decimal point made a digit in a third (no line of its layout:
        # trouble), one folder missing.
        archive = os.path.join(self.root, "archive")
        shutil.copytree(os.path.join(self.out, "runs"), archive)
        bump_last_digit(os.path.join(archive, "gps-outage", "vantrix.coo"), 7, 23)
        bump_last_digit(os.path.join(archive, "plain-02", "vantrix.coo"), 3, 15)
        bump_last_digit(os.path.join(archive, "nav-dropout", "vantrix.coo"), 5, 16)
        shutil.rmtree(os.path.join(archive, "with blank"))

        rows = self.campaign("--compare-with", archive, "--tolerance", "lat_deg=1e-6")
        expected = {"plain-01": "identical", "gps-outage": "within tolerance", "with blank": "no archive",
                    "plain-02": "differs", "nav-dropout": "trouble"}
        self.assertEqual({name: rows[name + ".bin"]["comparison"] for name in RECORDINGS}, expected)
        with open(os.path.join(self.out, "compare", "plain-02.json"), encoding="utf-8") as f:
            answer = json.load(f)
        coo = next(f for f in answer["files"] if f["name"] == "vantrix.coo")
        self.assertEqual((coo["differing_lines"], coo["first_difference"]["old"]["line"]), (1, 3))
        self.assertEqual([c["name"] for c in coo["columns"]], ["lat_deg"])
        with open(os.path.join(self.out, "index.html"), encoding="utf-8") as f:
            index = f.read()
        self.assertIn(">comparison</th>", index)
        self.assertIn('<a href="compare/plain-02.html">differs</a>', index)
        self.assertTrue(os.path.isfile(os.path.join(self.out, "compare", "plain-02.html")))
        self.assertFalse(os.path.exists(os.path.join(self.out, "compare", "with blank.json")))
        with open(os.path.join(self.out, "compare", "nav-dropout.err"), encoding="utf-8") as f:
            self.assertIn("vantrix.coo:5: column 12", f.read())

        # An earlier campaign's folder serves as the archive as it is (its runs/ are looked into).
        rows = self.campaign("--compare-with", self.out)
        self.assertEqual({rows[name + ".bin"]["comparison"] for name in RECORDINGS}, {"identical"})

    def test_tolerance_without_archive_is_refused(self):
        result = subprocess.run([tool("vantrix-campaign"), self.recordings, self.out, "--tolerance", "lat_deg=1"],
                                capture_output=True, text=True, stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 2)
        self.assertIn("--tolerance needs --compare-with", result.stderr)


if __name__ == "__main__":
    unittest.main()
