#!/usr/bin/python3
"""The right button in the real program: a right press on the map room's
logo reaches the logo's button procedure as a left press does (the credits
panel opens), and a right press on the panel closes it again.

    /usr/bin/python3 tests/e2e/walk_right_button.py build/release/bin/orvane OUTDIR
"""
import sys

from e2e import Box, StepFailed, difference, main


def find_logo(picture):
    """The centre of the orange logo in the top left corner of the screen."""
    w, h = picture.size
    xs, ys = [], []
    rgb = picture.load()
    for y in range(0, h // 6):
        for x in range(0, w // 4):
            r, g, b = rgb[x, y]
            if r > 150 and 80 < g < 170 and b < 90 and r - b > 100:
                xs.append(x)
                ys.append(y)
    if len(xs) < 50:
        raise StepFailed("no logo in the top left corner")
    return sum(xs) // len(xs), sum(ys) // len(ys)


def walk(s):
    with s.step("the map room comes up"):
        s.start()
        before = s.settle()
        logo = find_logo(before)
        w, h = before.size
        middle = Box(w // 3, h // 3, 2 * w // 3, 2 * h // 3)
    with s.step("a right press on the logo opens the credits panel"):
        s.click(*logo, button=3)
        opened = s.settle()
        if difference(before, opened, middle) < 10:
            raise StepFailed("the middle of the screen did not change")
        s.shot("credits-open")
    with s.step("a right press on the panel closes it"):
        s.click(*middle.centre, button=3)
        closed = s.settle()
        if difference(before, closed, middle) > 3:
            raise StepFailed("the panel stayed")
    with s.step("the program quits"):
        s.key("ctrl+q")
        if s.wait_exit() != 0:
            raise StepFailed("the program did not end with 0")


if __name__ == "__main__":
    sys.exit(main(walk))
