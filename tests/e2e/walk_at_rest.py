#!/usr/bin/python3
"""The program's first minute, as a person sees it: the splash on screen
during its two seconds, the map room after it, nothing drawn over the room
labels when the pointer goes to the top of the screen, and the program at
rest while nothing moves (under 2% of one core over 10 s).

    /usr/bin/python3 tests/e2e/walk_at_rest.py build/release/bin/orvane OUTDIR
"""
import subprocess
import sys
import time

from e2e import Box, StepFailed, difference, main, mean_colour


def walk(session):
    with session.step("the splash shows during its wait"):
        # Started here rather than through session.start, which waits
        # through the splash.
        session.log = open(session.outdir / "orvane.log", "a")
        session.program = subprocess.Popen([str(session.binary)], env=session.environment(), cwd=str(session.home),
                                           stdout=session.log, stderr=subprocess.STDOUT)
        session.wait_for(lambda: session.window() is not None, 30, "the program's window did not appear")
        appeared = time.time()
        first = None
        while first is None and time.time() - appeared < 2.5:
            picture = session.grab()
            width, height = picture.size
            middle = Box(width // 4, height // 4, 3 * width // 4, 3 * height // 4)
            if sum(mean_colour(picture, middle)) > 24:
                first = picture
            time.sleep(0.1)
        if first is None:
            raise StepFailed("the screen stayed black")
        first.save(session.outdir / "splash.png")

    with session.step("the map room comes after the splash and stays still"):
        session.xdo("windowfocus", "--sync", session.window())
        # The splash stays still for its two seconds: the room is what
        # follows it.
        session.wait_for(lambda: difference(session.grab(), first) > 10, 20, "nothing came after the splash")
        room = session.settle()
        session.shot("map room")

    with session.step("the pointer at the top draws nothing over the labels"):
        width, height = room.size
        top = Box(0, 0, width, height // 10)
        # Between the program's name and the room labels, where no label
        # lights up under the pointer.
        session.move(width * 45 // 100, 2)
        time.sleep(0.5)
        pointed = session.grab()
        if difference(pointed, room, top) > 1.0:
            pointed.save(session.outdir / "top-with-pointer.png")
            raise StepFailed("the top of the screen changed under the pointer")
        session.move(width // 2, height // 2)
        time.sleep(0.5)

    with session.step("at rest the program takes under 2% of a core"):
        session.settle()
        share = session.cpu_percent(10.0)
        print(f"at rest: {share:.2f}% of one core")
        if share >= 2.0:
            raise StepFailed(f"{share:.2f}% of one core at rest")

    with session.step("the program ends when asked"):
        session.kill()


if __name__ == "__main__":
    sys.exit(main(walk))
