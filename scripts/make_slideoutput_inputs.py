#!/usr/bin/env python3
"""Writes the inputs of the slide viewer's reading of what its programs
print (tests/inputs/slideoutput/): pdfinfo's text and pdftoppm's binary PPM
pages, damaged ones under malformed/, each named for its fault. The fuzzer's
seeds in fuzz/corpus/slideoutput/ are the real programs' output."""
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests/inputs/slideoutput")


def put(name, data, malformed=True):
    folder = os.path.join(OUT, "malformed") if malformed else OUT
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def info(pages=b"Pages:           3\n", size=b"Page size:       720 x 540 pts\n"):
    return b"Producer:        LibreOffice\n" + pages + b"Encrypted:       no\n" + size + b"Page rot:        0\n"


def pixels(n):
    return bytes((i * 37) & 0xFF for i in range(3 * n))


def main():
    put("pages_missing.txt", info(pages=b""))
    put("pages_zero.txt", info(pages=b"Pages:           0\n"))
    put("pages_negative.txt", info(pages=b"Pages:           -4\n"))
    put("pages_not_a_number.txt", info(pages=b"Pages:           many\n"))
    put("pages_past_32_bits.txt", info(pages=b"Pages:           99999999999999999999999\n"))
    put("page_size_not_finite.txt", info(size=b"Page size:       nan x inf pts\n"))
    put("page_size_negative.txt", info(size=b"Page size:       -720 x 540 pts\n"))
    put("page_size_one_number.txt", info(size=b"Page size:       720 pts\n"))
    put("ppm_plain_p3.ppm", b"P3\n2 1\n255\n1 2 3 4 5 6\n")
    put("ppm_maxval_65535.ppm", b"P6\n2 1\n65535\n" + pixels(4))
    put("ppm_width_past_limit.ppm", b"P6\n641 1\n255\n" + pixels(641))
    put("ppm_width_eight_digits.ppm", b"P6\n10000000 1\n255\n" + pixels(8))
    put("ppm_width_zero.ppm", b"P6\n0 1\n255\n")
    put("ppm_pixels_cut_short.ppm", b"P6\n4 3\n255\n" + pixels(11))
    put("ppm_header_only.ppm", b"P6\n4 3\n255")
    put("ppm_junk_after_maxval.ppm", b"P6\n4 3\n255X" + pixels(12))
    put("ppm_number_runs_into_a_word.ppm", b"P6\n4x 3\n255\n" + pixels(12))
    put("ppm_magic_runs_into_the_width.ppm", b"P64 3\n255\n" + pixels(12))
    put("ppm_comments_between_numbers.ppm", b"P6\n# made by hand\n4 # wide\n3\n255\n" + pixels(12), False)


if __name__ == "__main__":
    main()
