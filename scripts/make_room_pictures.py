#!/usr/bin/env python3
"""Writes the pictures of the map room (data/keloos/data/rooms/*.png): the
room labels (normal, current room, pointer over it), the program's name
(normal, lit), the logo, the top border, the credits panel, the playback
keys panel and the big film strip's cell background and overlay."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_app_pictures import ROOT, png, panel  # noqa: E402

OUT = os.path.join(ROOT, "data", "keloos", "data", "rooms")


def solid(colour, alpha=255):
    def pixel(x, y):
        return bytes(colour) + bytes([alpha])
    return pixel


def gloss(width, height):
    """Clear but for a soft light over the top third."""
    def pixel(x, y):
        a = max(0, int(70 * (1 - y / (height / 3)))) if y < height / 3 else 0
        return bytes((255, 255, 255, a))
    return pixel


def main():
    os.makedirs(OUT, exist_ok=True)
    png(os.path.join(OUT, "label.png"), 100, 28, panel(100, 28, 8, (70, 78, 96), (44, 50, 64), (120, 130, 150)))
    png(os.path.join(OUT, "label-current.png"), 100, 28,
        panel(100, 28, 8, (96, 140, 210), (58, 96, 160), (220, 230, 250)))
    png(os.path.join(OUT, "label-over.png"), 100, 28, panel(100, 28, 8, (92, 102, 124), (60, 68, 86), (180, 190, 210)))
    png(os.path.join(OUT, "name.png"), 140, 28, panel(140, 28, 8, (40, 46, 58), (28, 32, 42), (90, 98, 116)))
    png(os.path.join(OUT, "name-lit.png"), 140, 28, panel(140, 28, 8, (64, 74, 96), (40, 48, 64), (170, 180, 200)))
    png(os.path.join(OUT, "logo.png"), 40, 28, panel(40, 28, 8, (200, 140, 60), (150, 96, 30), (250, 220, 170)))
    png(os.path.join(OUT, "top-border.png"), 16, 6, solid((30, 34, 44), 230))
    png(os.path.join(OUT, "credits.png"), 400, 240, panel(400, 240, 16, (56, 62, 80), (28, 32, 44), (200, 206, 220), 3))
    png(os.path.join(OUT, "keys.png"), 420, 260, panel(420, 260, 14, (56, 62, 80), (30, 34, 46), (190, 196, 210)))
    png(os.path.join(OUT, "cell-background.png"), 88, 66, solid((112, 116, 124)))
    png(os.path.join(OUT, "cell-overlay.png"), 88, 66, gloss(88, 66))


if __name__ == "__main__":
    main()
