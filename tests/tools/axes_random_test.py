#!/usr/bin/env python3
"""Random tables through zerlo-svg: every axis of every file it writes has at
least two labelled ticks and no label twice, and every line other than the
ticks is exactly what the writer makes of the table.

Usage: axes_random_test.py ZERLO_SVG [TABLES] [SEED]

Tables hold 1 to 13 vectors whose values lie anywhere from 1e-12 to 1e4 in
size, on an x axis of the same spread; each goes through the tool combined
(-c) or separate, at an aspect ratio from 0 to 2. A failing table is kept and
its path printed, with the command that reproduces it.
"""

import concurrent.futures
import decimal
import math
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

decimal.getcontext().prec = 1200

SVG_NS = "http://www.w3.org/2000/svg"


def format_general(value, precision, exponent_digits):
    """The program's general number format (see FormatGeneral)."""
    if value != value:
        return "NAN"
    if math.isinf(value):
        return "INF" if value > 0 else "-INF"
    if value == 0:
        return "0"
    precision = min(max(precision, 2), 17)
    if exponent_digits > 4:
        exponent_digits = 0
    magnitude = decimal.Decimal(abs(value))
    e = magnitude.adjusted() + 1  # value = 0.d1d2... x 10^e
    rounded = int(magnitude.scaleb(precision - e).quantize(decimal.Decimal(1), rounding=decimal.ROUND_HALF_UP))
    digits = str(rounded)
    if len(digits) > precision:  # rounded up to the next power of ten
        digits = digits[:precision]
        e += 1
    digits = digits.rstrip("0")
    k = len(digits)
    if e > precision or e < -3:
        text = digits[0] + ("." + digits[1:] if k > 1 else "") + "E" + ("-" if e - 1 < 0 else "")
        text += str(abs(e - 1)).zfill(exponent_digits)
    elif e <= 0:
        text = "0." + "0" * -e + digits
    elif k <= e:
        text = digits + "0" * (e - k)
    else:
        text = digits[:e] + "." + digits[e:]
    return ("-" if value < 0 else "") + text


def spread(rng):
    """A size anywhere from 1e-12 to 1e4."""
    return 10.0 ** rng.uniform(-12, 4)


def make_table(rng):
    vectors = rng.randint(1, 13)
    rows = rng.randint(8, 120)
    x_size = spread(rng)
    x0 = 0.0 if rng.random() < 0.5 else x_size * rng.uniform(-1, 1)
    x_span = x_size * 10.0 ** rng.uniform(-1, 0.3)
    xs = [x0 + x_span * i / (rows - 1) for i in range(rows)]
    names = ["V(n%d)" % k if rng.random() < 0.7 else "I(L%d)" % k for k in range(1, vectors + 1)]
    columns = []
    for _ in range(vectors):
        size = spread(rng)
        low = size * rng.uniform(-1, 1)
        high = low + size * 10.0 ** rng.uniform(-1, 0.3)
        shape = rng.choice(["sine", "noise", "step", "ramp"])
        column = []
        for i in range(rows):
            t = i / (rows - 1)
            if shape == "sine":
                f = 0.5 + 0.5 * math.sin(2 * math.pi * 3 * t) * math.exp(-2 * t)
            elif shape == "noise":
                f = rng.random()
            elif shape == "step":
                f = 1.0 if t >= 0.5 else 0.0
            else:
                f = t
            column.append(low + (high - low) * f)
        column[0], column[-1] = low, high  # both ends of the range are data
        columns.append(column)
    return xs, names, columns


def write_table(path, xs, names, columns):
    with open(path, "w", newline="") as f:
        f.write(",".join(["time"] + names) + "\n")
        for i, x in enumerate(xs):
            f.write(",".join(repr(v) for v in [x] + [c[i] for c in columns]) + "\n")


def keep_file_name_chars(text):
    return "".join(c for c in text if c.isalnum() or c in "()+-_")


def number(text):
    try:
        return float(text)
    except ValueError:
        return None


Y_TICK = re.compile(r'<line x1="0" y1="([^"]*)" x2="1E03" y2="([^"]*)" stroke="red" stroke-width="1" />')
Y_LABEL = re.compile(r'<text x="-10" y="([^"]*)" text-anchor="end" dominant-baseline="middle" class="small">([^<]*)</text>')
X_TICK = re.compile(r'<line x1="([^"]*)" y1="0" x2="([^"]*)" y2="([^"]*)" stroke="red" stroke-width="1" />')
X_LABEL = re.compile(r'<text x="([^"]*)" y="([^"]*)" text-anchor="middle" class="small">([^<]*)</text>')


def check_ticks(problems, lines, at, line_re, label_re, axis, lo, hi, check_pair):
    """Reads the tick pairs of one axis from lines[at]; returns the next index."""
    labels = []
    while at + 1 < len(lines) and line_re.fullmatch(lines[at]) and label_re.fullmatch(lines[at + 1]):
        line = line_re.fullmatch(lines[at])
        label = label_re.fullmatch(lines[at + 1])
        text = label.groups()[-1]
        value = number(text)
        check_pair(line, label)
        # Three digits: a tick inside the range prints within half a unit of its third digit.
        slack = (hi - lo) * 1e-6 + (abs(value) * 0.005 if value is not None else 0)
        if value is None or not (lo - slack <= value <= hi + slack):
            problems.append("%s tick %s outside %r to %r" % (axis, text, lo, hi))
        labels.append(text)
        at += 2
    if len(labels) < 2:
        problems.append("%s axis has %d labelled tick(s): %s" % (axis, len(labels), labels))
    if len(set(labels)) != len(labels):
        problems.append("%s axis repeats a label: %s" % (axis, labels))
    return at


def check_file(path, title, aspect, xs, series):
    """The problems of one SVG file against the panel it was written from."""
    problems = []
    with open(path, "rb") as f:
        data = f.read()
    if not data.endswith(b"\r\n"):
        problems.append("last line without CR LF")
    text = data.decode("utf-8")
    lines = text.split("\r\n")[:-1]
    if any("\n" in line or "\r" in line for line in lines):
        problems.append("a line end other than CR LF")

    w = 1000.0
    h = float(round(1000 * aspect))
    xmin, xmax = min(xs), max(xs)
    ymin = min(min(c) for c in series)
    ymax = max(max(c) for c in series)
    sx = w / (xmax - xmin)
    sy = h / (ymax - ymin)

    def g3(v):
        return format_general(v, 3, 2)

    fixed = [
        '<?xml version="1.0" encoding="utf-8"?>',
        "<!-- Generator: Zerlo -->",
        '<svg version="1.1" xmlns="%s" viewBox="%s %s %s %s">'
        % (SVG_NS, *(format_general(v, 5, 3) for v in (-0.1 * w, -0.1 * h, 1.2 * w, 1.2 * h))),
        "<style>",
        ".small { font: normal 15px sans-serif; }",
        ".heavy { font: bold 30px sans-serif; }",
        "</style>",
    ]
    silver = '<line x1="%s" y1="%s" x2="%s" y2="%s" stroke="silver" stroke-width="2" />'
    for a in ((0, h, w, h), (0, h, 0, 0), (0, 0, w, 0), (w, h, w, 0)):
        fixed.append(silver % tuple(g3(v) for v in a))
    if lines[: len(fixed)] != fixed:
        for i, (got, want) in enumerate(zip(lines, fixed)):
            if got != want:
                problems.append("line %d is %r, expected %r" % (i + 1, got, want))
                break
        return problems

    def y_pair(line, label):
        y1, y2 = line.groups()
        if not (y1 == y2 == label.group(1)):
            problems.append("y tick line and label at different heights: %s %s %s" % (y1, y2, label.group(1)))

    def x_pair(line, label):
        x1, x2, y2 = line.groups()
        if not (x1 == x2 == label.group(1)) or y2 != g3(h) or label.group(2) != g3(h + 20):
            problems.append("x tick line and label apart: %s" % line.group(0))

    at = check_ticks(problems, lines, len(fixed), Y_TICK, Y_LABEL, "y", ymin, ymax, y_pair)
    at = check_ticks(problems, lines, at, X_TICK, X_LABEL, "x", xmin, xmax, x_pair)

    rest = ['<text x="500" y="%s" text-anchor="middle" dominant-baseline="middle" class="heavy">%s</text>'
            % (g3(-0.05 * h), title)]
    for column in series:
        points = "".join("%s,%s " % (format_general((x - xmin) * sx, 5, 2), format_general(h - (y - ymin) * sy, 5, 2))
                         for x, y in zip(xs, column))
        rest.append('<polyline opacity="1" fill="none" stroke="blue" stroke-width="3" points="%s"/>' % points)
    rest.append("</svg>")
    if lines[at:] != rest:
        got = lines[at:]
        for i in range(max(len(got), len(rest))):
            a = got[i] if i < len(got) else None
            b = rest[i] if i < len(rest) else None
            if a != b:
                problems.append("line %d is %.200r, expected %.200r" % (at + i + 1, a, b))
                break
    return problems


def run_case(tool, work, index, seed):
    rng = random.Random(seed * 100003 + index)
    xs, names, columns = make_table(rng)
    combine = rng.random() < 0.4 or len(columns) > 10
    aspect = rng.choice([0.0, 2.0, 0.6]) if rng.random() < 0.15 else round(rng.uniform(0, 2), 6)
    case = os.path.join(work, "t%03d" % index)
    os.mkdir(case)
    table = os.path.join(case, "table.csv")
    write_table(table, xs, names, columns)
    args = [tool] + (["-c"] if combine else []) + ["--aspect", repr(aspect), table, os.path.join(case, "out.svg")]
    result = subprocess.run(args, capture_output=True, text=True, timeout=60)
    problems = []
    if result.returncode != 0:
        problems.append("exit status %d: %s" % (result.returncode, result.stderr.strip()[:300]))
    panels = [(names[0], columns)] if combine else [(n, [c]) for n, c in zip(names, columns)]
    for i, (name, series) in enumerate(panels):
        title = name + " vs time"
        path = os.path.join(case, "out-%d-%s.svg" % (i, keep_file_name_chars(title)))
        if not os.path.exists(path):
            problems.append("missing %s" % os.path.basename(path))
            continue
        problems += ["%s: %s" % (os.path.basename(path), p) for p in check_file(path, title, aspect, xs, series)]
    return index, case, " ".join(args), problems


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    tool = os.path.abspath(sys.argv[1])
    tables = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    work = tempfile.mkdtemp(prefix="axes-random-")
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        for index, case, command, problems in pool.map(lambda i: run_case(tool, work, i, seed), range(tables)):
            if problems:
                failed += 1
                print("FAIL table %d (%s): %s" % (index, command, "; ".join(problems[:4])))
            else:
                shutil.rmtree(case)
    print("%d of %d tables failed" % (failed, tables))
    if failed == 0:
        shutil.rmtree(work)
    else:
        print("failing tables kept in %s" % work)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
