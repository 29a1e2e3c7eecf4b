#!/usr/bin/env python3
"""Writes good seeds for the fuzz harnesses whose readers are small enough
that a seed must hit each of their paths on purpose (fuzz/corpus/<kind>/):

- psexclusions: plug-in exclusion lists naming the modules the harness
  tests ("Foo.8BF", "Invert.8bf", "x", stamps 0x500, 0x5A2B1C3D, -1 and 0),
  each comparison of the bracket ([<], [<=], [>], [>=], [!], [=], none, and
  the mixed ones that exclude nothing), a number without a dot, line ends of
  every kind and control bytes between lines;
- soundfavs: five 1064-byte sound records (big-endian: flags, category, CD
  track, CD level, wave level, master level, then the sound file's and its
  media copy's specs of a 32-bit volume, a 32-bit directory and a 512-byte
  path), read last record first, with the old category numbering, a media
  file under the wrong category, a category past the last, and paths that
  fill their field;
- transfavs: five favourites of a 64-byte name then a big-endian float
  speed, read last first, with speeds outside 0..1, infinite and not a
  number, names that fill their field, and bytes left below the five;
- psregistry: registry texts of CRLF and LF lines, comments, lines without
  '=', the root's prefix in any case on either key, keys that differ only
  in length or case, tabs and quoted values;
- wave: RIFF files whose chunks the reader walks: a chunk of odd length
  before the format (its pad byte), chunks after the data, a data chunk
  that claims more than the file holds, 8 channels, 24-bit and float
  samples, and a file longer than one conversion piece.
Each one decodes: the replay (fuzz_replay.<kind>) fails when one does not."""
import math
import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def put(kind, name, data):
    folder = os.path.join(ROOT, "fuzz", "corpus", kind)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def exclusions():
    put("psexclusions", "below_and_at_most.txt", b"Invert.8bf [<5.0]\r\nx [<=5.0]\r\nFoo.8BF [<10.5]\r\n")
    put("psexclusions", "above_and_at_least.txt", b"Invert.8bf [>5.0]\nx [>=5.0]\nFoo.8BF [>0.1]\n")
    put("psexclusions", "not_and_equal.txt", b"Invert.8bf [!5.0]\rx [=5.0]\rFoo.8BF [!=0.5]\r")
    # No comparison is equality; a number without a dot is a major version.
    put("psexclusions", "plain_numbers.txt", b"Invert.8bf [5.0]\nx [5]\nFoo.8BF [12.34]")
    # Both ways at once excludes nothing; a zero number excludes always.
    put("psexclusions", "mixed_and_zero.txt", b"Invert.8bf [<>5.0]\nx [<!5.0]\nx [>!=1.0]\nFoo.8BF [0.0]\n")
    # Names without a condition, blanks around them, control bytes between
    # lines, a bracket followed by blanks (kept in the name), no last line end.
    put("psexclusions", "names_and_blanks.txt",
        b"  Invert.8bf  \n\x01\x02\x03x\n\n\r\nFoo.8BF [5.0]  \n\tbar.8bf\r\nx")


def registry():
    put("psregistry", "prefixes_and_case.txt",
        b"# keys\r\nno equals here\r\nPhotoshop.Application = /short\r\n"
        b"hkey_classes_root\\PHOTOSHOP.APPLICATION\\path\t=\t\"/opt/ps/Photoshop.exe\"\r\n"
        b"Other = \"\"\r\n")
    put("psregistry", "root_on_the_name.txt",
        b"\n   \n=nameless\nHKEY_CLASSES_ROOT\\Photoshop.Application\\Pathx = no\n"
        b"HKEY_CLASSES_ROOT\\Other=\"unclosed\nHKEY_CLASSES_ROOT\\Photoshop.Application\\Path=/ps")


def spec(path=b"", volume=0, directory=0):
    field = path.ljust(512, b"\0")[:512]
    return struct.pack(">iI", volume, directory) + field


def sound(flags, category, track=0, cd=127, wave=127, master=127, file=b"", media=b"", volume=0, directory=0):
    data = struct.pack(">Iiiiii", flags, category, track, cd, wave, master)
    data += spec(file, volume, directory) + spec(media)
    assert len(data) == 1064
    return data


def sound_favourites():
    # Without the current numbering (0x100) 5 and 6 stood for the media
    # folder; a media file (0x20) under another category goes there too,
    # and so does a category past the last.
    put("soundfavs", "old_numbering.bin", b"".join([
        sound(0x48, 5, file=b"/sounds/a.wav"),
        sound(0x48, 6, file=b"/sounds/b.wav"),
        sound(0x168, 3, file=b"/sounds/c.wav", media=b"/show/Media/c.wav"),
        sound(0x148, 40, file=b"/sounds/d.wav"),
        sound(0x146, 7, track=99, cd=0, wave=255, master=0),
    ]))
    # Paths that fill their field: 511 bytes and a terminator, and 512
    # without one (cut where a spec ends); a volume and a folder of the
    # other machine kept.
    long_path = b"/" + b"s" * 506 + b".wav"
    put("soundfavs", "full_paths.bin", b"".join([
        sound(0x148, 0, file=long_path, media=long_path, volume=-1, directory=0x7FFFFFFF),
        sound(0x148, 1, file=b"C:\\Sounds\\" + b"w" * 498 + b".wav"),
        sound(0x168, 8, file=b"/a.wav", media=b"/show/" + "é".encode() * 100 + b".wav", volume=0x12345),
        sound(0x100, 2),
        sound(0x1FF, 4, track=-1, cd=-1, wave=-1, master=-1, file=b"relative/name.wav"),
    ]))
    # More than five: the first ones, read last, are not reached.
    put("soundfavs", "six_records.bin", sound(0x148, 2) + b"".join(sound(0x148, n) for n in range(5)))


def trans(name, speed):
    return name.ljust(64, b"\0")[:64] + struct.pack(">f", speed)


def transition_favourites():
    put("transfavs", "speeds_outside.bin", b"".join([
        trans(b"Dissolve", 1.5), trans(b"Cut", -0.25), trans(b"Fade Through Black", math.inf),
        trans(b"Wipe Left", -math.inf), trans(b"Push Up", math.nan),
    ]))
    put("transfavs", "names_full.bin", b"".join([
        trans(b"N" * 64, 0.0), trans(b"Ripple\0left over", 1.0), trans("Überblendung".encode(), 0.75),
        trans(b"", 0.5), trans(b"\xff" * 63, 1e-30),
    ]))
    # Bytes below the five favourites stay unread.
    put("transfavs", "with_bytes_below.bin", b"\x01\x02\x03" + b"".join(trans(b"Cut", 0.1 * n) for n in range(5)))


def chunk(tag, body):
    return tag + struct.pack("<I", len(body)) + body + (b"\0" if len(body) & 1 else b"")


def fmt(channels, rate, bits, tag=1):
    block = channels * bits // 8
    return chunk(b"fmt ", struct.pack("<HHIIHH", tag, channels, rate, rate * block, block, bits))


def riff(*chunks):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def tone(frames, channels, bits, rate=22050):
    out = bytearray()
    for i in range(frames):
        v = math.sin(2 * math.pi * 440 * i / rate)
        for c in range(channels):
            s = v * (0.5 + 0.05 * c)
            if bits == 8:
                out += struct.pack("<B", int(128 + 100 * s))
            elif bits == 16:
                out += struct.pack("<h", int(20000 * s))
            elif bits == 24:
                out += struct.pack("<i", int(4000000 * s))[:3]
            else:
                out += struct.pack("<f", s)
    return bytes(out)


def waves():
    # An odd-length chunk before the format, its pad byte; chunks after the data.
    put("wave", "list_before_format.wav",
        riff(chunk(b"LIST", b"INFOISFT\x05\0\0\0Orvn\0"), fmt(1, 22050, 16), chunk(b"data", tone(200, 1, 16)),
             chunk(b"cue ", b"\0" * 4)))
    # The data chunk claims more than there is: the samples there are kept.
    short = riff(fmt(2, 11025, 8), chunk(b"data", tone(300, 2, 8, 11025)))
    put("wave", "data_claims_more.wav", short[:40] + struct.pack("<I", 100000) + short[44:])
    put("wave", "eight_channels.wav", riff(fmt(8, 8000, 16), chunk(b"data", tone(100, 8, 16, 8000))))
    put("wave", "samples_24_bit.wav", riff(fmt(2, 48000, 24), chunk(b"data", tone(150, 2, 24, 48000))))
    put("wave", "samples_float.wav", riff(fmt(1, 32000, 32, tag=3), chunk(b"data", tone(150, 1, 32, 32000))))
    # Longer than one piece of the conversion (64 KB).
    put("wave", "longer_than_a_piece.wav", riff(fmt(1, 44100, 16), chunk(b"data", tone(40000, 1, 16, 44100))))


def main():
    exclusions()
    registry()
    sound_favourites()
    transition_favourites()
    waves()


if __name__ == "__main__":
    main()
