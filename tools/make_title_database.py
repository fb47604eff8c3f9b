#!/usr/bin/env python3
"""Writes the ROM title database from the project's own test games.

Usage: make_title_database.py OUT.bin OUT.inc [GAME.nes=TITLE ...]

Each game is keyed by the SHA-256 of its PRG and CHR data (the bytes after
the header and any trainer). Layout, little-endian: u32 count; count records
{32-byte digest, u32 title offset from the start}, sorted by digest; then the
NUL-terminated titles in record order. OUT.inc holds the same bytes as C++
initialiser text for the builds that keep the database in the program's data.
"""
import hashlib
import struct
import sys


def prg_chr(image):
    if len(image) < 16 or image[:4] != b"NES\x1a" or image[4] == 0:
        raise SystemExit("not an iNES image")
    offset = 16 + (512 if image[6] & 4 else 0)
    size = (2 * image[4] + image[5]) * 8192
    if len(image) < offset + size:
        raise SystemExit("truncated image")
    return image[offset:offset + size]


def main(argv):
    if len(argv) < 3:
        raise SystemExit(__doc__)
    records = {}
    for arg in argv[3:]:
        path, _, title = arg.partition("=")
        if not 9 <= len(title) <= 88 or not title.isascii():
            raise SystemExit("title of 9 to 88 ASCII characters needed: " + title)
        with open(path, "rb") as f:
            key = hashlib.sha256(prg_chr(f.read())).digest()
        if key in records:
            raise SystemExit("two games with the same data: " + path)
        records[key] = title.encode("ascii")
    keys = sorted(records)
    offset = 4 + 36 * len(keys)
    head = [struct.pack("<I", len(keys))]
    titles = []
    for key in keys:
        head.append(key + struct.pack("<I", offset))
        titles.append(records[key] + b"\0")
        offset += len(titles[-1])
    data = b"".join(head + titles)
    with open(argv[1], "wb") as f:
        f.write(data)
    with open(argv[2], "w") as f:
        for i in range(0, len(data), 16):
            f.write(", ".join("0x%02X" % b for b in data[i:i + 16]) + ",\n")


if __name__ == "__main__":
    main(sys.argv)
