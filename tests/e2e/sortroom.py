#!/usr/bin/python3
"""The sort room, walked as a person walks it: three pictures named on the
command line become pebbles in the in room; the sort room's label opens
the sort room; its left panel sorts them by name; Control+A selects them
all; the loader beside them puts them into the show; the projector plays
the show full screen; Escape ends it, back in the room; with none selected
the D key sorts them all by date; the room then rests without using the
processor.

  /usr/bin/python3 tests/e2e/sortroom.py build/release/bin/orvane OUTDIR [--size WxH]

The screen is read as the room lays itself out on the program's logical
1024 x 768 desktop, scaled to the display (aspect kept, centred)."""
from __future__ import annotations

import os
import struct
import sys
import time
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import e2e  # noqa: E402
from e2e import Box, StepFailed, mean_colour, spread  # noqa: E402

LOGICAL = (1024, 768)
# The pictures, named so that by name they come red, yellow, blue, and
# written so that the in room scatters them in another order; by date, the
# newest first, they come yellow, red, blue.
PICTURES = [("c_blue.bmp", (40, 80, 220)), ("a_red.bmp", (220, 40, 40)), ("b_yellow.bmp", (230, 210, 40))]
WRITTEN = {"c_blue.bmp": 1_600_000_000, "a_red.bmp": 1_600_100_000, "b_yellow.bmp": 1_600_200_000}
LOADER = (40, 120, 70)


def write_bmp(path: Path, rgb, width=320, height=240):
    row = bytes((rgb[2], rgb[1], rgb[0])) * width
    pad = (4 - len(row) % 4) % 4
    pixels = (row + bytes(pad)) * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    path.write_bytes(header + info + pixels)


class Screen:
    """Logical coordinates of the program to the display's pixels."""

    def __init__(self, size):
        self.scale = min(size[0] / LOGICAL[0], size[1] / LOGICAL[1])
        self.dx = (size[0] - LOGICAL[0] * self.scale) / 2
        self.dy = (size[1] - LOGICAL[1] * self.scale) / 2

    def point(self, x, y):
        return int(self.dx + x * self.scale), int(self.dy + y * self.scale)

    def box(self, left, top, right, bottom):
        l, t = self.point(left, top)
        r, b = self.point(right, bottom)
        return Box(l, t, r, b)

    def logical(self, x, y):
        return (x - self.dx) / self.scale, (y - self.dy) / self.scale


def near(colour, wanted, tolerance=40):
    return all(abs(colour[i] - wanted[i]) <= tolerance for i in range(3))


def find_colour(picture, area: Box, wanted, tolerance=30, step=2):
    """The centre of the pixels of a colour in an area, or None."""
    xs, ys = [], []
    pixels = picture.load()
    for y in range(area.top, area.bottom, step):
        for x in range(area.left, area.right, step):
            if near(pixels[x, y], wanted, tolerance):
                xs.append(x)
                ys.append(y)
    if len(xs) < 4:
        return None
    return sum(xs) // len(xs), sum(ys) // len(ys)


def reading_order(*points, row=10):
    """Whether the points come in this order, row by row (points of one row
    lie within a few pixels of each other), left to right."""
    for a, b in zip(points, points[1:]):
        if abs(a[1] - b[1]) <= row:
            if not a[0] < b[0]:
                return False
        elif not a[1] < b[1]:
            return False
    return True


def pebbles_in_order(shot, screen, sort, colours):
    """Fails the step unless the three pebbles lie in reading order as
    `colours` names them (of "blue", "red", "yellow")."""
    found = [find_colour(shot, screen.box(200, 40, 830, 530), rgb) for _, rgb in PICTURES]
    if None in found:
        raise StepFailed("a pebble went missing in the sort")
    at = dict(zip(("blue", "red", "yellow"), found))
    if not reading_order(*(at[c] for c in colours)):
        raise StepFailed(f"not in {sort} order: " + ", ".join(f"{c} {at[c]}" for c in colours))


def walk(s: e2e.Session):
    screen = Screen(s.size)
    pictures = s.home / "pictures"
    pictures.mkdir()
    for name, rgb in PICTURES:
        write_bmp(pictures / name, rgb)
        os.utime(pictures / name, (WRITTEN[name], WRITTEN[name]))

    with s.step("start with three pictures"):
        s.start(*(pictures / name for name, _ in PICTURES))
        # The in room is where the program starts: the pictures are pebbles.
        shot = s.settle()
        area = screen.box(0, 40, 1024, 768)
        for name, rgb in PICTURES:
            if not find_colour(shot, area, rgb):
                raise StepFailed(f"no pebble of {name} in the in room")

    with s.step("the sort room by its label"):
        s.click(*screen.point(756, 20))
        s.move(*screen.point(512, 300))
        shot = s.settle()
        s.shot("sort-room")
        # The label of the current room, the big strip's cells, the small strip.
        label = mean_colour(shot, screen.box(720, 12, 790, 28))
        if not label[2] > label[0] + 40:
            raise StepFailed(f"the Sort label is not lit: {label}")
        if spread(shot, screen.box(70, 545, 940, 650)) < 12:
            raise StepFailed("no big film strip")
        if spread(shot, screen.box(40, 665, 980, 765)) < 8:
            raise StepFailed("no small film strip")
        for name, rgb in PICTURES:
            if not find_colour(shot, screen.box(0, 40, 1024, 530), rgb):
                raise StepFailed(f"no pebble of {name} in the sort room")

    with s.step("sort by name from the left panel"):
        # The panel comes up under the pointer; its plate opens the list,
        # whose top item's band sorts by name.
        s.move(*screen.point(90, 70))
        time.sleep(0.4)
        s.move(*screen.point(94, 80))
        time.sleep(0.5)
        s.click(*screen.point(94, 80))
        time.sleep(0.6)
        s.shot("criteria")
        s.click(*screen.point(94, 112))
        time.sleep(0.8)
        s.move(*screen.point(512, 300))
        shot = s.settle()
        s.shot("sorted")
        # a to z, in reading order: red, yellow, blue.
        pebbles_in_order(shot, screen, "name", ("red", "yellow", "blue"))

    with s.step("select all and put them into the show with the loader"):
        s.key("ctrl+a")
        # The loader follows the selection as the pointer moves.
        s.move(*screen.point(500, 320))
        time.sleep(0.4)
        s.move(*screen.point(510, 330))
        time.sleep(0.6)
        shot = s.grab()
        at = find_colour(shot, screen.box(0, 40, 1024, 530), LOADER, tolerance=12)
        if not at:
            raise StepFailed("no loader beside the selected pebbles")
        s.click(*at)
        s.move(*screen.point(512, 200))
        shot = s.settle()
        s.shot("in-the-show")
        # Cells 1 and 2 of the big strip: red and yellow; the third, the
        # current slide, shows blue with the current-slide look.
        for cell, rgb in ((0, (220, 40, 40)), (1, (230, 210, 40))):
            left = 77 + 96 * cell
            got = mean_colour(shot, screen.box(left + 10, 560, left + 78, 610))
            if not near(got, rgb, 45):
                raise StepFailed(f"cell {cell + 1} of the big strip is {got}, not {rgb}")
        third = mean_colour(shot, screen.box(77 + 192 + 10, 560, 77 + 192 + 78, 610))
        blank = mean_colour(shot, screen.box(77 + 288 + 10, 560, 77 + 288 + 78, 610))
        if near(third, blank, 12):
            raise StepFailed("the third slide is blank")
        # The current slide's look lightens its picture and keeps its hue:
        # blue stays blue in both strips, brighter than the picture.
        small = mean_colour(shot, screen.box(48 + 88 * 2 + 12, 690, 48 + 88 * 3 - 12, 740))
        for strip, got in (("big", third), ("small", small)):
            if not (got[2] > got[0] + 60 and got[2] > got[1] + 40 and sum(got) > 40 + 80 + 220):
                raise StepFailed(f"the current slide in the {strip} strip is {got}, not a lighter blue")

    with s.step("play from the projector"):
        s.click(*screen.point(982, 626))
        time.sleep(1.5)
        shot = s.grab()
        s.shot("playing")
        # Full screen: black around the 640 x 480 picture in the middle,
        # which starts at the current slide (blue).
        corner = mean_colour(shot, screen.box(10, 10, 150, 100))
        middle = mean_colour(shot, screen.box(472, 354, 552, 414))
        if max(corner) > 12:
            raise StepFailed(f"the screen is not blacked out: {corner}")
        if not near(middle, (40, 80, 220), 40):
            raise StepFailed(f"the playing picture is {middle}")

    with s.step("Escape ends the show"):
        s.key("Escape")
        time.sleep(0.5)
        s.move(*screen.point(512, 300))
        shot = s.settle()
        if spread(shot, screen.box(70, 545, 940, 650)) < 12:
            raise StepFailed("the big film strip is not back")
        if not s.running():
            raise StepFailed("the program ended")

    with s.step("with none selected a sort arranges them all"):
        # Control+A, then Control+I: none is selected.
        s.key("ctrl+a")
        s.key("ctrl+i")
        s.move(*screen.point(512, 300))
        before = s.settle()
        s.key("d")
        s.move(*screen.point(520, 310))
        shot = s.settle()
        s.shot("sorted-by-date")
        pebbles_in_order(shot, screen, "date", ("yellow", "red", "blue"))
        if e2e.difference(before, shot, screen.box(200, 40, 830, 530)) < 2:
            raise StepFailed("nothing moved")

    with s.step("at rest in the sort room"):
        used = s.cpu_percent(10.0)
        if used >= 2.0:
            raise StepFailed(f"{used:.1f}% of a core at rest")


if __name__ == "__main__":
    sys.exit(e2e.main(walk))
