#!/usr/bin/env python3
"""Compares the per-frame logs of the peers of one netplay game.

  compare_netplay_logs.py [--fields F,F...] LOG...

Every "frame N field value ..." line of a frame must be the same in every
log that has that frame (a late joiner starts later, a Back Buffer peer
logs confirmed frames only); the first difference fails, naming the frame,
the field and the logs. A log must end with an "end: REASON" line: one cut
short without a reason fails. --fields compares only the named fields.
Prints a summary and exits 0 when all agree.
"""
import sys


def read_log(path):
    frames = {}
    order = []
    ended = None
    with open(path, encoding="utf-8", errors="replace") as f:
        for raw in f:
            line = raw.rstrip("\r\n")
            if line.startswith("end: "):
                ended = line[5:]
            elif line.startswith("frame "):
                words = line.split(" ")
                try:
                    number = int(words[1])
                except (IndexError, ValueError):
                    raise SystemExit("%s: a frame line without a number: %s" % (path, line))
                fields = {}
                rest = words[2:]
                # "chat=[...]" entries may hold blanks: they run to the end.
                text = " ".join(rest)
                head, sep, chat = text.partition(" chat=[")
                if text.startswith("chat=["):
                    head, chat, sep = "", text[len("chat=["):], True
                parts = head.split(" ") if head else []
                for i in range(0, len(parts) - 1, 2):
                    fields[parts[i]] = parts[i + 1]
                if sep:
                    fields["chat"] = "[" + chat
                if number in frames:
                    raise SystemExit("%s: frame %d logged twice" % (path, number))
                frames[number] = fields
                order.append(number)
    return frames, order, ended


def main(paths):
    only = None
    if paths[:1] == ["--fields"] and len(paths) > 1:
        only = set(paths[1].split(","))
        paths = paths[2:]
    if len(paths) < 2:
        print("usage: compare_netplay_logs.py LOG LOG...", file=sys.stderr)
        return 2
    logs = {}
    failed = False
    for p in paths:
        frames, order, ended = read_log(p)
        logs[p] = frames
        if ended is None:
            print("FAIL: %s is cut short without a logged reason (last frame %s)"
                  % (p, order[-1] if order else "none"))
            failed = True
    numbers = sorted(set(n for frames in logs.values() for n in frames))
    for n in numbers:
        having = [p for p in paths if n in logs[p]]
        if len(having) < 2:
            continue
        first = having[0]
        reference = logs[first][n]
        for p in having[1:]:
            other = logs[p][n]
            for field in sorted(set(reference) | set(other)):
                if only is not None and field not in only:
                    continue
                if reference.get(field) != other.get(field):
                    print("FAIL: frame %d differs in %s: %s has %s, %s has %s"
                          % (n, field, first, reference.get(field, "nothing"), p,
                             other.get(field, "nothing")))
                    return 1
    if failed:
        return 1
    compared = sum(1 for n in numbers if sum(1 for p in paths if n in logs[p]) >= 2)
    print("ok: %d logs agree on %d frames" % (len(paths), compared))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
