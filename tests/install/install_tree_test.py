"""cmake --install into a fresh prefix: every program a user runs, the manual pages, the completion,
the documentation and the Snakemake workflow; and the installed programs find one another."""

import os
import shutil
import subprocess
import tempfile
import unittest

BUILD_DIR = os.environ["VANTRIX_BUILD_DIR"]
SOURCE_DIR = os.environ["VANTRIX_SOURCE_DIR"]
BUILD_VERSION = open(os.environ["VANTRIX_VERSION_FILE"]).read().strip()
PROGRAMS = ["vantrix", "vantrix-synth", "vantrix-report", "vantrix-compare", "vantrix-job", "vantrix-campaign",
            "vantrix-campaign-index"]


class InstallTree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="vantrix-install-")
        subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", cls.prefix], check=True, capture_output=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix)

    def path(self, *parts):
        return os.path.join(self.prefix, *parts)

    def test_what_is_installed(self):
        self.assertEqual(sorted(os.listdir(self.path("bin"))), sorted(PROGRAMS))
        for program in PROGRAMS:
            with self.subTest(program):
                binary = self.path("bin", program)
                self.assertFalse(os.path.islink(binary))
                self.assertTrue(os.access(binary, os.X_OK))
                self.assertEqual(subprocess.run([binary, "--version"], capture_output=True, text=True).stdout,
                                 f"{program} {BUILD_VERSION}\n")
                self.assertTrue(os.path.isfile(self.path("share", "man", "man1", program + ".1")))
                self.assertTrue(os.path.isfile(self.path("share", "bash-completion", "completions", program)))
        for doc in ("README.md", "uPlot-LICENSE", "docs/recording-format.md", "docs/processing.md",
                    "examples/example.dialog"):
            self.assertTrue(os.path.isfile(self.path("share", "doc", "vantrix", doc)), doc)
        self.assertFalse(os.path.exists(self.path("share", "doc", "vantrix", "docs", "man")))
        self.assertTrue(os.path.isfile(self.path("share", "vantrix", "campaign", "Snakefile")))

    def test_installed_programs_run_the_example_together(self):
        with tempfile.TemporaryDirectory() as here:
            env = {"PATH": "/usr/bin:/bin", "HOME": here, "LC_ALL": "C"}  # nothing of the build tree
            def run(*command):
                return subprocess.run(command, cwd=here, env=env, capture_output=True, check=True)
            os.mkdir(os.path.join(here, "flights"))
            run(self.path("bin", "vantrix-synth"), "--duration", "60", "--seed", "1", "-o", "flights/flight.bus")
            run(self.path("bin", "vantrix-job"), "flights/flight.bus", "run", "--report")
            for name in ("vantrix.coo", "vantrix.vel", "console.txt", "job.json", "report.html"):
                self.assertTrue(os.path.isfile(os.path.join(here, "run", name)), name)
            run(self.path("bin", "vantrix-campaign"), "flights", "campaign", "-j", "2", "--glob", "*.bus")
            self.assertTrue(os.path.isfile(os.path.join(here, "campaign", "index.html")))
            compared = run(self.path("bin", "vantrix-compare"), "run", "campaign/runs/flight")
            self.assertIn(b"vantrix.coo: identical", compared.stdout)


if __name__ == "__main__":
    unittest.main()
