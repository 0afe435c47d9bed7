#!/usr/bin/env python3
"""Compares a game folder with a copy taken before an install: which
archives changed, how many of their entries now point at appended data,
and which backup files appeared."""
import os
import struct
import sys


def table(path):
    with open(path, "rb") as f:
        head = f.read(20)
        if len(head) < 20:
            return None
        (count,) = struct.unpack_from("<I", head, 12)
        records = f.read(288 * count)
    header_size = 20 + 288 * count
    offsets = [struct.unpack_from("<I", records, 288 * i + 284)[0] for i in range(count)]
    return header_size, offsets


def files(root):
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            found[os.path.relpath(path, root)] = os.path.getsize(path)
    return found


def main(before_root, after_root):
    before, after = files(before_root), files(after_root)
    print("Archives:")
    for rel in sorted(after):
        if not rel.endswith(".pac"):
            continue
        old, new = before.get(rel), after[rel]
        if old == new and open(os.path.join(before_root, rel), "rb").read() == open(
            os.path.join(after_root, rel), "rb"
        ).read():
            print(f"  {rel}: unchanged ({new} bytes)")
            continue
        header_size, offsets = table(os.path.join(after_root, rel))
        moved = sum(1 for o in offsets if header_size + o >= old)
        print(f"  {rel}: {old} -> {new} bytes (+{new - old}), "
              f"{moved} of {len(offsets)} entries now point at appended data")
    print("Backup files:")
    new_backups = sorted(rel for rel in after if rel.endswith(".jbak") and rel not in before)
    for rel in new_backups:
        print(f"  {rel}: {after[rel]} bytes")
    if not new_backups:
        print("  none")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: pack_report.py BEFORE_FOLDER AFTER_FOLDER")
    main(sys.argv[1], sys.argv[2])
