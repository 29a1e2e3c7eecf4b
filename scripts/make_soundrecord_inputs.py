#!/usr/bin/env python3
"""Writes the slide sound record inputs: good records in
fuzz/corpus/soundrecord/ and tests/inputs/soundrecord/, and damaged ones in
tests/inputs/soundrecord/malformed/, each named for its fault. A record is
1064 bytes, big-endian: flags, category, CD track, CD level, wave level,
master level (32 bits each), then two file specs of a 32-bit volume, a 32-bit
directory and a 512-byte path (NUL-terminated, zero-filled): the sound file
and its copy in the show's media folder. A file holds records as a show's
byte stack does: the last record is read first."""
import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def spec(path=b"", volume=0, directory=0, raw=None):
    field = raw if raw is not None else path.ljust(512, b"\0")
    assert len(field) == 512
    return struct.pack(">iI", volume, directory) + field


def record(flags=0x100, category=5, track=0, cd=127, wave=127, master=127, file=None, media=None):
    data = struct.pack(">Iiiiii", flags, category, track, cd, wave, master)
    data += file if file is not None else spec()
    data += media if media is not None else spec()
    assert len(data) == 1064
    return data


def put(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    wave = record(flags=0x168, category=8, wave=200, cd=64, master=255,
                  file=spec(b"C:\\Sounds\\bell.wav", volume=-1),
                  media=spec(b"C:\\Shows\\tripMedia\\1bell.wav", directory=7))
    cd = record(flags=0x146, category=7, track=12)
    old = record(flags=0x48, category=5, file=spec(b"C:\\Sounds\\Media\\wind.wav"))
    good = {
        "wave_in_media_folder.rec": wave,
        "cd_track.rec": cd,
        "old_numbering.rec": old,
        "no_sound.rec": record(),
        "three_records.rec": wave + cd + old,
    }
    for folder in ("fuzz/corpus/soundrecord", "tests/inputs/soundrecord"):
        for name, data in good.items():
            put(os.path.join(ROOT, folder), name, data)
    bad = {
        "short_record.rec": wave[:1063],
        "unterminated_path.rec": record(flags=0x148, category=2, file=spec(raw=b"a" * 512)),
        "path_beyond_a_file_spec.rec": record(flags=0x148, category=2, file=spec(b"/" + b"b" * 400)),
        "category_out_of_range.rec": record(flags=0x148, category=0x7FFFFFFF),
        "negative_category.rec": record(flags=0x148, category=-3),
        "media_flag_wrong_category.rec": record(flags=0x168, category=3),
        "all_ones.rec": b"\xff" * 1064,
    }
    for name, data in bad.items():
        put(os.path.join(ROOT, "tests/inputs/soundrecord/malformed"), name, data)


if __name__ == "__main__":
    main()
