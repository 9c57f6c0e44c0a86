#!/usr/bin/env python3
"""A small mutation pass: does the test suite notice when the code is subtly wrong?

Each mutation changes one place of one source file the way a slip of the hand would: a comparison
flipped or made strict (< to <=, == to !=, ...), && to ||, a return value inverted, an assignment
or increment dropped, an integer constant off by one. One mutation at a time is applied to a copy
of the tree, the copy is rebuilt in a build folder of its own, and the test programs that cover
the mutated folder are run. A mutation is

  killed     a test failed (or the tests ran out of time: a hang is noticed too),
  survived   every test passed: either a gap in the tests or a mutation that changes nothing
             a user could see (the report lists them for a person to judge),
  stillborn  the mutated tree did not build (not counted).

The working tree is never touched. Usage:

  tools/mutation-pass.py [--max N] [--seed S] [--jobs J] [--scratch DIR] [--folders src/buslog ...]
                         [--also FILE:LINE ...] [--list] [--report FILE]

--list prints the chosen mutations without running them; --also adds every mutation of one line
(for example src/buslog/BusLogReader.cpp:250, or only one of them: ...:250="<= -> <") to the
sample; --max 0 runs only those. The report (default
DIR/mutation-report.tsv) has one line per mutation: result, file:line, the line before and after.
"""

import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# The test programs that cover each folder (tests/ mirrors src/; the whole runs start the real
# binaries, which the build rebuilds too).
TESTS = {
    "src/buslog": ["test_buslog", "test_decode", "test_run", "test_whole"],
    "src/output": ["test_output", "test_run", "test_whole"],
    "src/compare": ["test_compare"],
    "src/decode": ["test_decode", "test_run", "test_whole"],
    "src/text": ["test_text", "test_output", "test_run", "test_whole"],
}
BUILT_TOO = {"src/compare": ["vantrix-compare"]}

COMPARISONS = {"<": ["<="], "<=": ["<"], ">": [">="], ">=": [">"], "==": ["!="], "!=": ["=="]}
LOGIC = {"&&": "||", "||": "&&"}


def code_part(line):
    """The line with string and character literals blanked and any // comment cut off, so that
    operators inside them are not mutated (same length, so columns still match)."""
    out, i, quote = [], 0, None
    while i < len(line):
        c = line[i]
        if quote:
            if c == "\\":
                out.append("  ")
                i += 2
                continue
            out.append(" " if c != quote else c)
            if c == quote:
                quote = None
        elif c in "\"'":
            quote = c
            out.append(c)
        elif line.startswith("//", i):
            break
        else:
            out.append(c)
        i += 1
    return "".join(out)


def mutations_of(line):
    """(description, mutated line) for every mutation of one line of code."""
    code = code_part(line)
    stripped = code.strip()
    if not stripped or stripped.startswith(("#", "static_assert", "//", "*", "/*", "using ", "namespace ")):
        return []
    found = []
    for m in re.finditer(r"(?<=\s)(<=|>=|==|!=|<|>|&&|\|\|)(?=\s)", code):
        op = m.group(1)
        for new in COMPARISONS.get(op, [LOGIC.get(op)]):
            if new:
                found.append((f"{op} -> {new}", line[: m.start()] + new + line[m.end():]))
    for m in re.finditer(r"\breturn (true|false);", code):
        new = "false" if m.group(1) == "true" else "true"
        found.append((f"return {m.group(1)} -> {new}", line[: m.start(1)] + new + line[m.end(1):]))
    # Integer constants in a comparison or a constant's definition (not part of a real or a name).
    if re.search(r"constexpr|\s(<=|>=|==|!=|<|>|%)\s", code):
        for m in re.finditer(r"(?<![\w.])(\d+)(?![\w.'])", code):
            n = int(m.group(1))
            for new in ([n + 1, n - 1] if n > 0 else [n + 1]):
                found.append((f"{n} -> {new}", line[: m.start()] + str(new) + line[m.end():]))
    # A whole statement that assigns or counts, dropped.
    if re.fullmatch(r"\s*(\+\+|--)?[A-Za-z_][\w.\[\]>()-]*(\+\+|--)?\s*(([-+*/|&]?=)\s.*)?;\s*", code) and (
        "=" in code or "++" in code or "--" in code
    ):
        first = stripped.split()[0]
        if first not in ("return", "const", "auto", "double", "int", "bool", "std::int64_t", "std::size_t"):
            indent = line[: len(line) - len(line.lstrip())]
            found.append(("statement dropped", indent + ";  // dropped\n"))
    return found


def candidates(folders):
    """Every mutation of every code line of the folders' C++ files, in file order."""
    result = []
    for folder in folders:
        for path in sorted((ROOT / folder).glob("*.[ch]*")):
            if path.suffix not in (".cpp", ".h"):
                continue
            rel = path.relative_to(ROOT).as_posix()
            in_block_comment = False
            for number, line in enumerate(path.read_text().splitlines(keepends=True), start=1):
                s = line.strip()
                if in_block_comment:
                    in_block_comment = "*/" not in s
                    continue
                if s.startswith("/*"):
                    in_block_comment = "*/" not in s
                    continue
                for what, mutated in mutations_of(line):
                    result.append({"folder": folder, "file": rel, "line": number, "what": what,
                                   "before": line, "after": mutated})
    return result


def choose(all_mutations, limit, seed, also):
    """A sample of about `limit` mutations spread over the files in proportion to their sites, at
    least one per file, plus every mutation of the --also lines."""
    rng = random.Random(seed)
    by_file = {}
    for m in all_mutations:
        by_file.setdefault(m["file"], []).append(m)
    total = len(all_mutations)
    chosen = []
    for file, ms in by_file.items() if limit > 0 else ():
        share = max(1, round(limit * len(ms) / total)) if total else 0
        chosen += rng.sample(ms, min(share, len(ms)))
    for wanted in also:
        place, _, what = wanted.partition("=")
        file, _, line = place.rpartition(":")
        chosen += [m for m in all_mutations if m["file"] == file and m["line"] == int(line) and m not in chosen
                   and what in ("", m["what"])]
    chosen.sort(key=lambda m: (m["file"], m["line"], m["what"]))
    return chosen


def run(cmd, cwd, timeout=None, env=None):
    return subprocess.run(cmd, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout,
                          env=env).returncode


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--max", type=int, default=100)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--scratch", default=os.path.join(os.environ.get("TMPDIR", "/tmp"), "vantrix-mutation"))
    ap.add_argument("--folders", nargs="+", default=["src/buslog", "src/output", "src/compare"])
    ap.add_argument("--also", nargs="*", default=[])
    ap.add_argument("--list", action="store_true")
    ap.add_argument("--report")
    ap.add_argument("--timeout", type=int, default=60, help="seconds for the tests of one mutation")
    args = ap.parse_args()

    chosen = choose(candidates(args.folders), args.max, args.seed, args.also)
    if args.list:
        for m in chosen:
            print(f'{m["file"]}:{m["line"]}\t{m["what"]}\t{m["after"].strip()}')
        print(f"{len(chosen)} mutations", file=sys.stderr)
        return 0

    scratch = Path(args.scratch)
    tree, build = scratch / "tree", scratch / "build"
    scratch.mkdir(parents=True, exist_ok=True)
    # A copy of the tree as it stands (tracked and new files, no build folders).
    if tree.exists():
        shutil.rmtree(tree)
    files = subprocess.run(["git", "ls-files", "-co", "--exclude-standard"], cwd=ROOT, check=True,
                           capture_output=True, text=True).stdout.split("\n")
    for f in filter(None, files):
        if f.startswith(("build/", "scratch/")) or "node_modules" in f or not (ROOT / f).is_file():
            continue
        (tree / f).parent.mkdir(parents=True, exist_ok=True)
        # Copied with a new time stamp: the build then never takes an object of an earlier,
        # interrupted pass's mutated file for up to date.
        shutil.copy(ROOT / f, tree / f)
    env = dict(os.environ, CMAKE_BUILD_PARALLEL_LEVEL=str(args.jobs))
    if run(["cmake", "-S", str(tree), "-B", str(build), "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
            "-DVANTRIX_BENCH=OFF"], scratch, env=env) != 0:
        sys.exit("mutation-pass: the copy of the tree does not configure")

    def targets(folder):
        return TESTS[folder] + BUILT_TOO.get(folder, []) + ["vantrix"]

    def tests_pass(folder):
        for test in TESTS[folder]:
            if run([str(build / "tests" / test), "--gtest_fail_fast", "--gtest_brief=1"], build / "tests",
                   timeout=args.timeout, env=env) != 0:
                return False
        return True

    for folder in sorted({m["folder"] for m in chosen}):
        if run(["cmake", "--build", str(build), "--target", *targets(folder)], scratch, env=env) != 0 or not tests_pass(
                folder):
            sys.exit(f"mutation-pass: the unmutated tree does not build or pass the tests of {folder}")

    report = Path(args.report) if args.report else scratch / "mutation-report.tsv"
    counts = {"killed": 0, "survived": 0, "stillborn": 0}
    started = time.time()
    with report.open("w") as out:
        out.write("result\tplace\tmutation\tbefore\tafter\n")
        for i, m in enumerate(chosen, start=1):
            path = tree / m["file"]
            original = path.read_text()
            lines = original.splitlines(keepends=True)
            lines[m["line"] - 1] = m["after"]
            path.write_text("".join(lines))
            try:
                if run(["cmake", "--build", str(build), "--target", *targets(m["folder"])], scratch, env=env) != 0:
                    result = "stillborn"
                else:
                    try:
                        result = "survived" if tests_pass(m["folder"]) else "killed"
                    except subprocess.TimeoutExpired:
                        result = "killed"
            finally:
                path.write_text(original)
            counts[result] += 1
            place = f'{m["file"]}:{m["line"]}'
            out.write(f'{result}\t{place}\t{m["what"]}\t{m["before"].strip()}\t{m["after"].strip()}\n')
            out.flush()
            print(f"[{i}/{len(chosen)}] {result:9} {place}  {m['what']}", flush=True)
    # Leave the build matching the tree.
    run(["cmake", "--build", str(build)], scratch, env=env)
    tried = counts["killed"] + counts["survived"]
    print(f"mutations: {len(chosen)} chosen, {counts['stillborn']} stillborn, {tried} tried, "
          f"{counts['killed']} killed, {counts['survived']} survived ({time.time() - started:.0f} s); "
          f"report: {report}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
