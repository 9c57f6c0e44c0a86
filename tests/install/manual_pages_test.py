"""The manual pages: each renders without a warning at 80 columns, names its program's version and
carries every option that the program's --help lists."""

import os
import re
import subprocess
import unittest

TOOL_DIR = os.environ["VANTRIX_TOOL_DIR"]
SYNTH = os.environ["VANTRIX_SYNTH"]
PAGES = {os.path.basename(p)[:-2]: p for p in os.environ["VANTRIX_MAN_PAGES"].split(":")}
BUILD_VERSION = open(os.environ["VANTRIX_VERSION_FILE"]).read().strip()
PROGRAMS = ["vantrix", "vantrix-synth", "vantrix-report", "vantrix-compare", "vantrix-job", "vantrix-campaign",
            "vantrix-campaign-index"]


def help_options(program):
    """Every option on the option lines of --help (lines that begin with a dash after a few blanks)."""
    path = SYNTH if program == "vantrix-synth" else os.path.join(TOOL_DIR, program)
    text = subprocess.run([path, "--help"], capture_output=True, text=True, check=True).stdout
    options = set()
    for line in text.splitlines():
        if re.match(r"^ {1,8}-", line):
            head = line.strip().split("  ", 1)[0]  # the options, before the description
            options.update(re.findall(r"(?<![\w-])--?[A-Za-z0-9][-A-Za-z0-9]*", head))
    return options


def page_text(source):
    """The page's words as roff source, without font changes and with plain hyphens."""
    return re.sub(r"\\f[BIRP]", "", source).replace("\\-", "-").replace("\\(em", "-")


class ManualPages(unittest.TestCase):
    def test_every_program_has_one(self):
        self.assertEqual(sorted(PAGES), sorted(PROGRAMS))

    def test_pages_render_without_warnings(self):
        for name, page in PAGES.items():
            with self.subTest(name):
                result = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True,
                                        env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assertIn(name.upper() + "(1)", result.stdout)
                self.assertRegex(result.stdout, r"\nNAME\n +" + re.escape(name) + " +- ")

    def test_pages_carry_every_option_and_the_version(self):
        for name in PROGRAMS:
            with self.subTest(name), open(PAGES[name], encoding="utf-8") as f:
                text = page_text(f.read())
                options = help_options(name)
                self.assertTrue({"--help", "--version"} <= options, options)
                for option in sorted(options):
                    self.assertRegex(text, r"(?<![\w-])" + re.escape(option) + r"(?![\w-])", option)
                self.assertIn(f'"{name} {BUILD_VERSION}"', text)


if __name__ == "__main__":
    unittest.main()
