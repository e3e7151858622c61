#!/usr/bin/env python3
"""Proves ncabs-expand against LinuxCNC's interpreter.

Generates seeded incremental programs in forms that rs274 (Debian package
linuxcnc-uspace) and a Fanuc-type control read alike, expands each with
ncabs-expand, and runs the original and the expansion through rs274 under
two parameter files: all zeros, and one with the G28, G30 and G54 to G59
points away from zero. Their STRAIGHT_TRAVERSE, STRAIGHT_FEED, ARC_FEED and
DWELL commands must agree, every number within 0.0006 mm, and the expansion
must select G91 only inside its runs (between its inserted lines "G91
(INCREMENTAL: ...)" and "G90 (ABSOLUTE AGAIN)").

The programs hold canned cycles G73, G81 to G86, G88 and G89 in G90 and
G91 with G98, G99 and L repeats (under --whole-units also in G18 and G19,
drilling along Y and X); subprograms called with M98 P L, some
calling another; dwells with P in seconds; G28 and G30 in the middle; G53
moves; work offsets selected in G90 and in G91; arcs in G17, G18 and G19;
profiles under cutter radius compensation (G41, G42 with D1, G40; under
--whole-units also G41.1 and G42.1 with the diameter in D) whose
lead-in and lead-out are in G91, with a 6 mm tool in rs274's tool table;
millimetres and inches. Some begin with a G92 line, others with absolute
moves and no G90, G91 or G92 line before them, as a control starts. (G87
back boring, G74 and G76 mean other things to LinuxCNC than to a Fanuc
control.) With --whole-units every whole number is written without a
point, as LinuxCNC reads it, and ncabs-expand is given --control
linuxcnc.

Each program also goes through ncabs, and the count of its conversions
that rs274 finds the same is printed beside, to show what the expansion
adds. With --flat the expansion must also hold no canned cycle, no call
and no G04 X.

With --to linuxcnc or --to grbl the expansion is written for that control
(a Fanuc-type program read as Fanuc reads it, written as LinuxCNC or grbl
reads it); for grbl the programs are those of --flat, and the expansion
must also hold nothing grbl 1.1 rejects (grbl_leftovers).

With --example PROGRAM --start X,Y,Z a program written as a machinist
writes it is expanded from that start instead (with --flat, as plain
moves) and run through rs274 beside the original, under both parameter
files, with the G54 offset set so that the tool stands at the start. Where
the original has G80 followed by moves without G00 or G01, to a Fanuc-type
control the motion code of before the cycle, rs274 is given "G80 G00" or
"G80 G01" instead, as that control reads it.

Prints "N passed, M failed" and exits 1 when any program failed, 77 when
rs274 is not installed (CTest reports that as skipped).

  expand_rs274_compare.py --expand build/release/ncabs-expand --ncabs build/release/ncabs
                          [--flat] [--to linuxcnc|grbl] [--count 300] [--seed 1] [--keep DIR]
  expand_rs274_compare.py --expand build/release/ncabs-expand --ncabs build/release/ncabs
                          [--flat] --example examples/drill_offsets.nc --start 0,0,50.
"""

import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77
KEPT = ("STRAIGHT_TRAVERSE", "STRAIGHT_FEED", "ARC_FEED", "DWELL")

# rs274's parameter file: G28 (5161-5166), G30 (5181-5186), the coordinate
# system in force (5220) and G54 to G59 (5221, 5241 ... 5321). rs274 reads
# the points in inches.
ZERO_PARAMETERS = {5220: 1.0}
AWAY_PARAMETERS = dict(
    [(5161 + i, v) for i, v in enumerate([1.5, -2.25, 3.5, 0.0, 0.0, 0.0])] +
    [(5181 + i, v) for i, v in enumerate([-4.5, 5.75, 2.25, 0.0, 0.0, 0.0])] +
    [(5220, 1.0)] +
    [(5221 + 20 * k + i, v) for k in range(6)
     for i, v in enumerate([0.375 * (k + 1), -0.625 * (k + 1), 0.25 * (k + 2), 0.0, 0.0, 0.0])])


def num(value, whole_units=False):
    """A value with a point, or, for LinuxCNC's whole units, a whole value
    without one (X10 is 10 mm there)."""
    text = "%.4f" % value
    text = text.rstrip("0")
    if text in ("-0.", "0."):
        return "0" if whole_units else "0."
    return text[:-1] if whole_units and text.endswith(".") else text


class Program:
    def __init__(self, rng, inch, flat, whole_units=False):
        self.rng = rng
        self.inch = inch
        self.flat = flat
        self.whole_units = whole_units
        self.s = 0.1 if inch else 1.0
        self.lines = []
        self.subs = []

    def w(self, letter, value):
        return letter + num(value, self.whole_units)

    def step(self, span=40):
        return self.rng.randint(-span, span) * 0.25 * self.s

    def move(self, into):
        rng = self.rng
        g = rng.choice(["G00", "G01", "G01"])
        words = [g] + [self.w(l, self.step()) for l in rng.sample("XYZ", rng.randint(1, 3))]
        if g == "G01":
            words.append("F" + num(rng.randint(50, 900) * self.s))
        into.append(" ".join(words))

    def arc(self, into):
        rng = self.rng
        plane = rng.choice(["G17", "G18", "G19"])
        first, second = {"G17": ("X", "Y"), "G18": ("Z", "X"), "G19": ("Y", "Z")}[plane]
        offsets = {"G17": ("I", "J"), "G18": ("K", "I"), "G19": ("J", "K")}[plane]
        i, j = self.step(20), self.step(20)
        if i == 0 and j == 0:
            i = 2.0 * self.s
        # A quarter turn about the centre (i, j) from the start: the end
        # lies at (i + j, j - i) from it, whatever the start.
        g = rng.choice(["G02", "G03"])
        if g == "G03":
            end = (i + j, j - i)
        else:
            end = (i - j, j + i)
        words = ["G91", plane, g, self.w(first, end[0]), self.w(second, end[1]), self.w(offsets[0], i),
                 self.w(offsets[1], j), "F" + num(200 * self.s)]
        into.append(" ".join(words))
        into.append("G17")

    def cycle(self, into):
        rng = self.rng
        # --flat refuses the cycles that need the spindle: table rows show that.
        codes = ["G81", "G81", "G82", "G83", "G73", "G85", "G89"]
        code = rng.choice(codes if self.flat else codes + ["G84", "G86", "G88"])
        # LinuxCNC drills along the axis across the plane: in G18 Y is the
        # depth and Z and X place the hole, in G19 X is the depth.
        plane = "G17"
        if self.whole_units and rng.random() < 0.4:
            plane = rng.choice(["G18", "G19"])
        first, second, across = {"G17": ("X", "Y", "Z"), "G18": ("Z", "X", "Y"), "G19": ("Y", "Z", "X")}[plane]
        into.append("G90 G00 " + self.w(across, rng.choice([10.0, 5.0]) * self.s))
        incremental = rng.random() < 0.6
        words = [rng.choice(["G98", "G99"]), "G91" if incremental else "G90", code]
        if plane != "G17":
            words.insert(0, plane)
        depth = rng.choice([2.5, 4.5])
        if incremental:
            r = rng.choice([3.0, 8.0])
            words += [self.w(first, self.step(16)), self.w(second, self.step(16)), self.w("R", -r * self.s),
                      self.w(across, -depth * self.s)]
        else:
            words += [self.w(first, self.step(16)), self.w(second, self.step(16)), self.w("R", 2.0 * self.s),
                      self.w(across, -depth * self.s)]
        if code in ("G83", "G73"):
            # A span that is no whole number of pecks: at an exact multiple
            # rs274's own repeated subtraction decides by a rounding error.
            span = depth if incremental else 2.0 + depth
            pecks = [q for q in (0.75, 1.25, 1.75) if 0.1 < (span / q) % 1.0 < 0.9]
            words.append(self.w("Q", rng.choice(pecks) * self.s))
        if code in ("G82", "G86", "G88", "G89"):
            words.append("P" + rng.choice(["0.5", "1.", "0.25"]))
        repeats = rng.choice([1, 1, 2, 3])
        if repeats > 1:
            words.append("L%d" % repeats)
        words.append("F" + num(100 * self.s))
        into.append(" ".join(words))
        if rng.random() < 0.5:
            into.append(self.w(first, self.step(16)))
        into.append("G80")
        into.append(rng.choice(["G00", "G01 F" + num(300 * self.s)]) + " " + self.w(across, 10.0 * self.s))
        if plane != "G17":
            into.append("G17")

    def compensated(self, into):
        """A profile under cutter radius compensation, its lead-in and
        lead-out in G91: a rectangle run clockwise with the tool on its
        left, outside, one corner an arc. rs274's tool 1 is 6 mm across."""
        rng = self.rng
        s = self.s
        into.append("G90 G00 " + self.w("Z", 5.0 * s))
        side = rng.choice(["G41", "G42"])
        # G42 keeps the tool outside when the rectangle runs counter-clockwise.
        sign = 1 if side == "G41" else -1
        lead = [rng.choice([-12.0, -10.0]) * s, rng.choice([-12.0, -9.0]) * s]
        width, height, corner = rng.choice([30.0, 40.0]) * s, rng.choice([20.0, 25.0]) * s, 5.0 * s
        # LinuxCNC's G41.1 and G42.1 give the tool's diameter in D.
        comp = side + " D1"
        if self.whole_units and s == 1.0 and rng.random() < 0.4:
            comp = side + ".1 D6"
        into.append("G91 " + comp + " G01 " + self.w("X", -lead[0]) + " " + self.w("Y", -lead[1]) + " F" +
                    num(300 * s, self.whole_units))
        if sign > 0:
            into.append(self.w("Y", height))
            into.append(self.w("X", width - corner))
            into.append("G02 " + self.w("X", corner) + " " + self.w("Y", -corner) + " " + self.w("I", 0.0) + " " +
                        self.w("J", -corner))
            into.append("G01 " + self.w("Y", -(height - corner)))
            into.append(self.w("X", -width))
        else:
            into.append(self.w("X", width))
            into.append(self.w("Y", height - corner))
            into.append("G03 " + self.w("X", -corner) + " " + self.w("Y", corner) + " " + self.w("I", -corner) + " " +
                        self.w("J", 0.0))
            into.append("G01 " + self.w("X", -(width - corner)))
            into.append(self.w("Y", -height))
        into.append("G40 G01 " + self.w("X", lead[0]) + " " + self.w("Y", lead[1]))

    def subprogram(self, into, depth=0):
        rng = self.rng
        number = 1000 + len(self.subs) * 10 + depth
        body = ["O%d" % number, "G91"]
        self.subs.append(body)  # before the programs it calls: rs274 looks for them further on
        for _ in range(rng.randint(1, 3)):
            self.move(body)
        if depth == 0 and rng.random() < 0.4:
            self.subprogram(body, depth + 1)
        body.append("M99")
        into.append("M98 P%d L%d" % (number, rng.choice([1, 2, 3])))

    def other(self, into):
        rng = self.rng
        choice = rng.random()
        if choice < 0.25:
            into.append(rng.choice(["G91 G28 Z0", "G91 G30 Z0", "G28 G91 X0 Y0", "G90 G28 " + self.w("Z", 20 * self.s)]))
        elif choice < 0.4:
            into.append("G90 G53 G00 " + self.w("Z", -rng.randint(0, 20) * self.s))
        elif choice < 0.6:
            offset = rng.choice(["G54", "G55", "G56", "G57", "G58", "G59"])
            if rng.random() < 0.5:
                into.append("G90 %s G00 %s %s %s" % (offset, self.w("X", self.step()), self.w("Y", self.step()),
                                                     self.w("Z", 10 * self.s)))
            else:
                into.append("G91 %s G00 %s" % (offset, self.w("X", self.step())))
        elif choice < 0.8:
            into.append("G04 P" + rng.choice(["0.5", "1.", "0.25"]))
        else:
            # Every axis given again, as a program does after homing.
            into.append("G90 G00 %s %s %s" % (self.w("X", self.step()), self.w("Y", self.step()),
                                              self.w("Z", 20 * self.s)))

    def generate(self):
        rng = self.rng
        self.lines.append("%")
        self.lines.append("O0001 (GENERATED)")
        self.lines.append(("G20" if self.inch else "G21") + " G17 G40 G49 G80 G94")
        self.lines.append("T1 M06")
        self.lines.append("S1200 M03")
        if rng.random() < 0.4:
            # No G90, G91 or G92 before the first moves: they are absolute,
            # as a control starts, and set the position whatever the start.
            self.lines.append("G00 " + " ".join(self.w(l, self.step()) for l in "XY"))
            self.lines.append("G00 " + self.w("Z", 10.0 * self.s))
        else:
            self.lines.append("G92 " + " ".join(self.w(l, self.step()) for l in "XYZ"))
        self.lines.append("G91")
        for _ in range(rng.randint(5, 25)):
            r = rng.random()
            if r < 0.27:
                self.move(self.lines)
            elif r < 0.4:
                self.arc(self.lines)
            elif r < 0.58:
                self.cycle(self.lines)
            elif r < 0.68:
                self.subprogram(self.lines)
            elif r < 0.78 and not self.flat:
                self.compensated(self.lines)
            else:
                self.other(self.lines)
            if rng.random() < 0.3:
                self.lines.append(rng.choice(["G91", "G90"]))
        self.lines.append("M30")
        for body in self.subs:
            self.lines.extend(body)
        self.lines.append("%")
        return "\n".join(self.lines) + "\n"


def parse(path):
    """The motions of a canonical file, without the straight moves of no
    length that rs274 writes (a flat program leaves them out)."""
    out = []
    at = None
    plane = "XY"
    with open(path) as f:
        for line in f:
            text = re.sub(r"^\s*\d+\s+N\S*\s+", "", line.strip())
            name = text.split("(")[0]
            if name == "SELECT_PLANE":
                plane = text.split("CANON_PLANE_")[1][:2]
                continue
            if name not in KEPT:
                continue
            numbers = [float(v) for v in re.findall(r"-?\d+(?:\.\d+)?", text[len(name):])]
            if name.startswith("STRAIGHT"):
                if at is not None and all(abs(x - y) < 1e-9 for x, y in zip(numbers, at)):
                    continue
                at = numbers
            elif name == "ARC_FEED":
                # first end, second end, centre, centre, turn, across end, A, B, C
                first, second, across = {"XY": (0, 1, 2), "YZ": (1, 2, 0), "XZ": (2, 0, 1)}[plane]
                at = [0.0] * 6
                at[first], at[second], at[across] = numbers[0], numbers[1], numbers[5]
                at[3:6] = numbers[6:9]
            out.append((name, numbers))
    return out


def compare(expected, got, tolerance):
    if len(expected) != len(got):
        first = next((i for i, (a, b) in enumerate(zip(expected, got)) if a[0] != b[0]), min(len(expected), len(got)))
        return "%d commands from the original, %d from the other; first difference at command %d" % (
            len(expected), len(got), first)
    for i, ((na, va), (nb, vb)) in enumerate(zip(expected, got)):
        if na != nb or len(va) != len(vb):
            return "command %d: %s%s / %s%s" % (i, na, va, nb, vb)
        for k, (x, y) in enumerate(zip(va, vb)):
            limit = 0 if (na == "ARC_FEED" and k == 4) else tolerance
            if abs(x - y) > limit:
                return "command %d: %s%s / %s%s" % (i, na, va, nb, vb)
    return None


def run_rs274(rs274, work, program, parameters, tag):
    """The canonical commands rs274 makes of program under the parameters,
    from a copy of the parameter file (rs274 rewrites it as it exits)."""
    var = os.path.join(work, tag + ".var")
    with open(var, "w") as f:
        for key in sorted(parameters):
            f.write("%d\t%.6f\n" % (key, parameters[key]))
    canon = os.path.join(work, tag + ".canon")
    done = subprocess.run([rs274, "-g", "-v", var, "-t", "tool.tbl", program, canon], cwd=work,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=60, env=dict(os.environ, HOME=work))
    if done.returncode != 0:
        raise RuntimeError("rs274 rejected %s: %s" % (os.path.basename(program),
                                                    (done.stdout + done.stderr).decode(errors="replace")[-200:]))
    return parse(canon)


def fanuc_motion_after_g80(text):
    """The program as a Fanuc-type control reads it, for rs274: each G80
    line also names the motion code that was in force before the cycle."""
    motion = "G00"
    lines = []
    for line in text.splitlines():
        words = line.split("(")[0].upper()
        code = re.findall(r"G0*([0-3])(?![.\d])", words)
        if code:
            motion = "G0" + code[-1]
        if re.search(r"G80(?![.\d])", words) and not code:
            line = re.sub(r"G80", "G80 " + motion, line, count=1)
        lines.append(line)
    return "\n".join(lines) + "\n"


def start_parameters(parameters, start_mm):
    """The parameters with the G54 offset that puts the tool, standing at
    the machine's zero, at start_mm in G54 (rs274 reads inches)."""
    moved = dict(parameters)
    for i in range(3):
        moved[5221 + i] = -start_mm[i] / 25.4
    return moved


def check_example(args, work):
    """Expands the example from its start and compares it through rs274.
    Returns the problem, or None."""
    start_mm = [float(v) for v in args.start.split(",")]
    original = os.path.join(work, "example.ngc")
    expanded = os.path.join(work, "example_expanded.ngc")
    with open(args.example, newline="") as f:
        text = f.read().replace("\r\n", "\n")
    with open(original, "w") as f:
        f.write(fanuc_motion_after_g80(text))
    if os.path.exists(expanded):
        os.remove(expanded)
    done = subprocess.run([args.expand] + (["--flat"] if args.flat else []) + ["--start", args.start,
                                                                               args.example, expanded],
                          capture_output=True, timeout=60)
    if done.returncode != 0:
        return "ncabs-expand exited %d: %s" % (done.returncode, done.stdout.decode(errors="replace")[-300:])
    with open(expanded, newline="") as f:
        written = f.read().replace("\r\n", "\n")
    if args.flat:
        left = flat_leftovers(written)
        if left is not None:
            return "the flat expansion still holds " + left
    with open(expanded, "w") as f:
        f.write(written if args.flat else fanuc_motion_after_g80(written))
    for tag, parameters in (("zero", ZERO_PARAMETERS), ("away", AWAY_PARAMETERS)):
        moved = start_parameters(parameters, start_mm)
        expected = run_rs274(args.rs274, work, original, moved, "x_" + tag)
        got = run_rs274(args.rs274, work, expanded, moved, "y_" + tag)
        if not expected:
            return "rs274 made no motion of the example"
        problem = compare(expected, got, 0.0006)
        if problem is not None:
            return "rs274 finds the expansion of %s different (%s parameters): %s" % (args.example, tag, problem)
    return None


def selects_g91_outside_runs(text):
    """The line number of a G91 outside the runs, or None."""
    in_run = False
    for number, line in enumerate(text.splitlines(), 1):
        words = line.split("(")[0]
        if line.startswith("G91 (INCREMENTAL: "):
            in_run = True
        elif line.startswith("G90 (ABSOLUTE AGAIN)"):
            in_run = False
        elif re.search(r"G0*91(?![.\d])", words) and not in_run:
            return number
    return None


def flat_leftovers(text):
    """What a flat program must not hold: a canned cycle, G80, a call or a
    return, a G04 with X or U."""
    for number, line in enumerate(text.splitlines(), 1):
        words = line.split("(")[0]
        if re.search(r"G(7[346]|8\d)(?!\d)", words) or re.search(r"M(98|99|97)(?!\d)", words) or \
                re.search(r"G0*4(?!\d).*[XU]", words):
            return "line %d: %s" % (number, line.strip())
    return None


GRBL_M_CODES = {0, 1, 2, 30, 3, 4, 5, 6, 7, 8, 9}


def grbl_leftovers(text):
    """What grbl 1.1 rejects (gcode.c, protocol.c): "%", an O word, a word
    letter it does not read, G43 but G43.1, cutter compensation, canned
    cycles and their return levels, an M code but M6 (kept for the senders),
    a line of more than 79 characters without its blanks and comments."""
    for number, line in enumerate(text.splitlines(), 1):
        words = re.sub(r"\([^)]*\)", "", line.split(";")[0]).upper()
        bare = re.sub(r"\s", "", words)
        problem = None
        if "%" in bare or re.search(r"[^GMXYZIJKFPRSTNL0-9.+-]", bare):
            problem = "a letter or sign grbl does not read"
        elif re.search(r"G0*43(?![.\d])|G0*4[12](?![\d])|G(7[346]|8[1-9]|9[89])(?![.\d])", bare):
            problem = "a code grbl does not read"
        elif any(int(m) not in GRBL_M_CODES for m in re.findall(r"M(\d+)", bare)):
            problem = "an M code grbl rejects"
        elif len(bare) > 79:
            problem = "more than 79 characters"
        if problem:
            return "line %d (%s): %s" % (number, problem, line.strip())
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--expand", required=True)
    parser.add_argument("--ncabs", required=True)
    parser.add_argument("--rs274", default=shutil.which("rs274"))
    parser.add_argument("--flat", action="store_true")
    parser.add_argument("--whole-units", action="store_true",
                        help="write whole numbers without a point and expand with --control linuxcnc")
    parser.add_argument("--to", choices=["linuxcnc", "grbl"], help="the control the expansion is written for")
    parser.add_argument("--count", type=int, default=300)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--keep", help="keep each failing program in this folder")
    parser.add_argument("--example", help="a program to expand from --start instead of generated ones")
    parser.add_argument("--start", default="0,0,0")
    args = parser.parse_args()
    if not args.rs274:
        print("rs274 not found (apt-get install linuxcnc-uspace): skipped")
        return SKIPPED
    # A program for grbl is flat; its generated programs are --flat's.
    flat_program = args.flat or args.to == "grbl"
    if args.example:
        with tempfile.TemporaryDirectory() as work:
            with open(os.path.join(work, "tool.tbl"), "w") as f:
                f.write("".join("T%d P%d Z0 D6\n" % (t, t) for t in range(1, 21)))
            try:
                problem = check_example(args, work)
            except (RuntimeError, subprocess.TimeoutExpired) as error:
                problem = str(error)
        print("FAIL %s" % problem if problem else "%s%s: rs274 makes the same motions of both" % (
            args.example, " --flat" if args.flat else ""))
        return 1 if problem else 0

    rng = random.Random(args.seed)
    passed = failed = converted_same = other_planes = 0
    tolerance_mm = 0.0006
    with tempfile.TemporaryDirectory() as work:
        # rs274 alone reads the tool table in inches: tool 1 is 6 mm across.
        with open(os.path.join(work, "tool.tbl"), "w") as f:
            f.write("T1 P1 Z0 D%.8f\n" % (6.0 / 25.4))
        for n in range(args.count):
            inch = rng.random() < 0.25
            program = Program(rng, inch, flat_program, args.whole_units).generate()
            other_planes += re.search(r"^G1[89] G9[89]", program, re.M) is not None
            original = os.path.join(work, "p.ngc")
            expanded = os.path.join(work, "e.ngc")
            converted = os.path.join(work, "c.ngc")
            for path in (expanded, converted):
                if os.path.exists(path):
                    os.remove(path)
            with open(original, "w") as f:
                f.write(program)
            tolerance = tolerance_mm / 25.4 if inch else tolerance_mm
            problem = None
            try:
                done = subprocess.run([args.expand] + (["--flat"] if args.flat else []) +
                                      (["--control", "linuxcnc"] if args.whole_units else []) +
                                      (["--to", args.to] if args.to else []) + [original, expanded],
                                      capture_output=True, timeout=60)
                if done.returncode != 0:
                    raise RuntimeError("ncabs-expand exited %d: %s" % (done.returncode,
                                                                        done.stdout.decode(errors="replace")[-300:]))
                with open(expanded, newline="") as f:
                    text = f.read().replace("\r\n", "\n")
                outside = selects_g91_outside_runs(text)
                if outside is not None:
                    raise RuntimeError("the expansion selects G91 outside a run at its line %d" % outside)
                if flat_program:
                    left = flat_leftovers(text)
                    if left is not None:
                        raise RuntimeError("the flat expansion still holds " + left)
                if args.to == "grbl":
                    left = grbl_leftovers(text)
                    if left is not None:
                        raise RuntimeError("the expansion for grbl still holds " + left)
                subprocess.run([args.ncabs, original, converted], stdin=subprocess.DEVNULL, capture_output=True,
                               timeout=60)
                conversion_same = True
                for tag, parameters in (("zero", ZERO_PARAMETERS), ("away", AWAY_PARAMETERS)):
                    expected = run_rs274(args.rs274, work, original, parameters, "p_" + tag)
                    got = run_rs274(args.rs274, work, expanded, parameters, "e_" + tag)
                    problem = problem or compare(expected, got, tolerance)
                    try:
                        other = run_rs274(args.rs274, work, converted, parameters, "c_" + tag)
                        conversion_same = conversion_same and compare(expected, other, tolerance) is None
                    except RuntimeError:
                        conversion_same = False
                if problem is not None:
                    problem = "rs274 finds the expansion different: " + problem
                converted_same += conversion_same
            except (RuntimeError, subprocess.TimeoutExpired) as error:
                problem = str(error)
            if problem is None:
                passed += 1
                continue
            failed += 1
            print("FAIL program %d: %s" % (n, problem))
            if args.keep:
                os.makedirs(args.keep, exist_ok=True)
                with open(os.path.join(args.keep, "program_%d.ngc" % n), "w") as f:
                    f.write(program)
    print("%d passed, %d failed (seed %d%s%s%s); %d with canned cycles in G18 or G19; ncabs's own conversion is "
          "the same on %d of %d" % (passed, failed, args.seed, ", --flat" if args.flat else "",
                                    ", whole units under --control linuxcnc" if args.whole_units else "",
                                    ", --to " + args.to if args.to else "",
                                    other_planes, converted_same, args.count))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
