#!/usr/bin/env python3
"""Writes the movie and wave inputs of the fuzz harnesses and the tests:
small uncompressed AVI files (24-bit DIB frames, with or without a PCM sound
stream) and wave files in fuzz/corpus/{avi,wave}/, and one damaged file per
fault in tests/inputs/{avi,wave}/malformed/."""
import math
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


def chunk(tag, data):
    pad = b"\0" if len(data) % 2 else b""
    return tag + struct.pack("<I", len(data)) + data + pad


def lst(kind, data):
    return chunk(b"LIST", kind + data)


def frame_rows(w, h, k):
    row = ((w * 24 + 31) // 32) * 4
    out = bytearray()
    for y in range(h):
        r = bytearray()
        for x in range(w):
            r += bytes(((x * 30 + k * 40) & 255, (y * 30) & 255, (k * 70) & 255))
        out += r + b"\0" * (row - len(r))
    return bytes(out)


def avi(w=8, h=6, frames=3, fps=10, sound=False, stream_w=None, stream_h=None, bits=24, length=None,
        index=True, bad_offset=False):
    sw = w if stream_w is None else stream_w
    sh = h if stream_h is None else stream_h
    row = ((w * 24 + 31) // 32) * 4
    streams = 2 if sound else 1
    avih = struct.pack("<10I4I", 1000000 // fps, 0, 0, 0x10 if index else 0, frames, 0, streams, row * h, sw, sh,
                       0, 0, 0, 0)
    strh = struct.pack("<4s4sIHHIIIIIIIIhhhh", b"vids", b"DIB ", 0, 0, 0, 0, 1, fps, 0,
                       frames if length is None else length, row * h, 0xFFFFFFFF, 0, 0, 0, min(sw, 32767), min(sh, 32767))
    strf = struct.pack("<IiiHHIIiiII", 40, sw, sh, 1, bits, 0, row * h, 2835, 2835, 0, 0)
    strls = lst(b"strl", chunk(b"strh", strh) + chunk(b"strf", strf))
    rate, per_frame = 11025, 11025 // fps
    if sound:
        ash = struct.pack("<4s4sIHHIIIIIIIIhhhh", b"auds", b"\0\0\0\0", 0, 0, 0, 0, 1, rate, 0, per_frame * frames,
                          per_frame * 2, 0xFFFFFFFF, 2, 0, 0, 0, 0)
        asf = struct.pack("<HHIIHHH", 1, 1, rate, rate * 2, 2, 16, 0)
        strls += lst(b"strl", chunk(b"strh", ash) + chunk(b"strf", asf))
    hdrl = lst(b"hdrl", chunk(b"avih", avih) + strls)
    movi = b""
    idx = b""
    for k in range(frames):
        data = frame_rows(w, h, k)
        off = 4 + len(movi)
        movi += chunk(b"00db", data)
        idx += struct.pack("<4sIII", b"00db", 0x10, off + (100000 if bad_offset else 0), len(data))
        if sound:
            pcm = b"".join(struct.pack("<h", int(8000 * math.sin(i / 5.0))) for i in range(per_frame))
            off = 4 + len(movi)
            movi += chunk(b"01wb", pcm)
            idx += struct.pack("<4sIII", b"01wb", 0x10, off, len(pcm))
    body = b"AVI " + hdrl + lst(b"movi", movi) + (chunk(b"idx1", idx) if index else b"")
    return b"RIFF" + struct.pack("<I", len(body)) + body


def wave(rate=11025, channels=1, bits=16, seconds=0.05, fmt_tag=1, data_size=None, fmt_size=16):
    n = int(rate * seconds)
    width = bits // 8
    samples = bytearray()
    for i in range(n):
        v = math.sin(i / 4.0)
        for _ in range(channels):
            if bits == 8:
                samples += struct.pack("<B", int(128 + 100 * v))
            else:
                samples += struct.pack("<h", int(9000 * v))
    fmt = struct.pack("<HHIIHH", fmt_tag, channels, rate, rate * channels * width, channels * width, bits)
    fmt = fmt[:fmt_size] if fmt_size < 16 else fmt + b"\0" * (fmt_size - 16)
    data = chunk(b"data", bytes(samples))
    if data_size is not None:
        data = b"data" + struct.pack("<I", data_size) + bytes(samples)
    body = b"WAVE" + chunk(b"fmt ", fmt) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def write(path, data):
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as f:
        f.write(data)


write("fuzz/corpus/avi/three_frames.avi", avi())
write("fuzz/corpus/avi/with_sound.avi", avi(sound=True))
write("fuzz/corpus/avi/odd_width.avi", avi(w=5, h=3, frames=2))
write("fuzz/corpus/avi/no_index.avi", avi(index=False))
good = avi()
write("tests/inputs/avi/malformed/truncated_in_frames.avi", good[: len(good) - 40])
write("tests/inputs/avi/malformed/header_only.avi", good[:200])
write("tests/inputs/avi/malformed/width_zero.avi", avi(stream_w=0))
write("tests/inputs/avi/malformed/height_huge.avi", avi(stream_h=0x7FFFFFF0))
write("tests/inputs/avi/malformed/width_larger_than_frames.avi", avi(stream_w=4000, stream_h=3000))
write("tests/inputs/avi/malformed/length_past_frames.avi", avi(length=500))
write("tests/inputs/avi/malformed/index_offsets_past_end.avi", avi(bad_offset=True))
write("tests/inputs/avi/malformed/bit_count_seven.avi", avi(bits=7))

write("fuzz/corpus/wave/mono16.wav", wave())
write("fuzz/corpus/wave/stereo8.wav", wave(channels=2, bits=8, rate=8000))
write("fuzz/corpus/wave/rate44100.wav", wave(rate=44100, seconds=0.01))
write("tests/inputs/wave/malformed/data_size_past_end.wav", wave(data_size=0x7FFFFFF0))
write("tests/inputs/wave/malformed/channels_zero.wav", wave(channels=0))
write("tests/inputs/wave/malformed/rate_zero.wav", wave(rate=0, seconds=0))
write("tests/inputs/wave/malformed/format_unknown.wav", wave(fmt_tag=0x1234))
write("tests/inputs/wave/malformed/fmt_short.wav", wave(fmt_size=8))
write("tests/inputs/wave/malformed/bits_twelve.wav", wave(bits=12))
w = wave()
write("tests/inputs/wave/malformed/truncated_header.wav", w[:30])
