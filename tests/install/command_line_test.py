"""Every program's --version and --help, and unknown options named; vantrix itself looks at
--help and --version only as its one argument and otherwise runs on its dialog as always."""

import os
import subprocess
import tempfile
import unittest

BUILD_VERSION = open(os.environ["VANTRIX_VERSION_FILE"]).read().strip()
SYNTH = os.environ["VANTRIX_SYNTH"]
TOOL_DIR = os.environ["VANTRIX_TOOL_DIR"]
PROGRAMS = {
    "vantrix": os.path.join(TOOL_DIR, "vantrix"),
    "vantrix-synth": SYNTH,
    "vantrix-report": os.path.join(TOOL_DIR, "vantrix-report"),
    "vantrix-compare": os.path.join(TOOL_DIR, "vantrix-compare"),
    "vantrix-job": os.path.join(TOOL_DIR, "vantrix-job"),
    "vantrix-campaign": os.path.join(TOOL_DIR, "vantrix-campaign"),
    "vantrix-campaign-index": os.path.join(TOOL_DIR, "vantrix-campaign-index"),
}


def run(args, cwd=None, stdin=b""):
    return subprocess.run(args, input=stdin, cwd=cwd, capture_output=True, timeout=60)


class EveryProgram(unittest.TestCase):
    def test_version_is_the_builds(self):
        self.assertRegex(BUILD_VERSION, r"^[0-9][0-9A-Za-z.+~-]*$")
        for name, path in PROGRAMS.items():
            with self.subTest(name):
                result = run([path, "--version"])
                self.assertEqual((result.returncode, result.stdout.decode(), result.stderr), (0, f"{name} {BUILD_VERSION}\n", b""))

    def test_help_names_both_options(self):
        for name, path in PROGRAMS.items():
            with self.subTest(name):
                result = run([path, "--help"])
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                text = result.stdout.decode()
                self.assertRegex(text, r"(?im)^usage: " + name + " ")
                self.assertIn("--version", text)
                self.assertIn("--help", text)

    def test_unknown_option_is_named(self):
        # Even without the positional arguments, the option is what is wrong.
        for name, path in PROGRAMS.items():
            if name == "vantrix":
                continue
            with self.subTest(name):
                result = run([path, "--bogus"])
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(b"unknown option --bogus", result.stderr)
                self.assertEqual(result.stdout, b"")

    def test_after_a_double_dash_a_dash_is_a_name(self):
        for name in ("vantrix-compare", "vantrix-report"):
            with self.subTest(name), tempfile.TemporaryDirectory() as here:
                args = ["--", "-x", "y"] if name == "vantrix-compare" else ["--", "-x"]
                result = run([PROGRAMS[name], *args], cwd=here)
                self.assertNotEqual(result.returncode, 0)
                self.assertNotIn(b"unknown option", result.stderr)
                self.assertIn(b"-x", result.stderr)

    def test_version_on_a_full_disk_fails(self):
        for name in ("vantrix", "vantrix-synth", "vantrix-job"):
            with self.subTest(name), open("/dev/full", "wb") as full:
                result = subprocess.run([PROGRAMS[name], "--version"], stdout=full, stderr=subprocess.DEVNULL)
                self.assertNotEqual(result.returncode, 0)


class VantrixArguments(unittest.TestCase):
    """vantrix reads its configuration from the dialog only."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="vantrix-arguments-")
        subprocess.run([SYNTH, "--duration", "20", "--seed", "3", "-o", os.path.join(cls.folder, "rec.bin")],
                       check=True, capture_output=True)
        cls.dialog = b"rec.bin\n17, 1.0, 0, 48, T\n"

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["rm", "-rf", cls.folder], check=True)

    def run_in_fresh_folder(self, args, dialog):
        with tempfile.TemporaryDirectory() as here:
            os.link(os.path.join(self.folder, "rec.bin"), os.path.join(here, "rec.bin"))
            result = run([PROGRAMS["vantrix"], *args], cwd=here, stdin=dialog)
            files = {}
            for name in sorted(os.listdir(here)):
                with open(os.path.join(here, name), "rb") as f:
                    files[name] = f.read()
            return result, files

    def test_help_and_version_alone_read_no_dialog_and_touch_nothing(self):
        for option in ("--help", "--version"):
            with self.subTest(option):
                result, files = self.run_in_fresh_folder([option], self.dialog)
                self.assertEqual(result.returncode, 0)
                self.assertEqual(list(files), ["rec.bin"])
                self.assertNotIn(b"data output at", result.stdout)

    def test_any_other_arguments_change_nothing(self):
        plain, plain_files = self.run_in_fresh_folder([], self.dialog)
        self.assertEqual(plain.returncode, 0, plain.stderr)
        self.assertEqual(sorted(plain_files), ["rec.bin", "test.vel", "vantrix.coo", "vantrix.vel"])
        for args in (["--version", "x"], ["--help", "--version"], ["-h"], ["--helpx"], ["-V"], ["29", "0.5"],
                     ["--velocities=F"]):
            with self.subTest(args):
                result, files = self.run_in_fresh_folder(args, self.dialog)
                self.assertEqual((result.returncode, result.stdout, result.stderr),
                                 (plain.returncode, plain.stdout, plain.stderr))
                self.assertEqual(files, plain_files)
        # An unreadable dialog stays what it was, arguments or not.
        for args in ([], ["--version", "--help"]):
            result, files = self.run_in_fresh_folder(args, b"")
            self.assertEqual((result.returncode, list(files)), (2, ["rec.bin"]))


if __name__ == "__main__":
    unittest.main()
