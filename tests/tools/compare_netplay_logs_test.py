#!/usr/bin/env python3
"""tools/compare_netplay_logs.py on logs made here: the ways a game's logs
legitimately differ in length pass, also across the wrap of the frame
numbers; a copy with a frame removed, cut short (with or without an "end:"
line, by one frame too) or with a checksum changed fails, and one without its
"start:" line is refused.

  compare_netplay_logs_test.py COMPARE
"""
import os
import subprocess
import sys
import tempfile

COMPARE = sys.argv[1]


def frame_line(n, chat=None, state=True):
    line = "frame %d word %08x ram %08x cart 0000abcd nt %08x pal 11112222" % (
        n, n * 0x01010101 & 0xFFFFFFFF, n * 2654435761 & 0xFFFFFFFF, n ^ 0x5A5A)
    if state and (n + 1) % 600 == 0:
        line += " state %08x" % (n * 40503)
    if chat:
        line += " chat=[%s]" % chat
    return line


def log(index, first, last, end, chat_at=None, ahead=False):
    """The lines of a log of frames first..last ending "end: END" (None: no
    end line)."""
    lines = ["start: index %d frame %d" % (index, first)]
    for n in range(first, last + 1):
        n &= 0xFFFFFFFF
        lines.append(frame_line(n, "Host: hi there" if n == chat_at else None))
        if ahead:
            lines.append("ahead %d 3" % n)
    if end is not None:
        lines.append("end: " + end)
    return lines


def without(lines, frame):
    return [l for l in lines if not l.startswith("frame %d " % frame)]


def cut(lines, last, end):
    """The frames logged after frame `last` gone; the end line as given."""
    kept, past = [], False
    for l in lines:
        if l.startswith("end: ") or (past and l.startswith("frame ")):
            continue
        kept.append(l)
        past = past or l.startswith("frame %d " % last)
    return kept + (["end: " + end] if end is not None else [])


def changed(lines, frame):
    out = []
    for l in lines:
        if l.startswith("frame %d " % frame):
            words = l.split(" ")
            words[5] = "deadbeef"  # ram
            l = " ".join(words)
        out.append(l)
    return out


def no_start(lines):
    return [l for l in lines if not l.startswith("start: ")]


HOST = log(0, 0, 1199, "frames 1200", chat_at=30)
JOINER = log(1, 0, 1199, "frames 1200", chat_at=30, ahead=True)
LATE = log(2, 411, 1199, "frames 1200")
# A game whose frame numbers come round: the host from 2^32 - 16 to 15, a
# player gone 3 frames before the round, a late joiner in its place from 5.
WRAP = log(0, (1 << 32) - 16, (1 << 32) + 15, "frames 16")
WRAP_GONE = cut(log(1, (1 << 32) - 16, (1 << 32) + 15, None), (1 << 32) - 3,
                "Netplay disconnected.")
WRAP_LATE = log(1, 5, 15, "frames 16")

CASES = [
    # name, logs, extra arguments, passes, words the failure names
    ("a whole game", [HOST, JOINER], [], True, None),
    ("a late joiner from its start frame", [HOST, JOINER, LATE], [], True, None),
    ("without the state field", [HOST, [l.replace(" state ", " state 0") for l in JOINER]],
     ["--fields", "word,ram,cart,nt,pal,chat"], True, None),
    ("peers ending on the disconnection at different frames",
     [log(0, 0, 800, "Netplay disconnected."), log(1, 0, 796, "Netplay disconnected."),
      log(4, 0, 790, "Netplay disconnected.")], [], True, None),
    ("a dropped spectator",
     [HOST, JOINER, log(4, 0, 500, "Netplay disconnected.", chat_at=30)], [], True, None),
    ("a state that did not load", [HOST, log(2, 411, 411, "Netplay state rejected.")], [], True,
     None),
    ("the program's logs without the last confirmed frame",
     [log(0, 0, 300, "netplay ended"), log(1, 0, 301, "netplay ended")], [], True, None),
    ("the direct link's logs", [log(0, 0, 360, "link closed"), log(1, 0, 362, "link closed")], [],
     True, None),
    ("a log of Windows line ends", [HOST, [l + "\r" for l in JOINER]], [], True, None),
    ("frame numbers coming round, a late joiner after", [WRAP, WRAP_LATE], [], True, None),
    ("frame numbers coming round, the late joiner's log first", [WRAP_LATE, WRAP], [], True,
     None),
    ("a player gone before the numbers come round", [WRAP_LATE, WRAP_GONE, WRAP], [], True,
     None),
    ("a player gone before the numbers come round, the host's log first",
     [WRAP, WRAP_GONE, WRAP_LATE], [], True, None),
    ("one frame short, the game's reason given",
     [HOST, cut(JOINER, 1198, "Netplay disconnected.")], [], True, None),
    # Broken copies.
    ("a frame removed", [HOST, without(JOINER, 700)], [], False, "frame 700 is missing"),
    ("the first frame removed", [HOST, without(JOINER, 0)], [], False, "frame 0 is missing"),
    ("the last frame removed", [HOST, without(JOINER, 1199)], [], False, "last frame is 1198"),
    ("a late joiner's first frame removed", [HOST, JOINER, without(LATE, 411)], [], False,
     "frame 411 is missing"),
    ("cut short, its end line kept", [HOST, cut(JOINER, 900, "frames 1200")], [], False,
     "last frame is 900"),
    ("cut short with an end of the harness", [HOST, cut(JOINER, 900, "limit reached")], [], False,
     "before frame 1199"),
    ("cut short with an end of its own", [HOST, cut(JOINER, 900, "frames 901")], [], False,
     "before frame 1199"),
    ("cut short without an end", [HOST, cut(JOINER, 900, None)], [], False,
     "cut short without a logged reason"),
    ("one frame short without a reason", [HOST, cut(JOINER, 1198, "limit reached")], [], False,
     "ends at frame 1198, before frame 1199"),
    ("a log coming round, one frame short without a reason",
     [cut(WRAP, 14, "limit reached"), WRAP_LATE], [], False, "ends at frame 14, before frame 15"),
    ("a late joiner after the round, one frame short without a reason",
     [WRAP, cut(WRAP_LATE, 14, "limit reached")], [], False, "ends at frame 14, before frame 15 "),
    ("no start line", [HOST, no_start(JOINER)], [], False, 'no "start: index I frame F" line'),
    ("no start line, its first frame gone too", [HOST, JOINER, without(no_start(LATE), 411)], [],
     False, 'no "start: index I frame F" line'),
    ("a program's log cut short, a frame removed",
     [log(0, 0, 300, "netplay ended"), without(log(1, 0, 301, "netplay ended"), 120)], [], False,
     "frame 120 is missing"),
    ("lines after the end", [HOST, JOINER + [frame_line(1200)]], [], False,
     "has lines after its end"),
    ("a checksum changed", [HOST, changed(JOINER, 150)], [], False, "frame 150 differs in ram"),
    ("a checksum changed, fields named", [HOST, changed(JOINER, 150)],
     ["--fields", "word,ram,cart,nt,pal,state"], False, "frame 150 differs in ram"),
    ("a checksum changed in a field left out", [HOST, changed(JOINER, 150)],
     ["--fields", "word,cart,nt,pal"], True, None),
    ("checksums changed before and after the numbers come round",
     [WRAP, changed(changed(log(1, (1 << 32) - 16, (1 << 32) + 15, "frames 16"), 3),
                    (1 << 32) - 2)], [], False, "frame 4294967294 differs in ram"),
    # Frames before the late joiner's start come first in the game, also when
    # its log, which starts at 411, is given first.
    ("checksums changed before and after a late joiner's start, its log first",
     [LATE, HOST, changed(changed(JOINER, 150), 900)], [], False, "frame 150 differs in ram"),
]


def main():
    failed = 0
    with tempfile.TemporaryDirectory() as work:
        for name, logs, extra, passes, words in CASES:
            paths = []
            for i, lines in enumerate(logs):
                path = os.path.join(work, "peer%d.log" % i)
                with open(path, "w", encoding="utf-8", newline="") as f:
                    f.write("".join(l + "\n" for l in lines))
                paths.append(path)
            r = subprocess.run([sys.executable, COMPARE] + extra + paths, capture_output=True,
                               text=True)
            said = (r.stdout + r.stderr).strip()
            if passes and r.returncode != 0:
                print("FAIL: %s: refused: %s" % (name, said))
                failed = 1
            elif not passes and r.returncode != 1:
                print("FAIL: %s: passed (%d): %s" % (name, r.returncode, said))
                failed = 1
            elif words and words not in said:
                print("FAIL: %s: the failure does not say \"%s\": %s" % (name, words, said))
                failed = 1
            else:
                print("ok: %s: %s" % (name, said.splitlines()[0] if said else ""))
    return failed


if __name__ == "__main__":
    sys.exit(main())
