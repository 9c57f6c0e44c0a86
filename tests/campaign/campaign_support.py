"""What the campaign tests share: the programs under test, a set of synthetic recordings, a plain
vantrix run to compare a job's folder with, and the reading of campaign.csv."""

import csv
import os
import shutil
import subprocess
import tempfile

TOOL_DIR = os.environ["VANTRIX_TOOL_DIR"]        # vantrix, vantrix-job, vantrix-campaign, ...
SYNTH = os.environ["VANTRIX_SYNTH"]
SOURCE_DIR = os.environ["VANTRIX_SOURCE_DIR"]


def tool(name):
    return os.path.join(TOOL_DIR, name)


RUN_FILES = ["console.txt", "dialog.txt", "job.json", "stderr.txt", "test.vel", "vantrix.coo", "vantrix.vel"]
PROGRAM_FILES = ["vantrix.coo", "vantrix.vel", "test.vel"]

LONG_NAME = "flight-" + "x" * 70 + "-long-name"   # the file name is 87 bytes with ".bin"
ODD_NAME = "it's {1} $HOME; `a`"                  # what a shell or a template would take apart

# name -> vantrix-synth options: short flights, some with the faults the generator can make.
GOOD_RECORDINGS = {
    "plain-01": ["--duration", "40", "--seed", "1"],
    "plain-02": ["--duration", "55", "--seed", "2", "--pc-offset", "3.5"],
    "gps-outage": ["--duration", "60", "--seed", "3", "--gps-outage", "20:6"],
    "two-outages": ["--duration", "70", "--seed", "4", "--gps-outage", "10:3", "--gps-outage", "40:5"],
    "nav-dropout": ["--duration", "50", "--seed", "5", "--nav-dropout", "15:4"],
    "garbage": ["--duration", "45", "--seed", "6", "--garbage", "97"],
    "stray-sync": ["--duration", "45", "--seed", "7", "--stray-sync", "53"],
    "garbage-stray": ["--duration", "45", "--seed", "8", "--garbage", "41", "--stray-sync", "41"],
    "zero-count": ["--duration", "40", "--seed", "9", "--zero-count", "61"],
    "over32": ["--duration", "40", "--seed", "10", "--over32-count", "77"],
    "big-count": ["--duration", "40", "--seed", "11", "--big-count", "89"],
    "truncated": ["--duration", "35", "--seed", "12", "--truncate-last"],
    "midnight": ["--duration", "60", "--seed", "13", "--midnight-at", "30"],
    "only-29": ["--duration", "40", "--seed", "14", "--nav17-rate", "0"],
    "quiet-bus": ["--duration", "40", "--seed", "15", "--no-other-traffic"],
    "with blank": ["--duration", "40", "--seed", "16"],
    ODD_NAME: ["--duration", "40", "--seed", "18"],
    LONG_NAME: ["--duration", "40", "--seed", "17"],
}


def readable_copy_of_tools(folder):
    """The tools (links followed) copied into FOLDER for a user who cannot reach the build tree: a
    clone inside a folder of mode 700 (a home folder, mktemp -d) is closed to everybody else."""
    os.makedirs(folder, exist_ok=True)
    os.chmod(folder, 0o755)
    for name in os.listdir(TOOL_DIR):
        source = os.path.join(TOOL_DIR, name)
        if os.path.isfile(source):
            shutil.copy(source, os.path.join(folder, name))
            os.chmod(os.path.join(folder, name), 0o755)
    return folder


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def synth(path, options):
    subprocess.run([SYNTH, *options, "-o", path], check=True, capture_output=True)


def make_recordings(folder, names=None):
    """Writes the good recordings (all, or the named ones) and an empty one; returns their paths."""
    os.makedirs(folder, exist_ok=True)
    paths = []
    for name in names if names is not None else list(GOOD_RECORDINGS) + ["empty"]:
        path = os.path.join(folder, name + ".bin")
        if name == "empty":
            open(path, "wb").close()
        else:
            synth(path, GOOD_RECORDINGS[name])
        paths.append(path)
    return paths


def dialog(name, sub="17", interval="1.0", start="0", stop="9999", velocities=True):
    return f"{name}\n{sub}, {interval}, {start}, {stop}, {'T' if velocities else 'F'}\n"


def plain_run(recording, dialog_values):
    """vantrix run by hand on a copy of the recording in a fresh folder: {file name: bytes}."""
    with tempfile.TemporaryDirectory() as folder:
        shutil.copyfile(recording, os.path.join(folder, "rec.bin"))
        result = subprocess.run([tool("vantrix")], input=dialog("rec.bin", **dialog_values).encode(),
                                cwd=folder, capture_output=True, check=True)
        files = {name: read_bytes(os.path.join(folder, name))
                 for name in PROGRAM_FILES if os.path.exists(os.path.join(folder, name))}
        files["console.txt"] = result.stdout
        files["stderr.txt"] = result.stderr
        return files


def console_without_banner_name(console):
    """The console but for the banner's file name, which names the recording differently."""
    lines = console.split(b"\n")
    return b"\n".join(lines[:1] + [lines[1][:37]] + lines[2:])


def check_run_folder(test, folder, recording, dialog_values, reference=None):
    """The folder holds exactly one finished run of the recording, equal to a plain run."""
    velocities = dialog_values.get("velocities", True)
    expected = sorted(RUN_FILES if velocities else [f for f in RUN_FILES if f not in ("vantrix.vel", "test.vel")])
    test.assertEqual(sorted(os.listdir(folder)), expected, folder)
    reference = reference or plain_run(recording, dialog_values)
    for name in PROGRAM_FILES:
        if name in reference:
            with open(os.path.join(folder, name), "rb") as f:
                test.assertEqual(f.read(), reference[name], f"{folder}/{name}")
    with open(os.path.join(folder, "console.txt"), "rb") as f:
        console = f.read()
    test.assertEqual(console_without_banner_name(console), console_without_banner_name(reference["console.txt"]))
    with open(os.path.join(folder, "stderr.txt"), "rb") as f:
        # Empty but for the warning of a run whose output steps stopped at GPS midnight.
        test.assertEqual(f.read(), reference.get("stderr.txt", b""))
    return console


def read_csv(path):
    with open(path, newline="", encoding="utf-8") as f:
        return {row["recording"]: row for row in csv.DictReader(f)}


def summary_of(console):
    """The seven summary lines of a console, as text."""
    lines = console.decode("latin-1").split("\n")
    start = max(i for i, line in enumerate(lines) if line.startswith(" Date: "))
    return lines[start:start + 6]
