#!/usr/bin/env python3
"""Checks vantrix-report's files against the run they came from, reading both independently of
the program: the fixed-column files by their columns, the CSV with Python's csv module, the tracks
with xmllint, summary.json with the json module against the console's summary lines.

    check_report_files.py RUN_DIR OUT_DIR [--from TIME --to TIME] [--utc] [--leap-seconds N]
                          [--track-interval S] [--no-recording]

With the recording (unless --no-recording), the CSV's quality columns are checked against the
console's sample lines at the same times: the same mode text and figure-of-merit digits.
"""
import csv
import datetime
import json
import math
import os
import re
import subprocess
import sys

# (name, first column, last column), columns counted from 1 as the files are laid out.
COO = [("time_h", 2, 11), ("lat_deg", 12, 23), ("lon_deg", 24, 36), ("height_m", 37, 45),
       ("pitch_deg", 46, 53), ("roll_deg", 54, 61), ("heading_deg", 62, 70),
       ("int_height_m", 72, 82)]
VEL = [("vel_time_h", 2, 11), ("vel1_m_s", 12, 24), ("vel2_m_s", 25, 37), ("vel3_m_s", 38, 48),
       ("acc1_m_s2", 49, 57), ("acc2_m_s2", 58, 66), ("acc3_m_s2", 67, 75),
       ("ang9_minus_heading_deg", 76, 83)]
TEST = [("test_time_h", 2, 11), ("test_height_m", 12, 24), ("test_int_height_m", 25, 37),
        ("test_vel3_m_s", 38, 48), ("acc3_minus_g_m_s2", 49, 57), ("vel3_rate_m_s2", 58, 66)]

QUALITY = ["nav_mode", "fom1", "fom2", "fom3", "mode_word", "status_hex"]
MODES = ["nav", "alg", "sha", "ala", "sby", "nrf", "unk", "none"]

failures = []


def console_samples(path):
    """The console's sample lines: (time text, mode text, three FOM digit texts, mode word)."""
    samples = []
    for line in open(path, encoding="ascii"):
        line = line.rstrip("\r\n")
        # " " F9.6 F10.5 F11.5 F8.1 F6.1 F6.1 F7.1 " " A3 " " I1 I1 I1 I5 F9.1
        if len(line) == 80 and re.fullmatch(r" [ \d.-]{9}", line[:10]) and line[58] == " " and line[62] == " ":
            samples.append((line[1:10].strip(), line[59:62], list(line[63:66]), line[66:71].strip()))
    return samples


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def cell(text):
    """What the CSV must hold for a field: the number as printed, empty when missing."""
    text = text.strip()
    return "" if set(text) == {"*"} or text in ("NaN", "-NaN") else text


def read_fixed(path, layout):
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        data = f.read().decode("ascii")
    lines = data.split("\r\n")
    assert lines[-1] == "", path + " does not end with CR LF"
    return [[cell(line[a - 1:b]) for _, a, b in layout] for line in lines[:-1]]


def in_window(t, low, high):
    if low is None and high is None:
        return True
    if t == "":
        return False
    t = float(t)
    return (low is None or t >= low) and (high is None or t <= high)


def xpath_count(path, expression):
    out = subprocess.run(["xmllint", "--xpath", expression, path], check=True,
                         capture_output=True, text=True).stdout
    return int(float(out.strip()))


def console_summary(path):
    lines = open(path, encoding="ascii").read().split("\n")
    start = max(i for i, line in enumerate(lines)
                if line == "" and i + 1 < len(lines) and lines[i + 1].startswith(" Date: "))
    summary = lines[start + 1:start + 7]
    values = []
    for line in summary:
        line = line.replace("subadr 6,8,16,17,29:", "")
        values += re.findall(r"-?NaN|-?Inf|\*+|-?\d*\.\d+|-?\d+", line)
    return values


def hours(text):
    """Decimal hours, or a clock time hh:mm[:ss[.s]] (optionally after "d+N ")."""
    day = 0
    m = re.fullmatch(r"d\+(\d+) (.*)", text)
    if m:
        day, text = int(m.group(1)), m.group(2)
    if ":" not in text:
        return float(text)
    parts = text.split(":")
    seconds = float(parts[2]) if len(parts) > 2 else 0.0
    return day * 24 + int(parts[0]) + int(parts[1]) / 60 + seconds / 3600


def option(name, default=None):
    return sys.argv[sys.argv.index(name) + 1] if name in sys.argv else default


def first_day(console_path):
    """The date of the console's last "hdr date" line."""
    day = None
    for line in open(console_path, encoding="ascii"):
        m = re.match(r" hdr date: +(\d+) +(\d+) +(\d+)", line)
        if m:
            day = datetime.date(int(m.group(1)), int(m.group(2)), int(m.group(3)))
    return day


def stamp(day, t, shift_s=0):
    """ISO 8601 of the day plus t hours less shift_s seconds, to the millisecond."""
    ms = round(float(t) * 3600000) - shift_s * 1000
    moment = datetime.datetime.combine(day, datetime.time()) + datetime.timedelta(milliseconds=ms)
    return moment.strftime("%Y-%m-%dT%H:%M:%S.") + "%03d" % (moment.microsecond // 1000)


def main():
    run_dir, out_dir = sys.argv[1], sys.argv[2]
    low = high = None
    if "--from" in sys.argv:
        low = hours(option("--from"))
    if "--to" in sys.argv:
        high = hours(option("--to"))
    utc = "--utc" in sys.argv
    with_recording = "--no-recording" not in sys.argv
    leap = int(option("--leap-seconds", "18"))
    interval = float(option("--track-interval", "0"))

    coo = read_fixed(os.path.join(run_dir, "vantrix.coo"), COO)
    vel = read_fixed(os.path.join(run_dir, "vantrix.vel"), VEL)
    test = read_fixed(os.path.join(run_dir, "test.vel"), TEST)
    coo_w = [r for r in coo if in_window(r[0], low, high)]
    vel_w = [r for r in vel if in_window(r[0], low, high)] if vel is not None else None
    test_w = [r for r in test if in_window(r[0], low, high)] if test is not None else None

    # CSV: header names, then every file's lines in order, each value as printed.
    with open(os.path.join(out_dir, "vantrix.csv"), newline="") as f:
        raw = f.read()
    check("\r" not in raw, "CSV lines end with LF only")
    rows = list(csv.reader(raw.splitlines()))
    header = [n for n, _, _ in COO] + ([n for n, _, _ in VEL] if vel is not None else []) + \
        ([n for n, _, _ in TEST] if test is not None else []) + ["gps_time_iso", "gps_seconds_of_day_s"] + QUALITY
    check(rows[0] == header, "CSV header %s" % rows[0])
    body = rows[1:]
    check(all(len(r) == len(header) for r in body), "every CSV row has every column")
    parts = [(coo_w, 0, len(COO))]
    if vel is not None:
        parts.append((vel_w, len(COO), len(VEL)))
    if test is not None:
        parts.append((test_w, len(COO) + (len(VEL) if vel is not None else 0), len(TEST)))
    for lines, offset, width in parts:
        got = [r[offset:offset + width] for r in body if any(r[offset:offset + width])]
        check(got == lines, "CSV columns %d.. hold the file's %d lines in order (got %d)"
              % (offset, len(lines), len(got)))
    console_path = os.path.join(run_dir, "console.txt")
    day = first_day(console_path) if os.path.exists(console_path) else None
    clock_at = len(header) - len(QUALITY) - 2
    for r in body:  # the clock columns: the row's first time on the first day's clock
        t = next(r[o] for o in [0, len(COO), len(COO) + len(VEL)] if o < clock_at and r[o])
        seconds = round(float(t) * 3600000) % 86400000
        check(r[clock_at + 1] == "%d.%03d" % (seconds // 1000, seconds % 1000),
              "seconds of day %s for %s" % (r[clock_at + 1], t))
        check(r[clock_at] == (stamp(day, t) if day else ""), "clock time %s for %s" % (r[clock_at], t))
    # The quality columns: on every row with a coordinates line when the recording is there,
    # on none without it; at each console sample line's time, what that line shows.
    quality_at = len(header) - len(QUALITY)
    with_quality = [r for r in body if any(r[quality_at:])]
    if with_recording:
        check(len(with_quality) == len(coo_w) and all(r[0] for r in with_quality),
              "a quality per coordinates line: %d rows of %d" % (len(with_quality), len(coo_w)))
        for r in with_quality:
            q = r[quality_at:]
            check(q[0] in MODES[:-1] and re.fullmatch(r"[0-9a-f]{4}", q[5]), "quality cells %s" % q)
    else:
        check(not with_quality, "no quality cells without the recording")
    matched = 0
    if with_recording and os.path.exists(os.path.join(run_dir, "console.txt")):
        by_time = {}
        for r in with_quality:
            by_time.setdefault("%.6f" % float(r[0]), r[quality_at:])
        for time, mode, digits, word in console_samples(os.path.join(run_dir, "console.txt")):
            q = by_time.get(time)
            if q is None or not in_window(time, low, high):
                continue
            matched += 1
            check(q[0] == mode, "mode at %s: CSV %s, console %s" % (time, q[0], mode))
            for d in range(3):
                shown = q[1 + d] if 0 <= int(q[1 + d]) <= 9 else "*"
                check(shown == digits[d], "FOM digit %d at %s: CSV %s, console %s" % (d + 1, time, q[1 + d], digits[d]))
            check(q[4] == word, "mode word at %s: CSV %s, console %s" % (time, q[4], word))
        # With every sample written (interval 0), each console sample line in the window has its row.
        dialog = open(os.path.join(run_dir, "dialog.txt")).read().split("\n")[1].replace(",", " ").split()
        shown = [s for s in console_samples(os.path.join(run_dir, "console.txt")) if in_window(s[0], low, high)]
        if float(dialog[1]) == 0 and shown:
            check(matched == len(shown), "console sample lines with their CSV row: %d of %d" % (matched, len(shown)))
    for r in body:  # pairing: a velocity line's averaged time never lies after its step's time
        if r[0] and vel is not None and r[len(COO)]:
            check(float(r[len(COO)]) <= float(r[0]), "velocity time after coordinates time: %s" % r)
        for value in r[:clock_at]:
            if value:
                check(math.isfinite(float(value)) or "Inf" in value, "number %r" % value)

    # Events from the console, independently: the GPS gap lines (end of each gap, hours).
    has_console = os.path.exists(console_path)
    gaps = []
    if has_console:
        for line in open(console_path, encoding="ascii"):
            if line.startswith(" gps time gap: "):
                gaps.append(float(line[15:24]))
    # Track points: coordinates lines with a position; a new stretch after each gap.
    points = [r for r in coo_w if r[1] and r[2] and r[3]]
    stretch_of = lambda p: sum(1 for g in gaps if g <= float(p[0]))
    stretches = len({stretch_of(p) for p in points})
    if interval > 0:  # each stretch's first point, then each at least the interval after the last
        kept = []
        for p in points:
            if not kept or stretch_of(kept[-1]) != stretch_of(p) or \
                    (float(p[0]) - float(kept[-1][0])) * 3600 >= interval - 0.0005:
                kept.append(p)
        check(len(kept) < len(points), "--track-interval thins the track")
        points = kept
    kml = os.path.join(out_dir, "track.kml")
    gpx = os.path.join(out_dir, "track.gpx")
    for path in (kml, gpx):
        subprocess.run(["xmllint", "--noout", path], check=True)
    dated = has_console
    kml_text = open(kml).read()
    placemarks = re.findall(r"<Placemark>\n<name>([^<]*)</name>\n<styleUrl>#([^<]*)</styleUrl>", kml_text)
    # A stretch of one mode that ends at a change of mode ends on the next stretch's first point.
    joins = len(placemarks) - stretches if with_recording else 0
    if dated:
        check(xpath_count(kml, 'count(//*[local-name()="coord"])') == len(points) + joins, "KML coords")
        check(xpath_count(kml, 'count(//*[local-name()="when"])') == len(points) + joins, "KML whens")
        check(xpath_count(kml, 'count(//*[local-name()="angles"])') == len(points) + joins, "KML angles")
        if not with_recording:
            check(xpath_count(kml, 'count(//*[local-name()="Track"])') == stretches,
                  "KML tracks: %d expected" % stretches)
        check(xpath_count(gpx, 'count(//*[local-name()="time"])') == len(points), "GPX times")
        # Every stamp exactly: the first day plus the sample time, less the leap seconds for UTC.
        expected = [stamp(day, p[0], leap if utc else 0) + "Z" for p in points]
        gpx_times = re.findall(r"<time>([^<]*)</time>", open(gpx).read())
        kml_times = re.findall(r"<when>([^<]*)</when>", kml_text)
        if with_recording:  # each join's point once
            kml_times = [w for i, w in enumerate(kml_times) if i == 0 or w != kml_times[i - 1]]
        check(gpx_times == expected, "GPX times: %s... expected %s..." % (gpx_times[:2], expected[:2]))
        check(kml_times == expected, "KML times: %s... expected %s..." % (kml_times[:2], expected[:2]))
        description = re.search(r"<desc>([^<]*)</desc>", open(gpx).read()).group(1)
        scale = "UTC: GPS time less %d leap seconds" % leap if utc else "GPS time"
        check(scale in description, "the GPX description names the time scale: " + description)
        check("height" in description and "ellipsoid" in description, "the description says the height's reference")
    else:
        if not with_recording:
            check(xpath_count(kml, 'count(//*[local-name()="LineString"])') == stretches, "KML lines")
        check(xpath_count(gpx, 'count(//*[local-name()="time"])') == 0, "GPX without times")
    # With the recording: a style per mode, and each Placemark a stretch of one mode in its style;
    # a stretch that ends at a change of mode ends on the next one's first point.
    styles = re.findall(r'<Style id="([^"]*)">', kml_text)
    if with_recording:
        check(styles == ["mode-" + m for m in MODES], "a KML style per mode: %s" % styles)
        check(placemarks and all(style == "mode-" + name for name, style in placemarks),
              "each Placemark in its mode's style: %s" % placemarks[:4])
        kml_points = xpath_count(kml, 'count(//*[local-name()="coord"])') if dated else \
            sum(len(c.split()) for c in re.findall(r"<coordinates>\n([^<]*)</coordinates>", kml_text))
        check(kml_points == len(points) + joins, "KML points: %d, %d expected" % (kml_points, len(points) + joins))
        if len(points) > 100 and low is None and high is None:
            check(len({name for name, _ in placemarks}) >= 2, "the track changes mode: %s" % placemarks)
    else:
        check(styles == ["flight"], "one KML style without the recording")
    check(xpath_count(gpx, 'count(//*[local-name()="trkpt"])') == len(points), "GPX points")
    check(xpath_count(gpx, 'count(//*[local-name()="ele"])') == len(points), "GPX elevations")
    check(xpath_count(gpx, 'count(//*[local-name()="trkseg"])') == stretches, "GPX segments")

    # summary.json: the console's summary values, the line counts, the events.
    summary = json.load(open(os.path.join(out_dir, "summary.json")))
    check(summary["files"]["vantrix.coo"]["lines"] == len(coo), "coo line count")
    check(summary["files"]["vantrix.coo"]["lines_in_window"] == len(coo_w), "coo lines in window")
    if vel is not None:
        check(summary["files"]["vantrix.vel"]["lines"] == len(vel), "vel line count")
    check(summary["csv_rows"] == len(body), "csv_rows")
    check(summary["track"]["points"] == len(points), "track points")
    quality = summary["navigation_quality"]
    check(quality["available"] == with_recording, "navigation_quality available: %s" % quality)
    check(quality["lines_with_quality"] == len(with_quality), "lines_with_quality")
    if has_console:
        expected = console_summary(console_path)
        names = list(summary["summary"]["fields"].keys())
        order = ["year", "month", "day", "start_pc_hour", "start_pc_minute", "stop_hour",
                 "stop_minute", "duration_min", "start_gps_hour", "start_gps_minute",
                 "nav_start_hour", "nav_start_minute", "total_records", "wanted_type_read",
                 "output_steps", "count_sub6", "count_sub8", "count_sub16", "count_sub17",
                 "count_sub29", "logging_rate_hz", "max_time_break_s", "max_time_break_at_h"]
        check(names == order, "summary field names in the summary's order: %s" % names)
        fields = summary["summary"]["fields"]
        for name, text in zip(order, expected):
            if re.fullmatch(r"-?\d*\.?\d+", text):
                check(fields[name] == float(text), "summary %s: %r vs console %s"
                      % (name, fields[name], text))
            else:
                check(fields[name] is None, "summary %s missing" % name)
            check(summary["summary"]["field_texts"][name].strip() == text, "summary text " + name)
        gap_events = [e for e in summary["events"] if e["kind"] == "gps_time_gap"]
        in_range = [g for g in gaps if in_window(str(g), low, high)]
        check([e["time_of_day_h"] for e in gap_events] == in_range, "gap events")
        rejected = sum(1 for line in open(console_path) if line.startswith(" *** rechdr not ok"))
        if low is None and high is None:
            check(summary["event_counts"]["rejected_header"] == rejected, "rejected headers")
    else:
        check(summary["summary"] is None and summary["events"] is None, "no console: unknown")
    # The page: its data holds every panel, each thinned to at most 4000 points per series, and
    # it loads nothing from elsewhere.
    page = open(os.path.join(out_dir, "report.html"), encoding="utf-8").read()
    data = re.search(r'<script type="application/json" id="vantrix-data">(.*?)</script>', page, re.S)
    check(data is not None, "page data")
    panels = json.loads(data.group(1).replace("<\\/", "</"))["panels"] if data else []
    expected_panels = ["track", "height", "attitude", "heading"] + \
        (["velocity", "acceleration"] if vel is not None else []) + \
        (["vertical"] if test is not None else []) + ["quality", "events"]
    check([p["id"] for p in panels] == expected_panels, "panels %s" % [p["id"] for p in panels])
    for panel in panels:
        if panel["kind"] == "series":
            check(len(panel["x"]) <= 4000, "panel %s thinned" % panel["id"])
            check(all(len(s["values"]) == len(panel["x"]) for s in panel["series"]),
                  "panel %s: a value per time" % panel["id"])
    check(not re.search(r'(src|href)\s*=\s*["\']?(https?:)?//', page), "nothing loaded from elsewhere")
    for name in ("report.html", "track.kml", "track.gpx", "vantrix.csv", "summary.json"):
        check(os.path.getsize(os.path.join(out_dir, name)) > 0, name)
    leftovers = [n for n in os.listdir(out_dir) if ".part-" in n]
    check(not leftovers, "temporary files left: %s" % leftovers)

    for failure in failures:
        print("FAIL:", failure)
    for panel in panels:
        if panel["kind"] == "quality":
            check(bool(panel["x"]) == with_recording, "quality panel with samples: %s" % with_recording)
            if not with_recording:
                check("No navigation quality" in panel["note"], "the quality panel says why: " + panel["note"])
    print("checked %d CSV rows, %d track points in %d stretches, %d gaps, %d console sample lines matched"
          % (len(body), len(points), stretches, len(gaps), matched))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
