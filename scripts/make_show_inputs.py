#!/usr/bin/env python3
"""Writes the show file inputs: good shows in tests/inputs/show/ and
fuzz/corpus/show/, damaged ones in tests/inputs/show/malformed/, each named
for its fault, and the film strip cells' two pictures and a picture of
four colours for the cells' looks in tests/inputs/filmstrip/.

A show file is a checksum, then the records as a byte stack holds them (the
reader pops from the end): the slide records of slides n-1 .. 0, then n,
the stand-alone kind, the delay, click to advance and loop (big-endian),
the next page number (little-endian), three zero words and the 64-byte
trailer "version 0.24". A slide record is its 328-byte block (name area of
256 bytes, speed, duration, the orientation a b c d as big-endian floats,
48 zero bytes), the picture link's 608-byte record and a presence word, the
media copy's likewise, the 1064-byte sound record and its presence word;
presence words are little-endian 1 or 0 and a record is there only with 1.
The checksum: every little-endian word after the first XORed with itself
byte-swapped, all XORed together, byte-swapped, stored little-endian."""
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TRAILER = b"version 0.24".ljust(64, b"\0")


def swap(w):
    return struct.unpack("<I", struct.pack(">I", w))[0]


def checksum(content):
    s = 0
    for i in range(0, len(content) - len(content) % 4, 4):
        (w,) = struct.unpack_from("<I", content, i)
        s ^= w ^ swap(w)
    return swap(s)


def with_checksum(content):
    return struct.pack("<I", checksum(content)) + content


def link(path, type_code=b"BMP ", width=64, height=48, name=None, acquire=0, depth=24):
    if name is None:
        name = path.replace(b"\\", b"/").split(b"/")[-1]
    words = struct.pack(">IIIIIIi4s", 3, 1, 0, 0, 0, 0, acquire, type_code)
    after = struct.pack(">iiffiiiI", width, height, 72.0, 72.0, depth, 1, 0, 0)
    record = words + name[:31].ljust(32, b"\0") + after + path.ljust(512, b"\0")
    assert len(record) == 608
    return record


def spec(path=b""):
    return struct.pack(">iI", 0, 0) + path.ljust(512, b"\0")


def sound(flags=0x148, category=2, path=b"/shows/sounds/bell.wav", media=b""):
    record = struct.pack(">Iiiiii", flags, category, 0, 100, 200, 127) + spec(path) + spec(media)
    assert len(record) == 1064
    return record


def block(name=b"", speed=0.5, duration=5.0, matrix=(1.0, 0.0, 0.0, 1.0)):
    data = name.ljust(256, b"\0") + struct.pack(">6f", speed, duration, *matrix) + bytes(48)
    assert len(data) == 328
    return data


def word(v):
    return struct.pack("<I", v)


def slide(blk, picture=None, media=None, snd=None, presence=None):
    """A slide record in file order; presence overrides the three words."""
    p = presence or (1 if picture else 0, 1 if media else 0, 1 if snd else 0)
    return (blk + (picture or b"") + word(p[0]) + (media or b"") + word(p[1]) + (snd or b"") + word(p[2]))


def settings(n, kind=0, delay=2.0, click=1, loop=0, page=0):
    return (struct.pack(">iIfII", n, kind, delay, click, loop) + struct.pack("<I", page) + bytes(12) + TRAILER)


def show(slides_last_first, **kw):
    return with_checksum(b"".join(slides_last_first) + settings(len(slides_last_first), **kw))


def put(folder, name, data):
    path = os.path.join(ROOT, folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as f:
        f.write(data)


def png(width, height, rgba):
    raw = b"".join(b"\0" + bytes(rgba) * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def quadrants_bmp(width, height, colours):
    """A 24-bit bottom-up BMP in four quadrants: top left, top right, bottom
    left, bottom right."""
    rows = []
    for y in range(height - 1, -1, -1):
        row = b"".join(bytes(colours[(2 if y >= height // 2 else 0) + (1 if x >= width // 2 else 0)][::-1])
                       for x in range(width))
        rows.append(row + bytes((4 - len(row) % 4) % 4))
    pixels = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def main():
    empty = show([])
    # Slide 0: a picture turned a quarter, with a sound and a transition;
    # slide 1: a picture shown through its media copy, mirrored.
    first = slide(block(b"Dissolve", 0.75, 3.5, (0.0, 1.0, -1.0, 0.0)),
                  picture=link(b"/shows/pictures/beach.bmp"), snd=sound())
    second = slide(block(b"", 0.5, 5.0, (-1.0, 0.0, 0.0, 1.0)),
                   picture=link(b"/shows/pictures/harbour.jpg", b"JPEG", 640, 480),
                   media=link(b"/shows/tripMedia/1harbour.jpg", b"JPEG", 640, 480))
    two = show([second, first], kind=0, delay=4.0, click=0, loop=1, page=7)
    stand_alone = show([first], kind=1, delay=3.0)
    good = {"empty.shw": empty, "two_slides.shw": two, "stand_alone.sas": stand_alone}
    for folder in ("tests/inputs/show", "fuzz/corpus/show"):
        for name, data in good.items():
            put(folder, name, data)

    content = two[4:]
    bad = {
        "empty_file.shw": b"",
        "three_bytes.shw": b"\x01\x02\x03",
        "shorter_than_an_empty_show.shw": with_checksum(empty[8:]),
        "truncated_slide_records.shw": with_checksum(content[700:]),
        "wrong_checksum.shw": struct.pack("<I", checksum(content) ^ 1) + content,
        "wrong_version.shw": with_checksum(content[:-64] + b"version 0.23".ljust(64, b"\0")),
        "huge_count.shw": with_checksum(settings(100001)),
        "negative_count.shw": with_checksum(settings(-1)),
        "count_beyond_the_bytes.shw": with_checksum(settings(1)),
        "bad_presence_word.shw": show([second, slide(block(), picture=link(b"/a.bmp"), snd=sound(),
                                                     presence=(1, 0, 2))]),
        "presence_beyond_the_bytes.shw": show([slide(block(), presence=(1, 0, 0))]),
        "link_of_another_kind.shw": show([slide(block(), picture=link(b"/a.bmp", acquire=1))]),
        "duration_not_a_number.shw": show([slide(block(duration=float("nan")), picture=link(b"/a.bmp"))]),
        "delay_not_a_number.shw": show([], delay=float("inf")),
    }
    for name, data in bad.items():
        put("tests/inputs/show/malformed", name, data)

    put("tests/inputs/filmstrip", "cell_background.png", png(24, 20, (0x20, 0x40, 0x60, 0xFF)))
    put("tests/inputs/filmstrip", "cell_overlay.png", png(24, 20, (0xFF, 0xFF, 0xFF, 0x40)))
    # Magenta, blue, grey and orange: a look that recolours shows in them.
    put("tests/inputs/filmstrip", "four_colours.bmp",
        quadrants_bmp(40, 30, [(180, 60, 200), (40, 80, 220), (128, 128, 128), (230, 140, 30)]))


if __name__ == "__main__":
    main()
