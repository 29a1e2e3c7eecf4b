#!/usr/bin/env python3
"""Writes the edit room's saved state records: good ones in
fuzz/corpus/editroomstate/ and damaged ones in
tests/inputs/editroomstate/malformed/, each named for its fault. A record is
a byte stack in push order: the five transition favourites twice (each a
64-byte NUL-padded name and a big-endian IEEE speed: 340 bytes a block),
the five sound favourites (1064-byte sound records, see
make_soundrecord_inputs.py), then the 64-byte version text "version 0.01";
the reader pops the version first."""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_soundrecord_inputs import record, spec  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def transitions(favourites):
    data = b""
    for name, speed in favourites:
        data += name.ljust(64, b"\0") + struct.pack(">f", speed)
    assert len(data) == 340
    return data


def version(text=b"version 0.01"):
    return text.ljust(64, b"\0")[:64]


DEFAULT_TRANSITIONS = [(b"Dissolve", 0.5)] * 5
DEFAULT_SOUNDS = [record()] * 5


def state(trans=DEFAULT_TRANSITIONS, sounds=DEFAULT_SOUNDS, text=b"version 0.01"):
    block = transitions(trans)
    return block + block + b"".join(sounds) + version(text)


def put(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    corpus = os.path.join(ROOT, "fuzz", "corpus", "editroomstate")
    malformed = os.path.join(ROOT, "tests", "inputs", "editroomstate", "malformed")
    put(corpus, "defaults.bin", state())
    kinds = [(b"Cut", 0.0), (b"Dissolve", 1.0), (b"Fade Through Black", 0.25), (b"Ripple", 0.75), (b"Bubbles", 0.5)]
    sounds = [record(flags=0x148, category=0, file=spec(b"/usr/share/sounds/bell.wav")),
              record(flags=0x144, category=7, track=3),
              record(),
              record(flags=0x159, category=8, cd=40, wave=200, master=90, file=spec(b"Show Media/01 tone.wav")),
              record(flags=0x150, category=5)]
    put(corpus, "five_kinds.bin", state(kinds, sounds))
    whole = state()
    put(malformed, "empty.bin", b"")
    put(malformed, "version_cut_short.bin", version()[:40])
    put(malformed, "version_only.bin", version())
    put(malformed, "sound_block_one_byte_short.bin", whole[1:])
    put(malformed, "one_byte_too_many.bin", b"\0" + whole)
    put(malformed, "one_transition_block.bin", whole[340:])
    put(malformed, "other_version.bin", state(text=b"version 0.02"))
    put(malformed, "version_without_nul.bin", whole[:-64] + b"version 0.01".ljust(64, b"x"))


if __name__ == "__main__":
    main()
