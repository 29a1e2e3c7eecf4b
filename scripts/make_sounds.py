#!/usr/bin/env python3
"""Makes the short wave files shipped in the sound category folders
(data/keloos/sounds/<folder>/), so that a new user hears something: tones,
chords and noises synthesised here, 22050 Hz mono 16-bit PCM. The output is
the same on every run (the noise has a fixed seed)."""
import math
import os
import random
import struct
import sys
import wave

RATE = 22050
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "keloos", "sounds")


def envelope(i, n, attack=0.01, decay=4.0):
    t = i / RATE
    a = min(1.0, t / attack) if attack > 0 else 1.0
    return a * math.exp(-decay * t / (n / RATE))


def tone(freqs, seconds, decay=4.0, partials=(1.0, 0.5, 0.25)):
    n = int(seconds * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        v = sum(p * math.sin(2 * math.pi * f * (k + 1) * t) for f in freqs for k, p in enumerate(partials))
        out.append(v * envelope(i, n, decay=decay) / (len(freqs) * sum(partials)))
    return out


def sequence(notes, step, decay=3.0):
    out = []
    for f in notes:
        out += tone([f], step, decay)
    return out


def noise(seconds, smooth, decay=1.5, seed=7):
    rng = random.Random(seed)
    n = int(seconds * RATE)
    v, out = 0.0, []
    for i in range(n):
        v += smooth * (rng.uniform(-1, 1) - v)
        out.append(v * envelope(i, n, attack=0.05, decay=decay) * 2.5)
    return out


def write(folder, name, samples):
    path = os.path.join(ROOT, folder)
    os.makedirs(path, exist_ok=True)
    with wave.open(os.path.join(path, name), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 24000)) for s in samples))


C4, E4, G4, C5, E5, G5 = 261.63, 329.63, 392.0, 523.25, 659.25, 783.99

write("Fanfares", "Arpeggio.wav", sequence([C4, E4, G4, C5], 0.18) + tone([C4, E4, G4, C5], 0.8))
write("Fanfares", "Trumpet Call.wav", sequence([G4, G4, C5, E5, G5], 0.15, decay=1.5))
write("Bells", "Chime.wav", tone([E5, G5 * 1.5], 1.2, decay=5.0, partials=(1.0, 0.6, 0.3, 0.2)))
write("Bells", "Bell.wav", tone([C5], 1.5, decay=6.0, partials=(1.0, 0.0, 0.7, 0.0, 0.4)))
write("Nature", "Breeze.wav", noise(1.5, 0.02, decay=1.0))
write("Nature", "Surf.wav", noise(1.5, 0.15, decay=2.0, seed=11))
write("Effects", "Whoosh.wav", noise(0.6, 0.3, decay=3.0, seed=3))
write("Effects", "Drum.wav", [s * envelope(i, 4000, attack=0.0, decay=6.0) for i, s in enumerate(tone([80.0], 0.4, decay=8.0))])
write("Music", "Chord.wav", tone([C4, E4, G4], 1.5, decay=2.0))
write("My Sounds", "Click.wav", tone([1500.0], 0.05, decay=10.0))
sys.exit(0)
