#!/usr/bin/python3
"""The edit room as a person uses it: a show of three coloured slides opened
from the command line, the edit room entered from its label, the previews
stepping with the arrow keys, the first slide given the Barn Doors
transition out of it in the transition dialog, and the show played: the
doors open from the first slide onto the second (both slides' colours on
screen at once, as no blend gives). Then a text typed on the first slide
in the text fx dialog, done, and the played show shows it on the slide;
the room again, at rest. Started again, with the transition dialog open:
Ctrl+Q is refused, and a stop signal (as a session's end sends) closes the
dialog and ends the program.

    /usr/bin/python3 tests/e2e/editroom.py build/release/bin/orvane OUTDIR
"""
import os
import signal
import sys
import time

from PIL import Image, ImageDraw

from e2e import Box, StepFailed, main, mean_colour

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from make_show_inputs import block, link, show, slide  # noqa: E402

RED, GREEN, BLUE = (200, 30, 30), (30, 160, 40), (30, 60, 200)

# Places on the 1024 x 768 screen.
EDIT_LABEL = (860, 20)
CENTRAL = Box(360, 140, 660, 180)       # the current slide's preview, above its white disc
PREV = Box(80, 170, 300, 190)
NEXT = Box(720, 170, 940, 190)
OUT_CORNER = (940, 475)
DIALOG = Box(340, 380, 540, 410)        # the transition dialog's plate under its speed knob
BARN_DOORS_ROW = (385, 184)             # the list's first row: its names are sorted
DONE = (610, 392)
SCREEN_TOP = Box(200, 150, 824, 250)    # the played slide's top band, above its disc
SCREEN_SIDE = Box(200, 300, 380, 360)   # the played slide's left, beside its disc
TEXT_CORNER = (84, 95)
TEXT_DIALOG = Box(150, 480, 330, 540)   # the text fx dialog's plate, low left
TEXT_DONE = (827, 531)
# Where a text typed on an empty page goes: the page's top middle, in the
# room's preview and in the played show.
PREVIEW_TEXT = Box(440, 130, 580, 180)
SCREEN_TEXT = Box(420, 170, 604, 230)
WHITE = (255, 255, 255)


def near(colour, wanted, tolerance=30.0):
    return all(abs(c - w) <= tolerance for c, w in zip(colour, wanted))


def write_show(folder):
    """Three 640 x 480 slides, red, green and blue, each with a white disc;
    the show advances on a click."""
    records = []
    for i, colour in enumerate((RED, GREEN, BLUE)):
        picture = Image.new("RGB", (640, 480), colour)
        ImageDraw.Draw(picture).ellipse((200, 120, 440, 360), fill=(255, 255, 255))
        path = os.path.join(folder, f"slide{i}.bmp")
        picture.save(path)
        records.append(slide(block(), picture=link(path.encode(), width=640, height=480)))
    target = os.path.join(folder, "three.shw")
    with open(target, "wb") as out:
        out.write(show(list(reversed(records)), click=1))
    return target


def share(picture, box, wanted, whole=False):
    """The part of the box's pixels near the wanted colour: of a smaller copy
    (quick, for many frames), or of every pixel (for thin strokes as text)."""
    region = picture.crop(tuple(box))
    if not whole:
        region = region.resize((64, 32))
    pixels = list(region.getdata())
    return sum(near(p, wanted, 60.0) for p in pixels) / len(pixels)


def walk(session):
    folder = session.home / "shows"
    folder.mkdir()
    show_file = write_show(str(folder))

    def central_is(colour):
        return lambda: near(mean_colour(session.grab(), CENTRAL), colour)

    with session.step("the edit room opens on the first slide"):
        session.start(show_file)
        session.click(*EDIT_LABEL)
        session.wait_for(central_is(RED), 15, "the current slide's preview is not the first slide")
        picture = session.settle()
        session.shot("edit room")
        if not near(mean_colour(picture, NEXT), GREEN):
            raise StepFailed("the slide after is not the second slide")
        if sum(mean_colour(picture, PREV)) > 150:
            raise StepFailed("the first slide shows a slide before it")

    with session.step("the arrows step through the slides with the previews following"):
        session.key("Right")
        session.wait_for(central_is(GREEN), 10, "Right did not make the second slide current")
        picture = session.settle()
        if not near(mean_colour(picture, PREV), RED) or not near(mean_colour(picture, NEXT), BLUE):
            raise StepFailed("the side previews did not follow the current slide")
        session.key("Left")
        session.wait_for(central_is(RED), 10, "Left did not go back to the first slide")
        session.settle()

    with session.step("the transition dialog opens from its corner"):
        session.click(*OUT_CORNER)
        session.wait_for(lambda: sum(mean_colour(session.grab(), DIALOG)) < 180, 10,
                         "the transition dialog did not open")
        session.settle()
        session.shot("transition dialog")

    with session.step("Barn Doors picked and the dialog done"):
        session.click(*BARN_DOORS_ROW)
        # Picking plays the transition in the dialog's preview first.
        time.sleep(0.5)
        session.settle(timeout=30)
        session.shot("barn doors picked")
        session.click(*DONE)
        session.wait_for(central_is(RED), 10, "the dialog did not close onto the room")
        session.settle()

    with session.step("the played show opens the doors from the first slide onto the second"):
        session.key("p")
        session.wait_for(lambda: near(mean_colour(session.grab(), SCREEN_TOP), RED), 15,
                         "the show did not start on the first slide")
        session.settle()
        session.shot("show first slide")
        session.click(512, 700)
        both = None
        deadline = time.time() + 8
        while time.time() < deadline:
            frame = session.grab()
            red, green = share(frame, SCREEN_TOP, RED), share(frame, SCREEN_TOP, GREEN)
            if red > 0.1 and green > 0.1:
                both = frame
            if green > 0.98:
                break
            time.sleep(0.02)
        if both is None:
            raise StepFailed("no frame showed both slides side by side: the transition did not run")
        both.save(session.outdir / "show between slides.png")
        session.wait_for(lambda: near(mean_colour(session.grab(), SCREEN_TOP), GREEN), 10,
                         "the show did not arrive at the second slide")

    with session.step("Escape ends the show back in the edit room"):
        session.key("Escape")
        session.wait_for(central_is(RED), 15, "the edit room did not come back after the show")
        session.settle()
        session.shot("edit room after show")

    with session.step("a text typed on the first slide in the text fx dialog"):
        session.click(*TEXT_CORNER)
        session.wait_for(lambda: sum(mean_colour(session.grab(), TEXT_DIALOG)) < 180, 10,
                         "the text fx dialog did not open")
        session.settle()
        session.type("Hello")
        session.key("Return")
        session.settle()
        session.shot("text typed")
        session.click(*TEXT_DONE)
        session.wait_for(lambda: sum(mean_colour(session.grab(), TEXT_DIALOG)) > 180, 10,
                         "the text fx dialog did not close")
        picture = session.settle()
        session.shot("text page in the room")
        if share(picture, PREVIEW_TEXT, WHITE, True) < 0.01 or share(picture, PREVIEW_TEXT, RED) < 0.5:
            raise StepFailed("the room's preview does not show the text on the slide's picture")

    with session.step("the played show shows the text page on the first slide"):
        session.key("p")
        session.wait_for(lambda: near(mean_colour(session.grab(), SCREEN_SIDE), RED), 15,
                         "the show did not start on the first slide")
        frame = session.settle()
        session.shot("show text page")
        if share(frame, SCREEN_TEXT, WHITE, True) < 0.01:
            raise StepFailed("the played slide shows no text")
        if share(frame, SCREEN_TEXT, RED) < 0.5:
            raise StepFailed("the played slide lost its picture under the text")
        session.key("Escape")
        session.wait_for(lambda: sum(mean_colour(session.grab(), TEXT_DIALOG)) > 180, 15,
                         "the edit room did not come back after the show")
        session.settle()

    with session.step("at rest in the edit room the program takes under 2% of a core"):
        used = session.cpu_percent(10.0)
        print(f"at rest: {used:.2f}% of one core")
        if used >= 2.0:
            raise StepFailed(f"{used:.2f}% of one core at rest")

    with session.step("the program ends when asked"):
        session.kill()

    with session.step("with a dialog open Ctrl+Q is refused, and a stop signal ends the program"):
        # The show as saved, unchanged: the quit asks nothing.
        session.start(show_file)
        session.click(*EDIT_LABEL)
        session.wait_for(central_is(RED), 15, "the edit room did not open on the first slide")
        session.settle()
        session.click(*OUT_CORNER)
        session.wait_for(lambda: sum(mean_colour(session.grab(), DIALOG)) < 180, 10,
                         "the transition dialog did not open")
        session.settle()
        session.key("ctrl+q")
        time.sleep(1.5)
        if not session.running():
            raise StepFailed("Ctrl+Q ended the program with the dialog open")
        if sum(mean_colour(session.grab(), DIALOG)) >= 180:
            raise StepFailed("Ctrl+Q closed the dialog")
        session.program.send_signal(signal.SIGTERM)
        code = session.wait_exit(10)
        if code != 0:
            raise StepFailed(f"the program ended with {code} on the stop signal")


if __name__ == "__main__":
    sys.exit(main(walk))
