#!/usr/bin/env python3
"""Compares the per-frame logs of the peers of one netplay game.

  compare_netplay_logs.py [--fields F,F...] LOG...

Every "frame N field value ..." line of a frame must be the same in every
log that has that frame (a late joiner starts later, a Back Buffer peer
logs confirmed frames only); the first difference fails, naming the frame,
the field and the logs. --fields compares only the named fields.

Each log must be whole: a first line "start: index I frame F" (a log
without it is refused), every frame from F to its last frame, one after the
other (frame numbers count modulo 2^32, also when a log's last frame is
set against another's), and a last line "end: REASON". A log that ends
"end: frames N" (the harness played its N frames) must end with frame
N - 1. A log whose last frame comes before the last frame of another log
fails unless its end says why the game ended there:
  "Netplay disconnected."    the exchange failed (a peer gone or dropped)
  "Netplay state rejected."  a state image from the host did not load
  "netplay ended"            the program's own game ended (any way)
  "link closed"              the program's direct link ended
(the program's log leaves out the last confirmed frame, which the machine
never ran). Prints a summary and exits 0 when all agree.
"""
import sys

FRAME_NUMBERS = 1 << 32

# The ends of a game that may come before another peer's last frame.
EARLY_ENDS = ("Netplay disconnected.", "Netplay state rejected.", "netplay ended", "link closed")


class Log:
    def __init__(self, path):
        self.path = path
        self.frames = {}
        self.order = []
        self.start = None   # the frame of the "start:" line
        self.ended = None   # the reason of the "end:" line
        self.problem = None  # what makes the log not whole


def parse_frame_line(path, line):
    words = line.split(" ")
    try:
        number = int(words[1])
    except (IndexError, ValueError):
        raise SystemExit("%s: a frame line without a number: %s" % (path, line))
    fields = {}
    # "chat=[...]" entries may hold blanks: they run to the end.
    text = " ".join(words[2:])
    head, sep, chat = text.partition(" chat=[")
    if text.startswith("chat=["):
        head, chat, sep = "", text[len("chat=["):], True
    parts = head.split(" ") if head else []
    for i in range(0, len(parts) - 1, 2):
        fields[parts[i]] = parts[i + 1]
    if sep:
        fields["chat"] = "[" + chat
    return number, fields


def read_log(path):
    log = Log(path)
    with open(path, encoding="utf-8", errors="replace") as f:
        for raw in f:
            line = raw.rstrip("\r\n")
            if not line:
                continue
            if log.ended is not None:
                log.problem = log.problem or "has lines after its end: %s" % line
                continue
            if line.startswith("end: "):
                log.ended = line[5:]
            elif line.startswith("start: "):
                words = line.split(" ")
                if log.start is not None or log.order or words[-2:-1] != ["frame"]:
                    raise SystemExit("%s: a misplaced or malformed start line: %s" % (path, line))
                try:
                    log.start = int(words[-1])
                except ValueError:
                    raise SystemExit("%s: a start line without a frame: %s" % (path, line))
            elif line.startswith("frame "):
                number, fields = parse_frame_line(path, line)
                if number in log.frames:
                    raise SystemExit("%s: frame %d logged twice" % (path, number))
                expected = log.start if not log.order else (log.order[-1] + 1) % FRAME_NUMBERS
                if expected is not None and number != expected and log.problem is None:
                    log.problem = "frame %d is missing (the next logged is frame %d)" % (
                        expected, number)
                log.frames[number] = fields
                log.order.append(number)
    if log.start is None:
        # Without it a log that lost its first frames would still look whole.
        raise SystemExit('%s: no "start: index I frame F" line before its frames (%s)' % (
            path, "ends \"end: %s\"" % log.ended if log.ended is not None else "no end line"))
    return log


def last_frame(log, origin):
    """How far the log's last frame (the frame before its start when it has
    none) lies after frame `origin`, across the wrap of 2^32: the frames of
    one game lie within 2^31 of each other, so a larger distance is one
    back."""
    last = log.order[-1] if log.order else log.start - 1
    after = (last - origin) % FRAME_NUMBERS
    return after - FRAME_NUMBERS if after >= FRAME_NUMBERS // 2 else after


def check_whole(logs):
    failed = False
    origin = logs[0].start
    lasts = [last_frame(log, origin) for log in logs]
    latest = max(lasts)
    for log, last in zip(logs, lasts):
        shown = "none" if not log.order else str(log.order[-1])
        if log.problem:
            print("FAIL: %s: %s" % (log.path, log.problem))
            failed = True
        if log.ended is None:
            print("FAIL: %s is cut short without a logged reason (last frame %s)"
                  % (log.path, shown))
            failed = True
            continue
        if log.ended.startswith("frames "):
            try:
                played = int(log.ended[len("frames "):])
            except ValueError:
                played = None
            if played is None or not log.order or log.order[-1] != (played - 1) % FRAME_NUMBERS:
                print('FAIL: %s ends "%s" but its last frame is %s' % (log.path, log.ended, shown))
                failed = True
                continue
        if last < latest and log.ended not in EARLY_ENDS:
            print('FAIL: %s ends at frame %s, before frame %d of another log, and "end: %s" '
                  "says no reason the game ended there"
                  % (log.path, shown, (origin + latest) % FRAME_NUMBERS, log.ended))
            failed = True
    return not failed


def main(paths):
    only = None
    if paths[:1] == ["--fields"] and len(paths) > 1:
        only = set(paths[1].split(","))
        paths = paths[2:]
    if len(paths) < 2:
        print("usage: compare_netplay_logs.py [--fields F,F...] LOG LOG...", file=sys.stderr)
        return 2
    logs = [read_log(p) for p in paths]
    whole = check_whole(logs)
    # In game order from the first log's start, so that the difference named
    # is the earliest also in a game whose frame numbers come round.
    origin = logs[0].start
    numbers = sorted(set(n for log in logs for n in log.frames),
                     key=lambda n: (n - origin + FRAME_NUMBERS // 2) % FRAME_NUMBERS)
    compared = 0
    for n in numbers:
        having = [log for log in logs if n in log.frames]
        if len(having) < 2:
            continue
        compared += 1
        first = having[0]
        reference = first.frames[n]
        for log in having[1:]:
            other = log.frames[n]
            for field in sorted(set(reference) | set(other)):
                if only is not None and field not in only:
                    continue
                if reference.get(field) != other.get(field):
                    print("FAIL: frame %d differs in %s: %s has %s, %s has %s"
                          % (n, field, first.path, reference.get(field, "nothing"), log.path,
                             other.get(field, "nothing")))
                    return 1
    if not whole:
        return 1
    print("ok: %d logs agree on %d frames" % (len(paths), compared))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
