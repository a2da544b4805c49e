#!/usr/bin/env python3
"""Writes the demo game "The Lighthouse at Cape Tirnel" into demo/game/{ga,ma,sa,ta}.

Everything in the game is made here: pictures are drawn and written as PNG files, music and
sound effects are synthesised, and the configuration documents are written from the tables
below. The scenario files come from scenario/ beside this script. The finished game is then
checked with the engine's own checker, tirnel-check (built by `make build`; the environment
variable TIRNEL_CHECK may name another binary), which must find nothing.
Only the Python standard library is used, plus oggenc (Debian package vorbis-tools) to
encode the music; both are needed only to regenerate the game, not to play it. The output is
the same on every run, so a regenerated game shows no difference in version control.

    python3 demo/generator/make_demo.py [output directory, default demo/game]
"""

import os
import subprocess
import sys

import art
import sounds
from pictures import png_keyed, png_rgb

HERE = os.path.dirname(os.path.abspath(__file__))

# name, priority, isUpdateLowerLayer, isClearUpperLayer, updateFromPriority, x, y, w, h
LAYERS = [
    # A new background empties every layer above it and redraws the whole picture.
    ("bg", 0, True, True, None, 0, 0, 640, 480),
    # The characters are colour-keyed; when one changes (or leaves), the picture is rebuilt
    # from the background up, so nothing of the old sprite stays behind.
    ("mio", 10, False, False, 0, 40, 120, 200, 360),
    ("ren", 10, False, False, 0, 400, 120, 200, 360),
    # The animation layer: fireflies over the characters.
    ("effect", 20, False, False, 0, 0, 0, 640, 480),
    # Chapter cards; removing one redraws everything below it.
    ("card", 30, True, False, None, 120, 40, 400, 80),
]

# name, type: a global keeps its value across plays in GlobalSave.xml.
VARIABLES = [
    ("counter", "global"),  # how many times the game has been started
    ("cleared", "global"),  # 1 once the end has been reached: opens the epilogue
    ("lang", "local"),      # 0 English, 1 Japanese
    ("tea", "local"),       # 1 once the tea is made
    ("trust", "local"),     # raised by friendly choices; picks the warmer lines
]

SETTINGS = """<?xml version="1.0" encoding="UTF-8"?>
<Settings>
  <MenuMessageList>
    <menuMessage type="yes">Yes / はい</menuMessage>
    <menuMessage type="no">No / いいえ</menuMessage>
    <menuMessage type="save">Save / セーブ</menuMessage>
    <menuMessage type="load">Load / ロード</menuMessage>
    <menuMessage type="credit">Credits / クレジット</menuMessage>
  </MenuMessageList>
  <SaveInfomation>
    <seveMax>8</seveMax>
    <seveName>%year%/%month%/%day% %hour%:%minute% %chapter%</seveName>
    <saveNameAbsence>- empty / 空き -</saveNameAbsence>
  </SaveInfomation>
  <creditMessage>The Lighthouse at Cape Tirnel
A demo game for the Tirnel engine
----------
Story, pictures, music and sounds were all
made for this demo by its generator script.
ストーリー、絵、音楽、効果音はすべて
このデモ用に生成スクリプトで作られました。
----------
Powered by SDL 1.2, SDL_image, SDL_mixer and SDL_ttf
Thanks for playing / 遊んでくれてありがとう
</creditMessage>
  <Comforts>
    <smoothText>shadow #1a1a2e</smoothText>
    <clickMarker>800</clickMarker>
    <textSpeed>150</textSpeed>
    <backlog/>
    <skip/>
    <auto>1500</auto>
    <hideWindow/>
    <quickSave/>
    <windowScale>1</windowScale>
  </Comforts>
</Settings>
"""


def flag(value):
    return "true" if value else "false"


def layers_xml():
    out = ['<?xml version="1.0" encoding="UTF-8"?>', "<LayerList>"]
    for name, priority, lower, upper, update_from, x, y, w, h in LAYERS:
        out.append("  <Layer>")
        out.append(f"    <name>{name}</name>")
        out.append(f"    <isUpdateLowerLayer>{flag(lower)}</isUpdateLowerLayer>")
        out.append(f"    <isClearUpperLayer>{flag(upper)}</isClearUpperLayer>")
        if update_from is not None:
            out.append(f"    <updateFromPriority>{update_from}</updateFromPriority>")
        for field, value in (("priority", priority), ("x", x), ("y", y), ("width", w),
                             ("height", h)):
            out.append(f"    <{field}>{value}</{field}>")
        out.append("  </Layer>")
    out.append("</LayerList>")
    return "\n".join(out) + "\n"


def variables_xml():
    out = ['<?xml version="1.0" encoding="UTF-8"?>', "<VariableList>"]
    out += [f'  <variable type="{kind}">{name}</variable>' for name, kind in VARIABLES]
    out.append("</VariableList>")
    return "\n".join(out) + "\n"


def pictures():
    files = {name: png_rgb(draw()) for name, draw in art.BACKGROUNDS.items()}
    for name, (who, expression) in art.SPRITES.items():
        files[name] = png_keyed(art.character(who, expression))
    for name, seed in art.FIREFLY_FRAMES.items():
        files[name] = png_keyed(art.firefly_frame(seed))
    for name, (first, second) in art.CARDS.items():
        files[name] = png_keyed(art.card(first, second))
    for name, (first, second) in art.CARDS_JA.items():
        files[name] = png_keyed(art.card_ja(first, second))
    for name, document in art.DOCUMENTS.items():
        files[name] = document().encode("utf-8")
    return files


def music():
    pad = (1.0, 0.3, 0.12)
    pluck = (1.0, 0.5, 0.25, 0.1)
    theme = sounds.chord_loop(
        [("C4", "E4", "G4"), ("G3", "B3", "D4"), ("A3", "C4", "E4"), ("F3", "A3", "C4")],
        0.42, [(0, "E5"), (2, "G5"), (4, "D5"), (6, "B4"), (8, "C5"), (10, "E5"), (12, "C5"),
               (14, "A4")], pad, pluck)
    night = sounds.chord_loop(
        [("A3", "C4", "E4"), ("F3", "A3", "C4"), ("C4", "E4", "G4"), ("G3", "B3", "D4")],
        0.6, [(0, "A5"), (3, "E5"), (4, "F5"), (7, "C5"), (8, "E5"), (11, "G5"), (12, "D5")],
        (1.0, 0.15), (1.0, 0.2), pad_volume=0.14, pluck_volume=0.07, bell_volume=0.12)
    lively = sounds.chord_loop(
        [("F4", "A4", "C5"), ("G4", "B4", "D5"), ("E4", "G4", "B4"), ("A4", "C5", "E5")],
        0.3, [(0, "C6"), (1, "A5"), (2, "F5"), (4, "D6"), (5, "B5"), (6, "G5"), (8, "B5"),
              (10, "E6"), (12, "C6"), (13, "A5"), (14, "E5")], pad, pluck,
        pluck_volume=0.14)
    return {
        "theme.ogg": sounds.ogg_bytes(theme, 1001),
        "night.ogg": sounds.ogg_bytes(night, 1002),
        "lively.ogg": sounds.ogg_bytes(lively, 1003),
    }


def effects():
    def empty(seconds):
        return [0.0] * int(seconds * sounds.RATE)

    chime = empty(1.2)
    sounds.add_bell(chime, 0.0, sounds.frequency("E6"), 0.5, decay=0.25)
    sounds.add_bell(chime, 0.18, sounds.frequency("C6"), 0.5, decay=0.3)
    step = empty(0.7)
    for n, at in enumerate((0.0, 0.34)):
        sounds.add_thump(step, at, 0.16, 0.8, seed=10 + n, brightness=0.35, pitch=140)
    knock = empty(0.6)
    for n, at in enumerate((0.0, 0.2)):
        sounds.add_thump(knock, at, 0.14, 1.0, seed=20 + n, brightness=0.12, pitch=80)
    wave = empty(1.8)
    sounds.add_wash(wave, 0.0, 1.8, 1.0, seed=30)
    return {name: sounds.wav_bytes(buffer) for name, buffer in
            (("chime.wav", chime), ("step.wav", step), ("knock.wav", knock),
             ("wave.wav", wave))}


def scenario_files():
    folder = os.path.join(HERE, "scenario")
    files = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            files[name] = f.read()
    return files


def write_archive(root, archive, files):
    folder = os.path.join(root, archive)
    os.makedirs(folder, exist_ok=True)
    for stale in set(os.listdir(folder)) - set(files):
        os.remove(os.path.join(folder, stale))
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "game")
    archives = {"ga": pictures(), "ma": music(), "sa": effects()}
    scenarios = scenario_files()
    archives["ta"] = {name: text.encode("utf-8") for name, text in scenarios.items()}
    archives["ta"].update({
        "Layers.xml": layers_xml().encode("utf-8"),
        "Variables.xml": variables_xml().encode("utf-8"),
        "Settings.xml": SETTINGS.encode("utf-8"),
    })
    total = 0
    for archive, files in archives.items():
        write_archive(root, archive, files)
        size = sum(len(data) for data in files.values())
        total += size
        print(f"{archive}: {len(files)} files, {size // 1024} KiB")
    print(f"total: {total // 1024} KiB")
    return check(root)


def check(root):
    """Runs tirnel-check over the written game; any finding fails the generation."""
    checker = os.environ.get("TIRNEL_CHECK") or os.path.join(
        HERE, "..", "..", "build", "tools", "check", "tirnel-check")
    if not os.access(checker, os.X_OK):
        print(f"cannot check the game: no {checker} (run `make build` first)", file=sys.stderr)
        return 1
    result = subprocess.run([checker, root], capture_output=True, text=True)
    if result.returncode != 0 or result.stdout:
        print(result.stdout + result.stderr, file=sys.stderr, end="")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
