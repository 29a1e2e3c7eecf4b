#!/usr/bin/env python3
"""Writes the page reader's inputs: Show Page files as the program's reader
of text pages takes them (fuzz/corpus/pagereader, tests/inputs/pagereader)
and damaged ones, each named for its fault (tests/inputs/pagereader/malformed).
The pages are built with the Show Page builder of make_showpage_inputs.py."""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_showpage_inputs as shp  # noqa: E402


def with_stream(p, stream):
    entries = dict(p.entries)
    entries[0] = struct.pack(">IIIi", 640, 480, p.colour, p.picture) + bytes(64)
    entries[1] = stream
    return shp.composite(entries)


def main(root):
    good = os.path.join(root, "tests", "inputs", "pagereader")
    bad = os.path.join(good, "malformed")
    corpus = os.path.join(root, "fuzz", "corpus", "pagereader")
    for d in (good, bad, corpus):
        os.makedirs(d, exist_ok=True)

    two = shp.Page(0xFF203040)
    two.add_element(two.add_text(b"Hi"))
    two.add_element(two.add_text(b"OK"))
    pictured = shp.Page(0xFF000000)
    pictured.add_picture(shp.jpeg(640, 480))
    pictured.add_element(pictured.add_text(b"Yo"))
    small = shp.page()
    small_bytes = bytearray(small.bytes())
    for name, data in {"two_texts.shp": two.bytes(), "picture_and_text.shp": pictured.bytes()}.items():
        for d in (good, corpus):
            with open(os.path.join(d, name), "wb") as f:
                f.write(data)
    # A header that claims another size: the reader gives 640 x 480 all the same.
    entries = dict(small.entries)
    entries[0] = struct.pack(">IIIi", 320, 240, small.colour, 0) + bytes(64)
    entries[1] = b"".join(struct.pack(">I", i) for i in small.elements) + struct.pack(">I", len(small.elements))
    with open(os.path.join(good, "stored_320_by_240.shp"), "wb") as f:
        f.write(shp.composite(entries))
    del small_bytes

    damaged = {}
    many = shp.page()
    damaged["element_count_1001.shp"] = with_stream(many, struct.pack(">I", many.elements[0]) * 1001 +
                                                    struct.pack(">I", 1001))
    damaged["element_count_huge.shp"] = with_stream(many, struct.pack(">I", 0xFFFFFFFF))
    damaged["index_stream_shorter_than_count.shp"] = with_stream(many, struct.pack(">II", many.elements[0], 5))
    damaged["index_stream_empty.shp"] = with_stream(many, b"")
    short = shp.page()
    entries = dict(short.entries)
    entries[0] = struct.pack(">II", 640, 480)
    entries[1] = b"".join(struct.pack(">I", i) for i in short.elements) + struct.pack(">I", len(short.elements))
    damaged["page_header_short.shp"] = shp.composite(entries)
    broken = shp.Page()
    broken.add_element(broken.add_text(b"Hi"))
    broken.elements.append(broken.add(shp.data_entry(b"\0" * 10)))
    damaged["element_entry_short.shp"] = broken.bytes()
    for name, data in damaged.items():
        with open(os.path.join(bad, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(os.path.dirname(os.path.dirname(os.path.abspath(__file__))) if len(sys.argv) < 2 else sys.argv[1])
