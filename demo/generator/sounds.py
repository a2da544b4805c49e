"""Synthesised music and sound effects for the demo, with the Python standard library only.

Everything is mono and 16-bit: sound effects at 22050 Hz, music at 44100 Hz, the rate the
engine opens the audio device at. The mixer plays music for as long as the reader reads, so
it must cost little: a piece at the device's rate is only decoded, while one at half the rate
is also resampled, which costs the mixer more than the decoding of the extra samples. Music is
built on a circular buffer: a note that rings past the end of the piece continues at its
beginning, so the piece loops without a seam. The music is encoded to Ogg Vorbis with oggenc (vorbis-tools), a tool needed only to regenerate
the demo, never to play it; sound effects stay plain WAV files.
"""

import math
import os
import random
import struct
import subprocess
import tempfile

RATE = 22050
MUSIC_RATE = 44100

NOTE_OFFSETS = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}


def frequency(note):
    """The frequency of a note name such as A4, C#5 or Bb3 (equal temperament, A4 = 440 Hz)."""
    semitone = NOTE_OFFSETS[note[0]]
    rest = note[1:]
    if rest.startswith("#"):
        semitone += 1
        rest = rest[1:]
    elif rest.startswith("b"):
        semitone -= 1
        rest = rest[1:]
    octave = int(rest)
    return 440.0 * 2 ** ((semitone + 12 * (octave - 4)) / 12)


def add_note(buffer, start, length, freq, volume, attack=0.02, release=0.3, timbre=(1.0,),
             circular=True, rate=RATE):
    """Adds a note with a linear attack, a sustained body and an exponential release."""
    total = int((length + release) * rate)
    first = int(start * rate)
    body = int(length * rate)
    rise = max(1, int(attack * rate))
    n = len(buffer)
    for i in range(total):
        if i < rise:
            env = i / rise
        elif i < body:
            env = 1.0
        else:
            env = math.exp(-5.0 * (i - body) / max(1, total - body))
        t = i / rate
        s = sum(a * math.sin(2 * math.pi * freq * (k + 1) * t) for k, a in enumerate(timbre))
        j = first + i
        if circular:
            j %= n
        elif j >= n:
            break
        buffer[j] += volume * env * s


def add_bell(buffer, start, freq, volume, decay=0.5, circular=False, rate=RATE):
    """A struck tone: inharmonic partials that die away."""
    partials = ((1.0, 1.0), (2.76, 0.4), (5.4, 0.2))
    # The strike rises over 40 samples at the effects' rate, the same time at any rate.
    rise = 40 * rate / RATE
    for i in range(int(decay * 4 * rate)):
        j = int(start * rate) + i
        if circular:
            j %= len(buffer)
        elif j >= len(buffer):
            break
        t = i / rate
        env = math.exp(-t / decay) * min(1.0, i / rise)
        buffer[j] += volume * env * sum(a * math.sin(2 * math.pi * freq * m * t)
                                        for m, a in partials)


def add_thump(buffer, start, length, volume, seed, brightness=0.15, pitch=90.0):
    """A short knock or footstep: low-passed noise and a falling low tone."""
    rng = random.Random(seed)
    smooth = 0.0
    for i in range(int(length * RATE)):
        j = int(start * RATE) + i
        if j >= len(buffer):
            break
        t = i / RATE
        env = math.exp(-t / (length / 5))
        smooth += brightness * (rng.uniform(-1, 1) - smooth)
        tone = math.sin(2 * math.pi * pitch * (1 - 0.5 * t / length) * t)
        buffer[j] += volume * env * (0.6 * smooth * 4 + 0.5 * tone)


def add_wash(buffer, start, length, volume, seed):
    """The sound of a wave: noise that swells and falls, filtered ever darker."""
    rng = random.Random(seed)
    smooth = 0.0
    for i in range(int(length * RATE)):
        j = int(start * RATE) + i
        if j >= len(buffer):
            break
        x = i / (length * RATE)
        env = math.sin(math.pi * x) ** 2
        smooth += (0.5 - 0.4 * x) * (rng.uniform(-1, 1) - smooth)
        buffer[j] += volume * env * smooth


def wav_bytes(buffer, loudness=0.8, rate=RATE):
    """16-bit PCM, scaled so that the loudest sample reaches the given share of full scale."""
    peak = max(1e-9, max(abs(s) for s in buffer))
    scale = loudness / peak * 32767
    data = b"".join(struct.pack("<h", int(max(-32767, min(32767, s * scale)))) for s in buffer)
    header = (b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE" + b"fmt " +
              struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16) +
              b"data" + struct.pack("<I", len(data)))
    return header + data


def ogg_bytes(buffer, serial, quality="0"):
    """Encodes with oggenc; the fixed serial number keeps the output the same on every run."""
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "in.wav")
        target = os.path.join(work, "out.ogg")
        with open(source, "wb") as f:
            # Music stays below the sound effects, which play over it.
            f.write(wav_bytes(buffer, loudness=0.5, rate=MUSIC_RATE))
        subprocess.run(["oggenc", "--quiet", "-q", quality, "-s", str(serial), "-o", target,
                        source], check=True)
        with open(target, "rb") as f:
            return f.read()


def chord_loop(progression, beat, melody, pad_timbre, pluck_timbre, pad_volume=0.16,
               pluck_volume=0.12, bell_volume=0.16):
    """A looping piece: one chord per bar of four beats, an arpeggio, and a bell melody.

    progression lists the chords as note names; melody lists (beat, note) pairs."""
    bar = 4 * beat
    buffer = [0.0] * int(len(progression) * bar * MUSIC_RATE)
    for n, chord in enumerate(progression):
        start = n * bar
        for note in chord:
            add_note(buffer, start, bar * 0.9, frequency(note), pad_volume, attack=0.3,
                     release=0.6, timbre=pad_timbre, rate=MUSIC_RATE)
        for step in range(8):
            note = chord[step % len(chord)] if step < 4 else chord[(7 - step) % len(chord)]
            f = frequency(note) * 2
            add_note(buffer, start + step * beat / 2, beat * 0.3, f, pluck_volume,
                     attack=0.005, release=0.25, timbre=pluck_timbre, rate=MUSIC_RATE)
    for at, note in melody:
        add_bell(buffer, at * beat, frequency(note), bell_volume, circular=True,
                 rate=MUSIC_RATE)
    return buffer
