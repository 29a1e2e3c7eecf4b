#!/usr/bin/env python3
"""Writes the Show Page test inputs and fuzz seeds, laid out by hand from the
formats: a composite file (header, directory, one block per entry) whose
entries 0 to 63 are fixed, entry 0 the 80-byte page header and entry 1 the
element index stream; element entries; and each text's linked entries (index
entry, header entry, glyph entry, two packed-image entries). Every number is
big-endian. The damaged pages carry one fault each, named by their file."""
import io
import os
import struct
import sys

from PIL import Image

BANNER = b"Ulvra Composite File, version 2.0"
FORMAT = b"Generic Composite File"
FIXED = 64
KIND_PICTURE = 1
KIND_DATA = 5


# ---- the composite file --------------------------------------------------------

def composite(entries, capacity=None):
    """entries: {entry number: bytes}; every other slot up to the capacity is
    free. Each entry is one block: a 12-byte tag, then its bytes."""
    count = max(entries) + 1 if entries else 1
    capacity = max(capacity or 0, count)
    header = BANNER.ljust(512, b"\0") + FORMAT.ljust(32, b"\0") + bytes(8) + bytes(32)
    body = bytearray()
    at = 656
    table_size = capacity * 12
    table_block = at
    at += 12 + table_size
    slots = []
    blocks = bytearray()
    for n in range(capacity):
        if n not in entries:
            slots.append(struct.pack(">B3xII", 0, 0, 0))
            continue
        data = entries[n]
        if not data:
            slots.append(struct.pack(">B3xII", 1, 0, 0))
            continue
        slots.append(struct.pack(">B3xII", 1, len(data), at))
        blocks += struct.pack(">III", 12 + len(data), len(data), 0) + data
        at += 12 + len(data)
    body += struct.pack(">III", 12 + table_size, table_size, 0) + b"".join(slots) + blocks
    in_use = sum(1 for n in range(capacity) if n in entries)
    directory = (struct.pack(">B3xII", 1, table_size, table_block) + struct.pack(">B3xII", 1, 0, 0) +
                 struct.pack(">III", capacity, in_use, 4) + bytes(36))
    return header + directory + bytes(body)


def data_entry(payload, kind=KIND_DATA, link=0):
    return struct.pack(">II8x", link, kind) + payload


# ---- records -------------------------------------------------------------------

def block_frame(data):
    pad = ((len(data) + 3) & 0xFFFFFC) - len(data)
    return data + bytes(max(pad, 0)) + struct.pack(">I", len(data))


def style_record(face=b"Liberation Sans", bold=0, italic=0, underline=0, size=24, colour=0xFF204060,
                 align=0, shadow=(3, 3), blur=2, opacity=0.5):
    return (face.ljust(256, b"\0") + bytes([bold, 0, italic, underline]) +
            struct.pack(">iIii", size, colour, 300, align) + struct.pack(">fff", 1.0, 1.0, 1.0) +
            struct.pack(">iii", shadow[0], shadow[1], blur) + struct.pack(">f", opacity) + bytes(64))


def arle(pixels):
    """Pixels 0xAARRGGBB, coded as runs only: green and blue less red, then
    the alpha, red, green and blue planes."""
    out = bytearray()
    planes = [[], [], [], []]
    for v in pixels:
        a, r, g, b = v >> 24, (v >> 16) & 255, (v >> 8) & 255, v & 255
        planes[0].append(a)
        planes[1].append(r)
        planes[2].append((g - r) & 255)
        planes[3].append((b - r) & 255)
    for plane in planes:
        i = 0
        while i < len(plane):
            n = 1
            while i + n < len(plane) and n < 127 and plane[i + n] == plane[i]:
                n += 1
            out += bytes([n, plane[i]])
            i += n
    return bytes(out)


def glyph_pixels(width, height, colour, seed):
    """A small glyph: a stroke whose coverage shows in the alpha."""
    rgb = colour & 0xFFFFFF
    pixels = []
    for y in range(height):
        for x in range(width):
            on = (x + seed) % 3 == 0 or y == height // 2
            pixels.append(((0xFF if on else 0x20 * ((x + y) % 2)) << 24) | rgb)
    return pixels


def packed(images):
    """images: [(width, height, pixels)] -> the packed-image block."""
    streams = [arle(p) for _, _, p in images]
    table = b"".join(struct.pack(">III", w, h, len(s)) for (w, h, _), s in zip(images, streams))
    return struct.pack(">I", len(images)) + table + bytes(4) + b"".join(streams)


def glyph_record(code, x, y, origin=(0, 0), no_shadow=0):
    return struct.pack(">Iffii", code, x, y, origin[0], origin[1]) + struct.pack(">I", no_shadow) + bytes(12)


def element_entry(text_index, rect=(100, 80, 160, 400)):
    name = b"No Animation".ljust(64, b"\0")
    exit_block = name + struct.pack(">IIff", 0, 0, 1.0, 0.0) + bytes(64)
    element = name + struct.pack(">iiii", *rect) + struct.pack(">IIff", 0, 1, 1.0, 0.0) + struct.pack(">I", 1) + \
        bytes(60)
    return bytes(64) + exit_block + element + struct.pack(">I", text_index)


def jpeg(width=16, height=12):
    image = Image.new("RGB", (width, height))
    image.putdata([((x * 16) & 255, (y * 20) & 255, 128) for y in range(height) for x in range(width)])
    out = io.BytesIO()
    image.save(out, "JPEG", quality=90)
    return out.getvalue()


class Page:
    """A page being laid out: data entries take the lowest free entry from
    64 on, as the archive gives them out."""

    def __init__(self, colour=0xFF000000):
        self.entries = {n: b"" for n in range(FIXED)}
        self.colour = colour
        self.picture = 0
        self.elements = []

    def add(self, payload):
        n = FIXED
        while n in self.entries:
            n += 1
        self.entries[n] = payload
        return n - (FIXED - 1)

    def add_text(self, text=b"Hi", glyphs=None, shadows=True, count=None, style=None, header=None,
                 glyph_images=None, shadow_images=None, records=None):
        style = style if style is not None else style_record()
        colour = 0xFF204060
        if glyphs is None:
            glyphs = [(c, 9 * i, 0.0) for i, c in enumerate(text) if c not in (13, 10)]
        n = len(glyphs)
        images = [(6, 8, glyph_pixels(6, 8, colour, i)) for i in range(n)]
        shade = [(9, 11, glyph_pixels(9, 11, 0xFF000000, i + 1)) for i in range(n)]
        if not shadows:
            shade = images
        head = header if header is not None else struct.pack(">iiii", 9 * n, 0, 8, 1) + bytes(64)
        header_index = self.add(data_entry(head + block_frame(text + b"\0") + style))
        glyph_index = self.add(data_entry(packed(glyph_images if glyph_images is not None else images[::-1])))
        shadow_index = self.add(data_entry(packed(shadow_images if shadow_images is not None else shade[::-1])))
        if records is None:
            records = b"".join(glyph_record(c, x, y, (0, 0) if not shadows else (-1, -1), 0 if shadows else 1)
                               for c, x, y in glyphs[::-1])
        stack = records + struct.pack(">III", n if count is None else count, glyph_index, shadow_index)
        glyph_entry = self.add(data_entry(stack))
        return self.add(data_entry(struct.pack(">II", header_index, glyph_entry)))

    def add_element(self, text_index):
        self.elements.append(self.add(data_entry(element_entry(text_index))))

    def add_picture(self, payload=None, link=0):
        self.picture = self.add(data_entry(payload if payload is not None else jpeg(), KIND_PICTURE, link))

    def bytes(self):
        entries = dict(self.entries)
        entries[0] = struct.pack(">IIIi", 640, 480, self.colour, self.picture) + bytes(64)
        entries[1] = b"".join(struct.pack(">I", i) for i in self.elements) + struct.pack(">I", len(self.elements))
        return composite(entries)


def page(**text):
    p = Page()
    p.add_element(p.add_text(**text))
    return p


def main(root):
    good = os.path.join(root, "tests", "inputs", "showpage")
    bad = os.path.join(good, "malformed")
    corpus = os.path.join(root, "fuzz", "corpus", "showpage")
    for d in (good, bad, corpus):
        os.makedirs(d, exist_ok=True)

    two_texts = Page(0xFF102030)
    two_texts.add_element(two_texts.add_text(b"Hi"))
    two_texts.add_element(two_texts.add_text(b"a\r\nb", glyphs=[(ord("a"), 0.0, 0.0), (ord("b"), 0.0, 20.0)]))
    pictured = page(text=b"Sky")
    pictured.add_picture()
    plain = page(text=b"no shadow", shadows=False)
    unterminated = Page()
    # The text's frame holds no terminator: the reader ends the text itself.
    head = struct.pack(">iiii", 9, 0, 8, 1) + bytes(64)
    text_index = unterminated.add_text(b"Q")
    header_entry = struct.unpack(">II", unterminated.entries[text_index + 63][16:24])[0]
    unterminated.entries[header_entry + 63] = data_entry(head + block_frame(b"Q") + style_record())
    unterminated.add_element(text_index)
    files = {
        "two_texts.shp": two_texts.bytes(),
        "picture_and_text.shp": pictured.bytes(),
        "glyphs_without_shadows.shp": plain.bytes(),
        "text_without_terminator.shp": unterminated.bytes(),
    }
    for name, data in files.items():
        for folder in (good, corpus):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)

    damaged = {}
    damaged["glyph_count_above_images.shp"] = page(count=3).bytes()
    damaged["glyph_count_below_images.shp"] = page(count=1).bytes()
    damaged["glyph_count_huge.shp"] = page(count=0x7FFFFFFF).bytes()
    images = [(6, 8, glyph_pixels(6, 8, 0xFF204060, 0))] * 2
    table_past = bytearray(packed(images))
    table_past[0:4] = struct.pack(">I", 1000)
    damaged["packed_table_past_block.shp"] = _raw_glyphs(bytes(table_past))
    stream_past = bytearray(packed(images))
    stream_past[4 + 8:4 + 12] = struct.pack(">I", 100000)
    damaged["packed_stream_past_block.shp"] = _raw_glyphs(bytes(stream_past))
    zero_width = bytearray(packed(images))
    zero_width[4:8] = struct.pack(">I", 0)
    damaged["packed_width_zero.shp"] = _raw_glyphs(bytes(zero_width))
    wide = bytearray(packed(images))
    wide[4:8] = struct.pack(">I", 100000)
    damaged["packed_side_too_large.shp"] = _raw_glyphs(bytes(wide))
    bomb = bytearray(packed(images))
    bomb[4:12] = struct.pack(">II", 4000, 4000)
    damaged["packed_pixels_beyond_stream.shp"] = _raw_glyphs(bytes(bomb))
    cut = bytearray(packed(images))
    # The first stream claims a few bytes less: its last plane ends early.
    first = struct.unpack(">I", cut[12:16])[0]
    cut[12:16] = struct.pack(">I", first - 3)
    damaged["packed_stream_cut_short.shp"] = _raw_glyphs(bytes(cut))
    damaged["packed_block_empty.shp"] = _raw_glyphs(b"")

    linked = page()
    linked.add_picture(link=1)
    damaged["picture_link_to_fixed_entry.shp"] = linked.bytes()
    self_linked = page()
    self_linked.add_picture()
    entry = self_linked.picture + 63
    self_linked.entries[entry] = struct.pack(">I", entry) + self_linked.entries[entry][4:]
    damaged["picture_link_to_itself.shp"] = self_linked.bytes()
    broken_jpeg = page()
    broken_jpeg.add_picture(b"\xff\xd8\xff\xe0 not a picture")
    damaged["picture_jpeg_damaged.shp"] = broken_jpeg.bytes()

    short_index = Page()
    short_index.add_element(short_index.add(data_entry(b"\0\0\0\1")))
    damaged["text_index_entry_short.shp"] = short_index.bytes()
    missing_header = Page()
    # The element names an index entry whose header entry is not there.
    missing_header.add_element(missing_header.add(data_entry(struct.pack(">II", 500, 501))))
    damaged["text_header_entry_missing.shp"] = missing_header.bytes()
    wrong_kind = page()
    index_entry = wrong_kind.entries[wrong_kind.elements[0] + 63]
    text_entry = struct.unpack(">I", index_entry[-4:])[0]
    header_at = struct.unpack(">I", wrong_kind.entries[text_entry + 63][16:20])[0] + 63
    wrong_kind.entries[header_at] = struct.pack(">II", 0, 3) + wrong_kind.entries[header_at][8:]
    damaged["text_header_wrong_kind.shp"] = wrong_kind.bytes()
    tiny = Page()
    tiny.add_element(tiny.add(b"\0\0\0\0\0\0\0\5ab"))
    damaged["data_entry_shorter_than_header.shp"] = tiny.bytes()
    damaged["style_flag_above_one.shp"] = page(style=style_record(bold=2)).bytes()
    frame = page()
    header_at = _header_entry(frame)
    payload = bytearray(frame.entries[header_at])
    # The text's frame length, just below the style record, runs past the stack.
    at = len(payload) - 368 - 4
    payload[at:at + 4] = struct.pack(">I", 0x00FFFFF0)
    frame.entries[header_at] = bytes(payload)
    damaged["text_frame_past_stack.shp"] = frame.bytes()
    damaged["glyph_records_missing.shp"] = page(records=b"").bytes()
    damaged["glyph_entry_truncated.shp"] = _glyph_stack(b"\0\0")
    empty_header = page()
    empty_header.entries[0] = b""
    damaged["page_header_entry_empty.shp"] = _without_header(empty_header)
    damaged["not_composite.shp"] = b"This is no composite file at all." * 30
    composite_cut = two_texts.bytes()
    damaged["composite_truncated.shp"] = composite_cut[:len(composite_cut) // 2]
    for name, data in damaged.items():
        with open(os.path.join(bad, name), "wb") as f:
            f.write(data)


def _header_entry(p):
    index_entry = p.entries[p.elements[0] + 63]
    text_entry = struct.unpack(">I", index_entry[-4:])[0]
    return struct.unpack(">I", p.entries[text_entry + 63][16:20])[0] + 63


def _raw_glyphs(block):
    """A page whose one text has two glyphs and that glyph-image block."""
    p = Page()
    images = [(6, 8, glyph_pixels(6, 8, 0xFF204060, 0))] * 2
    p.add_element(p.add_text(b"ab", glyph_images=images, shadow_images=images))
    # Swap in the damaged block for the glyph images (the first packed entry).
    text_entry = struct.unpack(">I", p.entries[p.elements[0] + 63][-4:])[0]
    glyph_entry = struct.unpack(">I", p.entries[text_entry + 63][20:24])[0] + 63
    stack = p.entries[glyph_entry][16:]
    glyph_images = struct.unpack(">I", stack[-8:-4])[0] + 63
    p.entries[glyph_images] = data_entry(block)
    return p.bytes()


def _glyph_stack(stack):
    p = page()
    text_entry = struct.unpack(">I", p.entries[p.elements[0] + 63][-4:])[0]
    glyph_entry = struct.unpack(">I", p.entries[text_entry + 63][20:24])[0] + 63
    p.entries[glyph_entry] = data_entry(stack)
    return p.bytes()


def _without_header(p):
    """The page with its header entry left empty."""
    entries = dict(p.entries)
    entries[1] = b"".join(struct.pack(">I", i) for i in p.elements) + struct.pack(">I", len(p.elements))
    entries[0] = b""
    return composite(entries)


if __name__ == "__main__":
    main(os.path.dirname(os.path.dirname(os.path.abspath(__file__))) if len(sys.argv) < 2 else sys.argv[1])
