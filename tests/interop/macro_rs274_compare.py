#!/usr/bin/env python3
"""Proves ncabs-expand on parametric programs against LinuxCNC's interpreter.

Generates seeded parametric programs, expands each with ncabs-expand into
a plain program, and runs the original and the expansion through rs274
(Debian package linuxcnc-uspace) under two parameter files: all zeros, and
one with the G54 to G59 offsets away from zero. Their STRAIGHT_TRAVERSE,
STRAIGHT_FEED, ARC_FEED and DWELL commands must agree, every number within
0.0006 mm.

--dialect linuxcnc: programs of LinuxCNC O-words, expanded under --control
linuxcnc. (rs274 of LinuxCNC 2.9 runs a do loop once only after a break
out of an if within a while, against its manual: no program holds both.)
They hold subroutines, numbered (o100) and named (o<pocket>),
called with arguments into #1 to #30, some returning a value read back
through #<_value>; while, do-while and repeat loops, break out of a while;
if, elseif and else; numbered and named parameters, local (#<depth>) and
global (#<_gap>, #100); expressions with every operator and function, **
and EXISTS among them, and rs274ngc's read-only parameters (#<_x>,
#<_metric>, #<_coord_system> and the like); G10 L20 P0 and G10 L2 P0, the
work offset in force; G92 shifts cancelled and set again by G92.1 to
G92.3; LinuxCNC's polar words @ and ^ in G90 and G91; all of it mixed with G91 and G90 moves, arcs (with
P turns) and canned cycles whose words are expressions; subroutines that
save their caller's modes with M73 and change them, and M70 ... M72 around
a change of modes; continue in a while loop; and every code of LinuxCNC's
list that changes no path (QUIET_CODES).

--dialect fanuc: each program is generated twice from one description,
once in Fanuc's custom macro syntax and once as LinuxCNC O-words, which
rs274 runs. ncabs-expand runs the Fanuc text under --control fanuc; the
plain program it writes must move as rs274 moves the O-word text. A Fanuc
WHILE [...] DOm is a LinuxCNC while, IF [...] GOTO an if/else, G65 P A B C
an O-word call whose #1, #2 and #3 are A, B and C, a common variable #100
a global parameter. The description keeps to what both read alike: FIX
and FUP and MOD of values not below 0, ATAN inside SIN and COS, no EQ of
fractions, ASIN of values not below 0 (Fanuc's lies between 270 and 360
degrees below), no G82 (its P counts milliseconds on Fanuc), no ROUND in a
word or a G65 argument (Fanuc rounds to the address's least increment
there), and the value of every G91 word rounded to 0.001 mm beforehand in
an assignment (#31 to #33), as Fanuc rounds each value it puts in a word.

With --to linuxcnc or --to grbl the expansion is written for that control;
for grbl the programs are those of --flat without what grbl has no word
for (arc turns, G52, G92.2 and G92.3, M70 to M73, the M codes it rejects),
which ncabs-expand refuses by name, and the expansion must hold nothing
grbl 1.1 rejects.

Prints "N passed, M failed" and exits 1 when any program failed, 77 when
rs274 is not installed (CTest reports that as skipped).

  macro_rs274_compare.py --expand build/release/ncabs-expand --dialect linuxcnc|fanuc
                         [--flat] [--to linuxcnc|grbl] [--count 300] [--seed 1] [--keep DIR]
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from expand_rs274_compare import AWAY_PARAMETERS, ZERO_PARAMETERS, compare, grbl_leftovers, run_rs274  # noqa: E402

SKIPPED = 77


# LinuxCNC's codes that change no programmed path, with the words each
# needs (the tool table holds T1): followed by the simulation as read and
# kept, and written as they stand.
QUIET_CODES = [
    "G61", "G61.1", "G64", "G64 P0.01 Q0.005", "G94", "G96 S100", "G97 S1000", "G91.1", "G43 H1", "G49",
    "M0", "M1", "M60", "M3 S1000", "M4 S500", "M5", "M6 T1", "M7", "M8", "M9", "M19 R0", "M48", "M49",
    "M50 P1", "M51 P1", "M52 P1", "M53 P1", "M61 Q1", "M62 P0", "M63 P0", "M64 P0", "M65 P0", "M66 P0 L0",
    "M67 E0 Q0", "M68 E0 Q0", "M71", "G52 X[1.5] Y[-2]", "G52 X0 Y0",
    # Feed per revolution needs the spindle's speed; G94 after it.
    "G95 S1000 M3\nG94",
]


# Of those, the ones a program written for grbl may hold (gcode.c): the
# others it rejects, and ncabs-expand refuses them by name.
GRBL_QUIET = ("G61", "G64", "G64 P0.01 Q0.005", "G94", "G97 S1000", "G91.1", "G49", "M0", "M1", "M3 S1000",
              "M4 S500", "M5", "M6 T1", "M7", "M8", "M9", "M71")

UNKEPT = ("G43", "G49", "G61", "G64", "G94", "G95", "G96", "G97", "M3", "M4", "M5", "M7", "M8", "M9", "M48",
          "M49", "M50", "M51", "M52", "M53")


class Twin:
    """One program written two ways: LinuxCNC O-words (lc) and, in the
    twin mode, Fanuc's custom macros (fanuc)."""

    def __init__(self, rng, twin, flat=False, to=None):
        self.rng = rng
        self.flat = flat  # G96 cannot be written flat: it holds none
        self.to = to  # the control the expansion is written for (--to), or None
        # For grbl: none of what it has no word for (arc turns, G52, G92.2
        # and G92.3, the modes M70 to M73 save, most M codes).
        self.grbl = to == "grbl"
        self.twin = twin  # the Fanuc twin is written too: keep to what both read alike
        self.lc = []
        self.fanuc = []
        self.subs_lc = []
        self.subs_fanuc = []
        self.label = 100
        self.sequence = 100
        self.depth = 0  # loops open, for Fanuc's DO numbers
        # rs274 (LinuxCNC 2.9) runs a do loop once only after a break out of
        # an if within a while: a program holds one or the other.
        self.use_break = rng.random() < 0.5
        # Inside a word Fanuc's ROUND rounds to the address's least
        # increment, LinuxCNC's to a whole number: the twins' words hold none.
        self.in_word = False
        self.rounded = 0  # the last of #31 to #33 that holds a rounded word
        self.saving = False  # inside a subroutine that began with M73

    def both(self, lc, fanuc=None):
        self.lc.append(lc)
        self.fanuc.append(lc if fanuc is None else fanuc)

    def next_label(self):
        self.label += 1
        return self.label

    # --- Expressions ----------------------------------------------------

    def constant(self, low=-9.0, high=9.0):
        """A number, in brackets where it has a sign: [-2.5]."""
        value = round(self.rng.uniform(low, high), self.rng.choice([0, 1, 2, 3]))
        text = ("%.3f" % value).rstrip("0")
        text = text[:-1] if text.endswith(".") else text
        return "0" if text == "-0" else "[%s]" % text if text.startswith("-") else text

    def value(self, known, depth):
        """A value: a constant, a known variable, or a bracketed expression."""
        r = self.rng.random()
        if known and r < 0.45:
            return self.rng.choice(known)
        if depth < 2 and r < 0.75:
            return "[" + self.expression(known, depth + 1) + "]"
        return self.constant()

    def expression(self, known, depth=0):
        """An expression that both read alike (or, LinuxCNC alone, any)."""
        rng = self.rng
        r = rng.random()
        a = self.value(known, depth)
        b = self.value(known, depth)
        if r < 0.45:
            return "%s %s %s" % (a, rng.choice(["+", "-", "*", "+", "-"]), b)
        if r < 0.55:
            return "%s / %s" % (a, rng.choice(["2", "4", "-5", "0.5", "3"]))
        if r < 0.7:
            f = rng.choice(["SIN", "COS"])
            if rng.random() < 0.3:
                return "%s[ATAN[%s]/[%s + 20]] * %s" % (f, a, "ABS[%s]" % b, self.constant(1, 9))
            return "%s[%s * 30] * %s" % (f, a, self.constant(1, 12))
        if r < 0.8:
            f = rng.choice(["SQRT", "FIX", "FUP", "ABS"] + ([] if self.twin and self.in_word else ["ROUND"]))
            return "%s[ABS[%s]]" % (f, a) if f != "ROUND" else "ROUND[%s]" % a
        if r < 0.85:
            # Fanuc takes MOD of whole numbers: ROUND (FIX in a word) makes
            # them so on both.
            whole = "FIX" if self.twin and self.in_word else "ROUND"
            return "[%s[ABS[%s]] MOD %s]" % (whole, a, rng.choice(["2", "3", "5"]))
        if r < 0.9:
            return "LN[ABS[%s] + 1] + EXP[%s / 10]" % (a, self.constant(-1, 1))
        if not self.twin:
            if r < 0.95:
                return "[ABS[%s] ** 0.5] + [%s ** 2] / 10" % (a, self.constant())
            return "ACOS[%s] / 20 + [%s EQ %s]" % (self.constant(-1, 1), a, b)
        # Fanuc's ASIN of a value below 0 lies between 270 and 360 degrees.
        return "ASIN[%s / 10] / 20 - %s" % (self.constant(0, 9), a)

    def condition(self, known, counter=None, limit=None):
        rng = self.rng
        if counter is not None:
            return "%s LT %d" % (counter, limit)
        a = rng.choice(known) if known else self.constant()
        op = rng.choice(["LT", "GT", "LE", "GE"])
        cond = "%s %s %s" % (a, op, self.constant())
        if rng.random() < 0.3:
            cond = "[%s] %s [%s GT %s]" % (cond, rng.choice(["AND", "OR"]), a, self.constant())
        return cond

    # --- Statements -----------------------------------------------------

    def assign(self, var, expression):
        self.both("%s = [%s]" % (var, expression))

    def word_expression(self, known):
        """An expression for a word or a G65 argument."""
        self.in_word = True
        expression = self.expression(known)
        self.in_word = False
        return expression

    def word(self, expression, incremental):
        if self.twin and incremental:
            # Rounded to 0.001 mm, as Fanuc does each value it puts in a
            # word, in an assignment before the line, where ROUND is a
            # whole number on both.
            self.rounded = self.rounded % 3 + 1
            variable = "#%d" % (30 + self.rounded)
            self.both("%s = [ROUND[[%s] * 1000] / 1000]" % (variable, expression))
            return "[%s]" % variable
        return "[%s]" % expression

    def moves(self, known):
        rng = self.rng
        incremental = rng.random() < 0.6
        mode = "G91" if incremental else "G90"
        kind = rng.random()
        if kind < 0.5:
            axes = rng.sample(["X", "Y", "Z"], rng.randint(1, 3))
            words = " ".join("%s%s" % (a, self.word(self.word_expression(known), incremental)) for a in axes)
            self.both("%s %s %s F%d" % (mode, rng.choice(["G01", "G00", "G01"]), words, rng.choice([100, 250])))
        elif kind < 0.7:
            # A half or a whole circle by I and J, in G91: its end lies on it exactly.
            radius = self.word("ABS[%s] + 1" % self.word_expression(known), True)
            whole = rng.random() < 0.4
            code = rng.choice(["G02", "G03"])
            # LinuxCNC's P counts the turns of an arc, a helix here.
            turns = "" if self.twin or self.grbl or rng.random() < 0.6 else " Z-0.5 P%d" % rng.randint(1, 3)
            if whole:
                self.both("G91 %s X0 Y0 I%s J0%s F200" % (code, radius, turns))
            else:
                self.both("G91 %s X[2 * %s] Y0 I%s J0%s F200" % (code, radius, radius, turns))
        elif kind < 0.85:
            # A canned cycle at a computed place, from a clearance plane.
            x = self.word(self.word_expression(known), False)
            y = self.word(self.word_expression(known), False)
            self.both("G90 G00 Z10.")
            # A Fanuc G82 dwells P500 milliseconds, which rs274 would read
            # as seconds in the plain program, unless it is written for
            # LinuxCNC or grbl (--to), which gives the dwell in seconds and
            # a Fanuc K repeat as L.
            cycle = rng.choice(["G81", "G83"] if self.twin and not self.to else ["G81", "G82", "G83"])
            extra = {"G81": "", "G82": " P0.5", "G83": " Q1.5"}[cycle]
            repeats = rng.choice([1, 2, 3]) if self.to and rng.random() < 0.4 else 1
            self.lc.append("G98 %s X%s Y%s R2. Z-3.%s F80%s" % (cycle, x, y, extra,
                                                                 " L%d" % repeats if repeats > 1 else ""))
            fanuc_extra = {"G81": "", "G82": " P500", "G83": " Q1.5"}[cycle]
            self.fanuc.append("G98 %s X%s Y%s R2. Z-3.%s F80%s" % (cycle, x, y, fanuc_extra,
                                                                    " K%d" % repeats if repeats > 1 else ""))
            self.both("G80 G00 Z10.")
            if self.to:
                self.lc.append("G04 P0.5")
                self.fanuc.append("G04 P500")
        elif not self.twin and kind < 0.9:
            # LinuxCNC's polar words: from a place away from the zero, a
            # spiral step in G91 or a point by radius and angle in G90.
            self.lc.append("G90 G01 X[%s + 12] Y[%s] F150" % (self.constant(0, 5), self.constant()))
            if rng.random() < 0.6:
                self.lc.append("G91 G01 @[%s] ^[%s]" % (self.constant(-1, 1), self.constant(-30, 30)))
            else:
                self.lc.append("G90 G0%d @[%s + 5] ^[%s]" % (rng.randint(0, 1), self.constant(0, 9),
                                                             self.constant(-180, 180)))
        else:
            self.both("G91 G01 X%s F150" % self.word(self.word_expression(known), True))
            self.both("G90 G01 Y%s" % self.word(self.word_expression(known), False))

    def block(self, known, depth, budget):
        """Statements at one nesting depth; known: the variables set."""
        rng = self.rng
        known = list(known)
        for _ in range(budget):
            r = rng.random()
            if r < 0.25 or not known:
                var = "#%d" % rng.randint(1, 9) if (self.twin or rng.random() < 0.5) else \
                    "#<%s>" % rng.choice(["depth", "step", "Radius", "w"])
                if not self.twin and rng.random() < 0.15:
                    var = "#<_%s>" % rng.choice(["rate", "gap"])
                self.assign(var, self.expression(known))
                if var not in known:
                    known.append(var)
            elif r < 0.55:
                self.moves(known)
            elif r < 0.7 and depth < 3:
                self.loop(known, depth)
            elif r < 0.82 and depth < 3:
                self.branch(known, depth)
            elif r < 0.92 and self.callables:
                self.call(known)
            elif not self.twin and r < 0.94:
                self.both("#101 = [%s]" % self.expression(known))
                self.both("G90 G01 X[#101] F200")
            elif not self.twin and r < 0.95:
                # rs274ngc's read-only parameters: where the tool stands and
                # the modes.
                # Where the tool stands is known only after an absolute move
                # in the work coordinates in force.
                self.lc.append("G90 G00 X[%s] Y[%s] Z10." % (self.constant(), self.constant()))
                self.lc.append("#<_seen> = [#<_x> + #<_y> * 2 + #<_z> / 3 + #<_metric> + #<_imperial> * 2 + "
                               "#<_absolute> * 3 + #<_incremental> * 5 + #<_plane> / 100 + #<_coord_system> / 1000 "
                               "+ #<_retract_r_plane> + #<_retract_old_z> * 2 + #<_motion_mode> / 10]")
                self.lc.append("G90 G01 Y[#<_seen> / 10] F120")
            elif not self.twin and r < 0.955:
                # The work offset in force set so that the tool stands at the
                # place given (G10 L20 P0), and G10 L2 P0 after it.
                self.lc.append("G10 L20 P0 X[%s] Y[%s]" % (self.constant(), self.constant()))
                if rng.random() < 0.5:
                    self.lc.append("G10 L2 P0 Z[%s]" % self.constant(-2, 2))
                self.moves(known)
            elif not self.twin and r < 0.96:
                # A G92 shift, cancelled, kept or set again (G92.1 to G92.3).
                self.lc.append("G92 X[%s] Y[%s]" % (self.constant(), self.constant()))
                self.moves(known)
                codes = ["G92.1"] if self.grbl else ["G92.1", "G92.2", "G92.3"]
                for code in rng.sample(codes, rng.randint(1, len(codes))):
                    self.lc.append(code)
                    self.moves(known)
            elif not self.twin and r < 0.975:
                # Codes that change no path, each of LinuxCNC's list.
                quiet = [code for code in QUIET_CODES if not (self.flat and code.startswith("G96"))]
                if self.grbl:
                    quiet = [code for code in quiet if code in GRBL_QUIET]
                if self.saving:
                    # Modes M73's return sets again that the tools do not
                    # keep: they refuse such a restore.
                    quiet = [code for code in quiet if not code.startswith(UNKEPT)]
                self.lc.extend(rng.choice(quiet).split("\n"))
            elif not self.twin and not self.grbl and r < 0.98:
                # The modes saved by M70 and set again by M72, on a line alone.
                self.lc.append("M70")
                self.lc.append(self.mode_change())
                self.moves(known)
                self.lc.append("M72")
            else:
                self.moves(known)
        return known

    def loop(self, known, depth):
        rng = self.rng
        counter = "#%d" % (10 + depth)
        count = rng.randint(1, 3)
        label = self.next_label()
        self.both("%s = 0" % counter)
        kinds = ["while", "while", "repeat"] + ([] if self.use_break else ["do"])
        kind = rng.choice(kinds) if not self.twin else "while"
        inner = known + [counter]
        if kind == "while":
            self.lc.append("o%d while [%s]" % (label, self.condition(known, counter, count)))
            self.fanuc.append("WHILE [%s] DO%d" % (self.condition(known, counter, count), depth + 1))
            self.block(inner, depth + 1, rng.randint(1, 3))
            self.both("%s = [%s + 1]" % (counter, counter))
            if not self.twin and self.use_break and rng.random() < 0.4:
                self.lc.append("o%d if [%s GE %d]" % (label + 1000, counter, count))
                self.lc.append("o%d break" % label)
                self.lc.append("o%d endif" % (label + 1000))
            elif not self.twin and rng.random() < 0.3:
                # continue skips the rest of the turn: the move after it
                # runs on the last turn alone.
                self.lc.append("o%d if [%s LT %d]" % (label + 2000, counter, count))
                self.lc.append("o%d continue" % label)
                self.lc.append("o%d endif" % (label + 2000))
                self.lc.append("G91 G01 Y[%s] F120" % self.constant())
            self.lc.append("o%d endwhile" % label)
            self.fanuc.append("END%d" % (depth + 1))
        elif kind == "repeat":
            self.lc.append("o%d repeat [%d]" % (label, count))
            self.block(known, depth + 1, rng.randint(1, 3))
            self.lc.append("o%d endrepeat" % label)
        else:
            self.lc.append("o%d do" % label)
            self.block(inner, depth + 1, rng.randint(1, 3))
            self.lc.append("%s = [%s + 1]" % (counter, counter))
            self.lc.append("o%d while [%s LT %d]" % (label, counter, count))

    def branch(self, known, depth):
        rng = self.rng
        label = self.next_label()
        cond = self.condition(known)
        negated = {"LT": "GE", "GT": "LE", "LE": "GT", "GE": "LT"}
        with_else = rng.random() < 0.6
        if self.twin and " AND " not in cond and " OR " not in cond:
            # IF [not cond] GOTO else; then; GOTO end; N else; N end
            a, op, b = cond.split(" ")
            otherwise = self.sequence = self.sequence + 10
            end = self.sequence = self.sequence + 10
            self.lc.append("o%d if [%s]" % (label, cond))
            self.fanuc.append("IF [%s %s %s] GOTO %d" % (a, negated[op], b, otherwise))
            self.block(known, depth + 1, rng.randint(1, 2))
            self.fanuc.append("GOTO %d" % end)
            self.fanuc.append("N%d" % otherwise)
            if with_else:
                self.lc.append("o%d else" % label)
                self.block(known, depth + 1, rng.randint(1, 2))
            self.lc.append("o%d endif" % label)
            self.fanuc.append("N%d" % end)
            return
        if self.twin:
            # A compound condition: IF [...] THEN sets a flag.
            self.both("#20 = 0")
            self.lc.append("o%d if [%s]" % (label, cond))
            self.lc.append("#20 = 1")
            self.lc.append("o%d endif" % label)
            self.fanuc.append("IF [%s] THEN #20 = 1" % cond)
            self.both("G91 G01 X[#20 * 2] F100")
            return
        self.lc.append("o%d if [%s]" % (label, cond))
        self.block(known, depth + 1, rng.randint(1, 2))
        if rng.random() < 0.4:
            self.lc.append("o%d elseif [%s]" % (label, self.condition(known)))
            self.block(known, depth + 1, rng.randint(1, 2))
        if with_else:
            self.lc.append("o%d else" % label)
            self.block(known, depth + 1, rng.randint(1, 2))
        self.lc.append("o%d endif" % label)

    def call(self, known):
        rng = self.rng
        name, fanuc_number, returns = rng.choice(self.callables)
        args = [self.word_expression(known) for _ in range(3)]
        self.lc.append("o%s call %s" % (name, " ".join("[%s]" % a for a in args)))
        self.fanuc.append("G65 P%d %s" % (fanuc_number, " ".join(
            "%s%s" % (letter, self.word(a, False)) for letter, a in zip("ABC", args))))
        if returns and not self.twin:
            self.lc.append("G90 G01 Y[#<_value>] F120")

    def mode_change(self):
        """A line that changes modes M70 to M73 save: the unit, the
        distance mode, the return level, the work coordinates, the feed."""
        return self.rng.choice(["G20", "G91", "G99 G55", "G20 G91 F40", "G55 F75"])

    def subroutine(self, name, fanuc_number, returns):
        """A subroutine of three arguments; its moves read them."""
        saved_lc, saved_fanuc = self.lc, self.fanuc
        self.lc, self.fanuc = [], []
        self.callables = []
        self.saving = not self.twin and not self.grbl and self.rng.random() < 0.4
        if self.saving:
            # M73: the modes it changes are set again at its return.
            self.lc.append("M73")
            self.lc.append(self.mode_change())
        self.block(["#1", "#2", "#3"], 1, self.rng.randint(2, 4))
        self.both("#100 = [#100 + 1]")
        self.saving = False
        body_lc, body_fanuc = self.lc, self.fanuc
        self.lc, self.fanuc = saved_lc, saved_fanuc
        self.subs_lc += ["o%s sub" % name] + ["  " + line for line in body_lc]
        if returns:
            self.subs_lc.append("  o%s return [#1 + #100]" % name)
        self.subs_lc.append("o%s endsub" % name)
        self.subs_fanuc += ["O%04d" % fanuc_number] + body_fanuc + ["M99"]

    def generate(self):
        rng = self.rng
        subs = []
        for i in range(rng.randint(0, 2)):
            name = "<pocket%d>" % i if rng.random() < 0.5 else str(900 + i)
            subs.append((name, 9000 + i, rng.random() < 0.5))
        for name, number, returns in subs:
            self.subroutine(name, number, returns)
        self.callables = subs
        self.both("G21 G17 G40 G49 G80 G90 G94 G98")
        self.both("#100 = 0")
        self.both("G54 G00 X0 Y0 Z10." if not self.twin else "G54 G00 X0. Y0. Z10.")
        self.block([], 0, rng.randint(4, 9))
        self.both("G90 G00 Z10.")
        lc = self.subs_lc + self.lc + ["M2"]
        if max(len(line) for line in lc + self.fanuc + self.subs_fanuc) > 250:
            # rs274 reads lines of up to 256 characters.
            return None
        fanuc = ["%", "O0001"] + self.fanuc + ["M30"] + self.subs_fanuc + ["%"]
        return "\n".join(lc) + "\n", "\n".join(fanuc) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--expand", required=True)
    parser.add_argument("--rs274", default=shutil.which("rs274"))
    parser.add_argument("--dialect", choices=["linuxcnc", "fanuc"], required=True)
    parser.add_argument("--flat", action="store_true")
    parser.add_argument("--to", choices=["linuxcnc", "grbl"], help="the control the expansion is written for")
    parser.add_argument("--count", type=int, default=300)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--keep", help="keep each failing program in this folder")
    args = parser.parse_args()
    if not args.rs274:
        print("rs274 not found (apt-get install linuxcnc-uspace): skipped")
        return SKIPPED
    rng = random.Random(args.seed)
    twin = args.dialect == "fanuc"
    flat_program = args.flat or args.to == "grbl"
    passed = failed = 0
    tolerance = 0.0006
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "tool.tbl"), "w") as f:
            f.write("T1 P1 Z0 D%.8f\n" % (6.0 / 25.4))
        for n in range(args.count):
            texts = None
            while texts is None:
                texts = Twin(rng, twin, flat_program, args.to).generate()
            lc, fanuc = texts
            original = os.path.join(work, "p.ngc")
            source = os.path.join(work, "f.nc") if twin else original
            expanded = os.path.join(work, "e.ngc")
            if os.path.exists(expanded):
                os.remove(expanded)
            with open(original, "w") as f:
                f.write(lc)
            if twin:
                with open(source, "w") as f:
                    f.write(fanuc)
            problem = None
            try:
                done = subprocess.run([args.expand] + (["--flat"] if args.flat else []) +
                                      ["--control", args.dialect] + (["--to", args.to] if args.to else []) +
                                      [source, expanded],
                                      capture_output=True, timeout=60)
                if done.returncode != 0:
                    raise RuntimeError("ncabs-expand exited %d: %s" % (done.returncode,
                                                                        done.stdout.decode(errors="replace")[-300:]))
                if args.to == "grbl":
                    with open(expanded, newline="") as f:
                        left = grbl_leftovers(f.read().replace("\r\n", "\n"))
                    if left is not None:
                        raise RuntimeError("the expansion for grbl still holds " + left)
                for tag, parameters in (("zero", ZERO_PARAMETERS), ("away", AWAY_PARAMETERS)):
                    expected = run_rs274(args.rs274, work, original, parameters, "p_" + tag)
                    got = run_rs274(args.rs274, work, expanded, parameters, "e_" + tag)
                    if not expected:
                        raise RuntimeError("rs274 made no motion of the original")
                    problem = problem or compare(expected, got, tolerance)
                if problem is not None:
                    problem = "rs274 finds the expansion different: " + problem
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
                    f.write(lc)
                if twin:
                    with open(os.path.join(args.keep, "program_%d.nc" % n), "w") as f:
                        f.write(fanuc)
    print("%d passed, %d failed (seed %d, %s%s%s)" % (
        passed, failed, args.seed, "Fanuc macros beside their O-word twins" if twin else "LinuxCNC O-words",
        ", --flat" if args.flat else "", ", --to " + args.to if args.to else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
