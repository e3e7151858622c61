#!/usr/bin/env python3
"""Names typed into a console window reach the files they name.

Run against the Windows build under wine: with its standard streams on a
terminal, wine gives the program a console window, so ncabs reads what is
typed and writes its prompts in UTF-16 there, not as bytes. Each name is
typed at its prompt, once the prompt is shown, and the output file must be
the conversion of the program that the name names; the files whose names a
lossy code page would make of it must stay as they were.

    console_window.py TOOL      (TOOL: tests/wine/ncabs)
"""

import os
import pty
import re
import select
import sys
import tempfile
import time
import tty

PROGRAM = b"%\nG92 X0 Y0 Z0\nG91 G00 X10. Y5.\nM30\n%\n"
CONVERTED = b"%\r\nG92 X0 Y0 Z0\r\nG90 G00 X10. Y5.\r\nM30\r\n%\r\n"
DECOY = b"%\nG92 X0 Y0 Z0\nG91 X99.\n%\n"


def plain(shown):
    """What the console shows, without the terminal's control sequences
    (wine's console may move the cursor over a blank)."""
    return re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", shown)


def run_typed(tool, folder, answers):
    """Runs tool in folder on a terminal. Each answer (n, keys) is typed
    once the n-th name prompt has been shown. Returns the exit status and
    what was shown."""
    pid, fd = pty.fork()
    if pid == 0:
        # Keys reach the console as typed: Enter is a CR, as on Windows.
        tty.setraw(0)
        os.chdir(folder)
        os.execv(tool, [tool])
    shown = b""
    deadline = time.time() + 60
    pending = list(answers)
    status = None
    while time.time() < deadline:
        if pending and plain(shown).count(b"NAME:") >= pending[0][0]:
            os.write(fd, pending.pop(0)[1])
        readable, _, _ = select.select([fd], [], [], 0.1)
        if readable:
            try:
                data = os.read(fd, 4096)
            except OSError:
                data = b""
            if data:
                shown += data
                continue
        done, raw = os.waitpid(pid, os.WNOHANG)
        if done:
            status = os.waitstatus_to_exitcode(raw)
            break
    if status is None:
        os.kill(pid, 9)
        os.waitpid(pid, 0)
    os.close(fd)
    return status, shown


def main():
    tool = os.path.abspath(sys.argv[1])
    failures = 0
    for name in ["teil_ä.nc", "teil_Ω.nc", "部品.nc"]:
        out = "aus_" + name
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, name), "wb") as f:
                f.write(PROGRAM)
            decoys = ["teil_a.nc", "teil_O.nc", "aus_teil_a.nc", "aus_teil_O.nc"]
            for decoy in decoys:
                with open(os.path.join(folder, decoy), "wb") as f:
                    f.write(DECOY)
            status, shown = run_typed(tool, folder, [(1, name.encode() + b"\r"), (2, out.encode() + b"\r")])
            problems = []
            if status != 0:
                problems.append("exit status %r" % status)
            if plain(shown).count(b"NAME:") != 2:
                problems.append("not both name prompts")
            path = os.path.join(folder, out)
            if not os.path.exists(path):
                problems.append("no file " + out)
            elif open(path, "rb").read() != CONVERTED:
                problems.append(out + " is not the conversion")
            for decoy in decoys:
                if open(os.path.join(folder, decoy), "rb").read() != DECOY:
                    problems.append(decoy + " was changed")
            if problems:
                failures += 1
                print("FAIL %s: %s; the console showed %r" % (name, ", ".join(problems), shown))
            else:
                print("ok   %s typed, converted into %s" % (name, out))
    print("%d passed, %d failed" % (3 - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
