"""Bash completion, as bash calls it: the completion file sourced into a real bash, its function
called with COMP_WORDS and COMP_CWORD as the shell sets them, in a folder of files and folders."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

TOOL_DIR = os.environ["VANTRIX_TOOL_DIR"]
SYNTH = os.environ["VANTRIX_SYNTH"]
COMPLETION = os.path.join(os.environ["VANTRIX_SOURCE_DIR"], "tools", "bash-completion", "vantrix")
PROGRAMS = ["vantrix", "vantrix-synth", "vantrix-report", "vantrix-compare", "vantrix-job", "vantrix-campaign",
            "vantrix-campaign-index"]

# The fixture folder: recordings (one with a blank in its name) and run folders.
FILES = ["flight 1.bin", "flight2.bin", "nodes.txt"]
FOLDERS = ["flights", "runs"]
FILES_AND_FOLDERS = sorted(FILES + FOLDERS)


class Completion(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.bin = tempfile.mkdtemp(prefix="vantrix-completion-bin-")
        for name in PROGRAMS:  # the programs by their own names, as they are found when installed
            os.symlink(SYNTH if name == "vantrix-synth" else os.path.realpath(os.path.join(TOOL_DIR, name)),
                       os.path.join(cls.bin, name))
        cls.here = tempfile.mkdtemp(prefix="vantrix-completion-")
        for name in FILES:
            open(os.path.join(cls.here, name), "w").close()
        for name in FOLDERS:
            os.mkdir(os.path.join(cls.here, name))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.bin)
        shutil.rmtree(cls.here)

    def complete(self, *words):
        """What completing the last of WORDS offers (the command first, as typed)."""
        script = ('source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=(); '
                  '_vantrix_complete; printf "%s\\n" "${COMPREPLY[@]}"')
        result = subprocess.run(["bash", "--norc", "--noprofile", "-c", script, "bash", COMPLETION, *words],
                                cwd=self.here, capture_output=True, text=True, timeout=60,
                                env=dict(os.environ, PATH=self.bin + os.pathsep + os.environ["PATH"]))
        self.assertEqual(result.stderr, "")
        return sorted(line for line in result.stdout.split("\n") if line)

    def help_text(self, program):
        return subprocess.run([os.path.join(self.bin, program), "--help"], capture_output=True, text=True).stdout

    def test_registered_for_every_program(self):
        result = subprocess.run(["bash", "--norc", "-c", f'source "{COMPLETION}"; complete -p'],
                                capture_output=True, text=True, check=True)
        for program in PROGRAMS:
            self.assertRegex(result.stdout, r"complete -F _vantrix_complete (.* )?" + re.escape(program) + r"( |\n)")

    def test_options_are_those_of_the_help(self):
        some = {
            "vantrix-synth": ["-o", "--output", "--gps-outage", "--truncate-last", "--seed"],
            "vantrix-report": ["-o", "--console", "--from", "--to", "--compare"],
            "vantrix-compare": ["--tolerance", "--json", "--html"],
            "vantrix-job": ["--sub", "--interval", "--no-velocities", "--report"],
            "vantrix-campaign": ["-j", "--jobs", "--hosts", "--compare-with", "--sub", "--stop", "--report"],
            "vantrix-campaign-index": ["--list", "--joblog", "--compare-with"],
        }
        for program, expected in some.items():
            with self.subTest(program):
                offered = self.complete(program, "-")
                self.assertTrue(set(expected + ["--help", "--version"]) <= set(offered), offered)
                mentioned = set(re.findall(r"(?<![\w-])--?[A-Za-z0-9][-A-Za-z0-9]*", self.help_text(program)))
                self.assertLessEqual(set(offered), mentioned)
                self.assertEqual(self.complete(program, "--js"), ["--json"] if program == "vantrix-compare" else [])

    def test_what_each_place_takes(self):
        cases = [
            # the program itself: --help or --version alone, else only its dialog on standard input
            (["vantrix", ""], ["--help", "--version"]),
            (["vantrix", "--v"], ["--version"]),
            (["vantrix", "--help", ""], []),
            (["vantrix", "<", "fl"], ["flight 1.bin", "flight2.bin", "flights"]),
            # option values: a file, a folder, or something to type
            (["vantrix-synth", "-o", "fl"], ["flight 1.bin", "flight2.bin", "flights"]),
            (["vantrix-synth", "--output", "=", ""], FILES_AND_FOLDERS),
            (["vantrix-synth", "--duration", ""], []),
            (["vantrix-synth", "--duration", "60", "--see"], ["--seed"]),
            (["vantrix-report", "--console", "n"], ["nodes.txt"]),
            (["vantrix-report", "--console", "=", "n"], ["nodes.txt"]),
            (["vantrix-report", "-o", ""], FOLDERS),
            (["vantrix-report", "--from", ""], []),
            (["vantrix-compare", "--html", "fl"], ["flight 1.bin", "flight2.bin", "flights"]),
            (["vantrix-compare", "--tolerance", ""], []),
            (["vantrix-campaign", "--hosts", "no"], ["nodes.txt"]),
            (["vantrix-campaign", "--compare-with", ""], FOLDERS),
            (["vantrix-campaign", "-j", ""], []),
            (["vantrix-campaign-index", "--joblog", "n"], ["nodes.txt"]),
            # positional arguments, counted past options and their values
            (["vantrix-report", ""], FOLDERS),
            (["vantrix-report", "--title", "x", ""], FOLDERS),
            (["vantrix-compare", ""], FILES_AND_FOLDERS),
            (["vantrix-compare", "runs", "--json", ""], FILES_AND_FOLDERS),
            (["vantrix-job", "fl"], ["flight 1.bin", "flight2.bin", "flights"]),
            (["vantrix-job", "flight2.bin", ""], FOLDERS),
            (["vantrix-job", "--sub", "29", "flight2.bin", "--interval", "=", "1", ""], FOLDERS),
            (["vantrix-job", "--", "flight2.bin", "r"], ["runs"]),
            (["vantrix-campaign", ""], FOLDERS),
            (["vantrix-campaign", "-j", "4", "flights", ""], FOLDERS),
            (["vantrix-campaign-index", ""], FOLDERS),
            (["vantrix-campaign-index", "runs", "fl"], ["flight 1.bin", "flight2.bin", "flights"]),
            (["vantrix-synth", ""], []),
            # a program called by its path
            ([os.path.join(TOOL_DIR, "vantrix-job"), "--no-"], ["--no-velocities"]),
        ]
        for words, expected in cases:
            with self.subTest(words):
                self.assertEqual(self.complete(*words), sorted(expected))


if __name__ == "__main__":
    unittest.main()
