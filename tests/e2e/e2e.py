#!/usr/bin/python3
"""What the end-to-end walks share: the real program in a real X window.

A walk starts its own X server (Xvfb), runs the optimised `orvane` with
settings, caches and temporary files of its own, drives it with xdotool as
a person would (pointer and keys), and reads the screen with screenshots.
Nothing inside the program knows it is being driven.

Each step of a walk runs inside `session.step("name")`: when the step fails,
its screenshot is kept in the output folder as FAILED-<name>.png and the
walk stops naming the step. Screenshots a walk wants to keep (for the
README, say) go to the output folder through `session.shot(name)`.

Needs Debian's xvfb, xdotool and python3-pil; run with /usr/bin/python3.
"""
from __future__ import annotations

import contextlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from PIL import Image, ImageChops, ImageGrab, ImageStat

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent


class StepFailed(Exception):
    pass


def sh(*args: str, env=None, check=True, timeout=30) -> str:
    done = subprocess.run(args, env=env, capture_output=True, text=True, timeout=timeout)
    if check and done.returncode != 0:
        raise StepFailed(f"{' '.join(args)}: {done.stderr.strip() or done.returncode}")
    return done.stdout


class Box:
    """A rectangle on the screen, left and top in, right and bottom out."""

    def __init__(self, left: int, top: int, right: int, bottom: int):
        self.left, self.top, self.right, self.bottom = left, top, right, bottom

    def __iter__(self):
        return iter((self.left, self.top, self.right, self.bottom))

    def __repr__(self):
        return f"Box({self.left}, {self.top}, {self.right}, {self.bottom})"

    @property
    def centre(self):
        return ((self.left + self.right) // 2, (self.top + self.bottom) // 2)


def difference(a: Image.Image, b: Image.Image, box: Box | None = None) -> float:
    """Mean absolute difference of two pictures (0..255), in a box or whole."""
    if box is not None:
        a, b = a.crop(tuple(box)), b.crop(tuple(box))
    diff = ImageChops.difference(a.convert("RGB"), b.convert("RGB"))
    return sum(ImageStat.Stat(diff).mean) / 3.0


def mean_colour(picture: Image.Image, box: Box) -> tuple[float, float, float]:
    return tuple(ImageStat.Stat(picture.crop(tuple(box)).convert("RGB")).mean)


def spread(picture: Image.Image, box: Box) -> float:
    """How much a region varies (the mean of its channels' deviations): a
    flat fill is near 0, a picture or text well above it."""
    return sum(ImageStat.Stat(picture.crop(tuple(box)).convert("RGB")).stddev) / 3.0


class Session:
    """One X server and, at a time, one run of the program on it."""

    def __init__(self, binary: str | os.PathLike, outdir: str | os.PathLike,
                 size=(1024, 768), desktop: str | None = None):
        self.binary = Path(binary).resolve()
        self.outdir = Path(outdir)
        self.outdir.mkdir(parents=True, exist_ok=True)
        self.size = size
        self.home = Path(tempfile.mkdtemp(prefix="orvane-e2e-"))
        self.xvfb = None
        self.program = None
        self.display = None
        self.desktop = desktop
        self.log = None
        self._start_display()

    # The X server and the program.

    def _start_display(self):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{self.size[0]}x{self.size[1]}x24",
             "-nolisten", "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        deadline = time.time() + 20
        while not number.endswith(b"\n") and time.time() < deadline:
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
        os.close(read)
        if not number.strip():
            raise StepFailed("Xvfb did not start")
        self.display = ":" + number.decode().strip()

    def environment(self) -> dict:
        env = {k: v for k, v in os.environ.items()
               if k not in ("SDL_VIDEODRIVER", "ORVANE_PRESENTER", "ORVANE_DIALOGS", "WAYLAND_DISPLAY")}
        env.update(DISPLAY=self.display, HOME=str(self.home),
                   XDG_CONFIG_HOME=str(self.home / "config"), XDG_CACHE_HOME=str(self.home / "cache"),
                   XDG_DATA_HOME=str(self.home / "data"), TMPDIR=str(self.home / "tmp"),
                   # One program a user and runtime folder: a run of its own.
                   XDG_RUNTIME_DIR=str(self.home / "runtime"),
                   # The desktop's dialogs keep no settings of their own here.
                   GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="1")
        for name in ("config", "cache", "data", "tmp", "runtime"):
            (self.home / name).mkdir(mode=0o700, exist_ok=True)
        if self.desktop:
            env["ORVANE_DESKTOP"] = self.desktop
        return env

    def start(self, *args: str, settle=True):
        """Starts the program with its arguments and waits for its window."""
        self.log = open(self.outdir / "orvane.log", "a")
        self.program = subprocess.Popen([str(self.binary), *map(str, args)], env=self.environment(),
                                        cwd=str(self.home), stdout=self.log, stderr=subprocess.STDOUT)
        self.wait_for(lambda: self.window() is not None, 30, "the program's window did not appear")
        # A bare X server has no window manager to give the new window the
        # keyboard: give it as a person's click would.
        self.xdo("windowfocus", "--sync", self.window())
        # The splash stays two seconds by design, and the rooms are built
        # after it.
        time.sleep(2.5)
        if settle:
            self.settle()

    def window(self):
        out = sh("xdotool", "search", "--onlyvisible", "--pid", str(self.program.pid),
                 env=self.environment(), check=False).split()
        return out[0] if out else None

    def running(self) -> bool:
        return self.program is not None and self.program.poll() is None

    def wait_exit(self, timeout=20) -> int:
        try:
            return self.program.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise StepFailed(f"the program did not end within {timeout} s")

    def kill(self):
        if self.running():
            self.program.send_signal(signal.SIGTERM)
            try:
                self.program.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.program.kill()
                self.program.wait()
        if self.log:
            self.log.close()
            self.log = None

    def close(self):
        self.kill()
        if self.xvfb:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
        shutil.rmtree(self.home, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # Steps.

    @contextlib.contextmanager
    def step(self, name: str):
        print(f"step: {name}", flush=True)
        try:
            yield
        except Exception as fault:
            safe = "".join(c if c.isalnum() or c in "-_" else "_" for c in name)
            with contextlib.suppress(Exception):
                self.grab().save(self.outdir / f"FAILED-{safe}.png")
            raise StepFailed(f"step '{name}' failed: {fault}") from fault

    def wait_for(self, condition, timeout: float, what: str, every=0.1):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if condition():
                return
            time.sleep(every)
        raise StepFailed(what)

    # The screen.

    def grab(self) -> Image.Image:
        return ImageGrab.grab(xdisplay=self.display).convert("RGB")

    def shot(self, name: str) -> Image.Image:
        picture = self.grab()
        picture.save(self.outdir / f"{name}.png")
        return picture

    def settle(self, quiet=0.6, timeout=20.0) -> Image.Image:
        """Waits until the screen stops changing for `quiet` seconds."""
        last = self.grab()
        still_since = time.time()
        deadline = time.time() + timeout
        while time.time() < deadline:
            time.sleep(0.1)
            now = self.grab()
            if difference(now, last) > 0.05:
                still_since = time.time()
                last = now
            elif time.time() - still_since >= quiet:
                return now
        raise StepFailed("the screen did not settle")

    # Input, as a person gives it.

    def xdo(self, *args: str):
        sh("xdotool", *args, env=self.environment())

    def move(self, x: int, y: int):
        self.xdo("mousemove", str(x), str(y))

    def click(self, x: int, y: int, button=1, repeat=1):
        self.move(x, y)
        time.sleep(0.05)
        self.xdo("click", "--repeat", str(repeat), "--delay", "80", str(button))

    def drag(self, start, end, steps=12, button=1):
        self.move(*start)
        self.xdo("mousedown", str(button))
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i // steps
            y = start[1] + (end[1] - start[1]) * i // steps
            self.move(x, y)
            time.sleep(0.03)
        self.xdo("mouseup", str(button))

    def key(self, *keys: str):
        """Each key as a person types it: "ctrl+shift+s" holds Control and
        Shift down around the S."""
        for k in keys:
            *mods, last = k.split("+")
            for m in mods:
                self.xdo("keydown", m)
            self.xdo("key", last)
            for m in reversed(mods):
                self.xdo("keyup", m)
            time.sleep(0.05)

    def type(self, text: str):
        self.xdo("type", "--delay", "40", text)

    # The desktop's dialogs (zenity), answered as a person would.

    def dialog_window(self, timeout=15.0):
        found = []

        def look():
            out = sh("xdotool", "search", "--onlyvisible", "--class", "zenity",
                     env=self.environment(), check=False).split()
            found[:] = out
            return bool(out)

        self.wait_for(look, timeout, "no dialog appeared")
        # Mapped is not yet drawn.
        time.sleep(0.8)
        return found[-1]

    def window_name(self, window) -> str:
        return sh("xdotool", "getwindowname", str(window), env=self.environment(), check=False).strip()

    def dialog_start(self, timeout=15.0) -> Path | None:
        """The folder the program asked its file dialog (up now) to start in,
        read from the dialog program's command line; None when it named none."""
        self.dialog_window(timeout)
        for entry in Path("/proc").iterdir():
            if not entry.name.isdigit():
                continue
            try:
                arguments = (entry / "cmdline").read_bytes().split(b"\0")
                status = (entry / "status").read_text()
            except OSError:
                continue
            parent = next((int(line.split()[1]) for line in status.splitlines() if line.startswith("PPid:")), 0)
            if not arguments or Path(arguments[0].decode(errors="replace")).name != "zenity":
                continue
            if parent != self.program.pid:
                continue
            for argument in arguments:
                text = argument.decode(errors="replace")
                if text.startswith("--filename="):
                    start = text[len("--filename="):]
                    # A folder ends with its separator; otherwise a name follows.
                    return Path(start if start.endswith("/") else os.path.dirname(start))
            return None
        return None

    def dialog_key(self, window, key: str):
        """A key that closes the dialog it is typed in. xdotool presses it
        through the server while the dialog has the keyboard, but sends the
        release to the window only, which has gone by then: the server would
        hold the key down and repeat it into the program. It is let go
        through the server as well."""
        self.xdo("key", "--window", window, key)
        self.xdo("keyup", key)

    def answer_file_dialog(self, path: str | os.PathLike, timeout=15.0):
        """Types a full path into the file chooser that is up and accepts it."""
        window = self.dialog_window(timeout)
        self.xdo("windowfocus", "--sync", window)
        time.sleep(0.3)
        # Control+L opens the chooser's location field (a save dialog's name
        # field takes a whole path as it is); Control+A replaces its text.
        self.xdo("key", "--window", window, "ctrl+l")
        self.xdo("key", "--window", window, "ctrl+a")
        self.xdo("type", "--window", window, "--delay", "20", str(path))
        time.sleep(0.2)
        self.dialog_key(window, "Return")
        self.wait_for(lambda: not sh("xdotool", "search", "--onlyvisible", "--class", "zenity",
                                     env=self.environment(), check=False).split(), timeout,
                      "the dialog did not close")

    def cancel_dialog(self, timeout=15.0):
        """Escape on the dialog that is up, and waits for it to go."""
        window = self.dialog_window(timeout)
        # The chooser takes keys only with the keyboard given to it.
        self.xdo("windowfocus", "--sync", window)
        self.dialog_key(window, "Escape")
        self.wait_for(lambda: window not in sh("xdotool", "search", "--onlyvisible", "--class", "zenity",
                                               env=self.environment(), check=False).split(), timeout,
                      "the dialog did not close")

    # Load.

    def cpu_percent(self, seconds=10.0) -> float:
        """The share of one core the program used over the next seconds, all
        its threads counted."""
        tick = os.sysconf("SC_CLK_TCK")

        def used():
            fields = Path(f"/proc/{self.program.pid}/stat").read_text().rsplit(")", 1)[1].split()
            return int(fields[11]) + int(fields[12])

        start, t0 = used(), time.time()
        time.sleep(seconds)
        end, t1 = used(), time.time()
        return 100.0 * (end - start) / tick / (t1 - t0)


def main(walk):
    """Runs walk(session) with the program given on the command line:
    e2e walk.py BINARY OUTDIR [--size WxH]."""
    import argparse
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("outdir")
    parser.add_argument("--size", default="1024x768")
    options = parser.parse_args()
    w, h = (int(v) for v in options.size.split("x"))
    try:
        with Session(options.binary, options.outdir, (w, h)) as session:
            walk(session)
    except StepFailed as fault:
        print(f"FAILED: {fault}", file=sys.stderr)
        return 1
    print("passed")
    return 0
