"""A campaign with --report: every job runs vantrix-report on its finished run, the program's own
files stay those of a plain run, and every link of index.html leads to a file of the campaign."""

import html
import html.parser
import os
import shutil
import subprocess
import tempfile
import unittest
import urllib.parse

from campaign_support import (LONG_NAME, PROGRAM_FILES, RUN_FILES, make_recordings, plain_run, read_bytes,
                              read_csv, tool)

RECORDINGS = ["plain-01", "gps-outage", "with blank", LONG_NAME]
REPORT_FILES = ["report.html", "report.log", "summary.json", "track.gpx", "track.kml", "vantrix.csv"]


class Links(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.hrefs = []

    def handle_starttag(self, tag, attrs):
        self.hrefs += [value for name, value in attrs if name in ("href", "src")]


class ReportCampaign(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="vantrix-report-campaign-")
        self.recordings = os.path.join(self.root, "recordings")
        self.paths = make_recordings(self.recordings, RECORDINGS)
        self.out = os.path.join(self.root, "out")

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def test_reports_and_index_links(self):
        result = subprocess.run([tool("vantrix-campaign"), self.recordings, self.out, "-j", "4", "--report"],
                                capture_output=True, text=True, stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 0, result.stderr)
        rows = read_csv(os.path.join(self.out, "campaign.csv"))
        for name, path in zip(RECORDINGS, self.paths):
            folder = os.path.join(self.out, "runs", name)
            self.assertEqual(sorted(os.listdir(folder)), sorted(RUN_FILES + REPORT_FILES), name)
            reference = plain_run(path, {})
            for file in PROGRAM_FILES:
                self.assertEqual(read_bytes(os.path.join(folder, file)), reference[file], f"{name}/{file}")
            row = rows[name + ".bin"]
            self.assertEqual((row["exit_status"], row["report_status"], row["report"]),
                             ("0", "0", f"runs/{name}/report.html"))
            report = read_bytes(os.path.join(folder, "report.html")).decode()
            self.assertIn(html.escape(name + ".bin", quote=False), report)  # the title the job gives

        links = Links()
        with open(os.path.join(self.out, "index.html"), encoding="utf-8") as f:
            links.feed(f.read())
        reports = [h for h in links.hrefs if h.endswith("/report.html")]
        self.assertEqual(len(reports), len(RECORDINGS))
        for href in links.hrefs:
            self.assertNotIn("//", href)  # nothing outside the campaign folder
            self.assertTrue(os.path.isfile(os.path.join(self.out, urllib.parse.unquote(href))), href)


if __name__ == "__main__":
    unittest.main()
