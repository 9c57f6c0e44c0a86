"""cmake/ProgramVersion.cmake on the trees a build meets: untagged and tagged git work trees,
changed ones, a tarball without git, a tarball unpacked inside somebody else's repository."""

import os
import shutil
import subprocess
import tempfile
import unittest

SCRIPT = os.path.join(os.environ["VANTRIX_SOURCE_DIR"], "cmake", "ProgramVersion.cmake")
GIT = shutil.which("git")
ENV = dict(os.environ, GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@t", GIT_COMMITTER_NAME="t",
           GIT_COMMITTER_EMAIL="t@t", GIT_CONFIG_GLOBAL="/dev/null", GIT_CONFIG_NOSYSTEM="1")


def git(folder, *args):
    return subprocess.run([GIT, "-C", folder, *args], check=True, capture_output=True, text=True,
                          env=ENV).stdout.strip()


class ProgramVersion(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="vantrix-version-")
        self.out = os.path.join(self.root, "out")
        os.mkdir(self.out)

    def tearDown(self):
        shutil.rmtree(self.root)

    def version(self, source, git_executable=GIT):
        subprocess.run(["cmake", f"-DSOURCE_DIR={source}", f"-DOUTPUT_DIR={self.out}", "-DFALLBACK=0.1",
                        f"-DGIT={git_executable or ''}", "-P", SCRIPT], check=True, capture_output=True, env=ENV)
        with open(os.path.join(self.out, "VERSION")) as f:
            text = f.read()
        with open(os.path.join(self.out, "ProgramVersion.cpp")) as f:
            self.assertIn(f'return "{text.strip()}";', f.read())
        return text.rstrip("\n")

    def repository(self, name):
        folder = os.path.join(self.root, name)
        os.mkdir(folder)
        git(folder, "init", "-q")
        with open(os.path.join(folder, "a.txt"), "w") as f:
            f.write("a\n")
        git(folder, "add", "a.txt")
        git(folder, "commit", "-q", "-m", "first")
        return folder

    def test_trees(self):
        repo = self.repository("repo")
        head = git(repo, "rev-parse", "--short=7", "HEAD")
        self.assertEqual(self.version(repo), f"0.1-g{head}")
        with open(os.path.join(repo, "a.txt"), "a") as f:
            f.write("changed\n")
        self.assertEqual(self.version(repo), f"0.1-g{head}-dirty")
        git(repo, "commit", "-q", "-am", "second")
        git(repo, "tag", "v2.3")
        git(repo, "tag", "not-a-release")
        self.assertEqual(self.version(repo), "2.3")
        git(repo, "commit", "-q", "--allow-empty", "-m", "third")
        self.assertRegex(self.version(repo), r"^2\.3-1-g[0-9a-f]{7,}$")

        tarball = os.path.join(self.root, "tarball")
        os.mkdir(tarball)
        self.assertEqual(self.version(tarball), "0.1")
        self.assertEqual(self.version(repo, git_executable=None), "0.1")
        inside = os.path.join(repo, "unpacked")
        os.mkdir(inside)
        self.assertEqual(self.version(inside), "0.1")

    def test_an_unchanged_version_leaves_the_files_alone(self):
        tarball = os.path.join(self.root, "tarball")
        os.mkdir(tarball)
        self.version(tarball)
        os.utime(os.path.join(self.out, "VERSION"), ns=(1, 1))
        os.utime(os.path.join(self.out, "ProgramVersion.cpp"), ns=(1, 1))
        self.version(tarball)
        self.assertEqual([os.stat(os.path.join(self.out, n)).st_mtime_ns for n in ("VERSION", "ProgramVersion.cpp")],
                         [1, 1])


if __name__ == "__main__":
    unittest.main()
