#!/usr/bin/env python3
"""Writes the in room's saved states: good ones for the fuzzer's corpus
(fuzz/corpus/inroomstate/) and damaged ones (tests/inputs/inroomstate/
malformed/), each named for its fault. A state is the quick show-setup
panel's 288-byte record (big-endian: five dot pictures, five records of ten
choices, the current dot, 64 zero bytes) followed by the 64-byte version
text, as the byte stack holds them."""
import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "fuzz", "corpus", "inroomstate")
BAD = os.path.join(ROOT, "tests", "inputs", "inroomstate", "malformed")


def record(dots=(0, 0, 0, 0, 0), memory=None, current=-1):
    memory = memory or [[-1] * 10 for _ in range(5)]
    data = struct.pack(">5i", *dots)
    for row in memory:
        data += struct.pack(">10i", *row)
    data += struct.pack(">i", current) + bytes(64)
    assert len(data) == 288
    return data


def version(text=b"version 0.20"):
    return text + bytes(64 - len(text))


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    write(CORPUS, "never_used.bin", record() + version())
    stored = [[-1] * 10 for _ in range(5)]
    stored[0][:6] = [0, 2, 3, 4, 0, 1]
    stored[3][:6] = [1, 1, 1, 2, 4, 3]
    write(CORPUS, "two_sets_second_current.bin", record((1, 0, 0, 2, 0), stored, 3) + version())
    write(CORPUS, "first_dot_current.bin", record((2, 0, 0, 0, 0), stored, 0) + version())
    write(BAD, "empty.bin", b"")
    write(BAD, "version_cut_short.bin", version()[:40])
    write(BAD, "record_cut_short.bin", record()[100:] + version())
    write(BAD, "current_dot_seven.bin", record((0, 0, 0, 0, 2), stored, 7) + version())
    write(BAD, "current_dot_below_none.bin", record(current=-2) + version())
    write(BAD, "choices_out_of_range.bin", record((2, 0, 0, 0, 0), [[99, -7, 1 << 30, 5, 6, 7, 8, 9, 10, 11]] * 5, 0) + version())
    write(BAD, "dot_picture_out_of_range.bin", record((5, -1, 0x7FFFFFFF, 0, 0)) + version())
    write(BAD, "other_version.bin", record() + version(b"version 0.19"))
    write(BAD, "version_without_nul.bin", record() + b"v" * 64)


if __name__ == "__main__":
    main()
