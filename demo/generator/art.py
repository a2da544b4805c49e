"""The demo's pictures: backgrounds, the two characters, fireflies and chapter cards.

Backgrounds are 640x480 and opaque. Characters are 200x360 sprites on the key colour, in
three expressions each (a blink animation switches between the open and closed eyes of the
same pose). Firefly frames are wide strips on the key colour that an animation shows in turn.
Chapter cards come in English and, for the Japanese route, in Japanese.
"""

import random

from pictures import KEY, WIDE, Canvas, blend, draw_text, text_width

W, H = 640, 480


def stars(canvas, count, seed, top, bottom, colours):
    rng = random.Random(seed)
    for _ in range(count):
        x, y = rng.randrange(W), rng.randrange(top, bottom)
        c = rng.choice(colours)
        canvas.put(x, y, c)
        if rng.random() < 0.2:
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                canvas.put(x + dx, y + dy, blend(c, (0, 0, 0), 0.5))


def sea(canvas, top, stops, glint, seed):
    canvas.vertical_gradient(stops, top, H)
    rng = random.Random(seed)
    for y in range(top + 4, H, 6):
        depth = (y - top) / (H - top)
        for _ in range(int(6 + 10 * depth)):
            x = rng.randrange(W)
            length = int(8 + 40 * depth * rng.random())
            canvas.span(y, x, x + length, glint)


def lighthouse(canvas, x, base, height, body, stripe, lamp, beam=None):
    """A tapering tower with two stripes, a gallery, a lamp house and a roof."""
    half_bottom, half_top = height * 0.14, height * 0.09
    top = base - height
    if beam:
        canvas.polygon([(x, top - 12), (x - 330, top - 70), (x - 330, top + 30)], beam)
        canvas.polygon([(x, top - 12), (x + 200, top - 40), (x + 200, top + 10)], beam)
    canvas.polygon([(x - half_bottom, base), (x - half_top, top), (x + half_top, top),
                    (x + half_bottom, base)], body)
    for k in (0.3, 0.65):
        y0 = base - height * k
        y1 = y0 - height * 0.1
        w0 = half_bottom + (half_top - half_bottom) * k
        w1 = half_bottom + (half_top - half_bottom) * (k + 0.1)
        canvas.polygon([(x - w0, y0), (x - w1, y1), (x + w1, y1), (x + w0, y0)], stripe)
    canvas.rect(int(x - half_top - 6), int(top - 4), int(2 * half_top + 12), 6, stripe)
    canvas.rect(int(x - half_top + 3), int(top - 24), int(2 * half_top - 6), 20, lamp)
    canvas.polygon([(x - half_top - 2, top - 24), (x, top - 40), (x + half_top + 2, top - 24)],
                   stripe)


def cliff(canvas, colour, edge):
    canvas.polygon([(360, H), (380, 330), (430, 300), (520, 285), (640, 280), (640, H)], colour)
    canvas.polygon([(380, 330), (430, 300), (520, 285), (640, 280), (640, 290), (520, 295),
                    (432, 309), (384, 338)], edge)


def title():
    c = Canvas(W, H)
    c.vertical_gradient([(0, (14, 12, 40)), (0.6, (58, 36, 92)), (1, (20, 24, 56))])
    stars(c, 260, 1, 0, 300, [(255, 255, 230), (200, 210, 255), (255, 220, 180)])
    sea(c, 330, [(0, (30, 30, 80)), (1, (10, 12, 36))], (70, 60, 130), 2)
    cliff(c, (18, 16, 34), (40, 34, 70))
    lighthouse(c, 540, 285, 170, (40, 36, 70), (28, 24, 50), (255, 230, 140),
               beam=(70, 60, 120))
    word = "TIRNEL"
    draw_text(c, word, (W - text_width(word, 10)) // 2 - 60, 80, 10, (250, 236, 200),
              shadow=(40, 20, 60))
    word = "DEMO"
    draw_text(c, word, (W - text_width(word, 5)) // 2 - 60, 170, 5, (200, 180, 240),
              shadow=(40, 20, 60))
    return c


def dawn():
    c = Canvas(W, H)
    c.vertical_gradient([(0, (40, 56, 120)), (0.45, (200, 120, 130)), (0.62, (255, 200, 140)),
                         (0.63, (255, 214, 160))], 0, 300)
    c.circle(200, 300, 56, (255, 236, 190))
    c.circle(200, 300, 44, (255, 250, 225))
    sea(c, 300, [(0, (120, 110, 150)), (1, (40, 50, 100))], (255, 210, 170), 3)
    cliff(c, (60, 96, 60), (110, 150, 80))
    lighthouse(c, 560, 282, 190, (240, 240, 232), (200, 50, 50), (255, 240, 170))
    return c


def room():
    c = Canvas(W, H)
    c.vertical_gradient([(0, (110, 76, 56)), (1, (70, 46, 36))], 0, 380)
    c.rect(70, 50, 500, 220, (60, 40, 30))
    window = Canvas(484, 204)
    window.vertical_gradient([(0, (110, 170, 230)), (0.7, (200, 226, 250)), (1, (60, 120, 170))])
    c.blit(window, 78, 58)
    c.rect(78, 200, 484, 62, (60, 120, 170))
    for x in (198, 318, 438):
        c.rect(x, 58, 8, 204, (60, 40, 30))
    c.rect(78, 156, 484, 8, (60, 40, 30))
    c.vertical_gradient([(0, (150, 100, 60)), (1, (100, 64, 40))], 380, H)
    for y in range(392, H, 22):
        c.rect(0, y, W, 2, (80, 50, 32))
    c.rect(270, 300, 100, 90, (90, 90, 96))
    c.circle(320, 250, 74, (120, 120, 110))
    for r, colour in ((66, (255, 236, 170)), (50, (255, 246, 200)), (30, (255, 255, 235))):
        c.circle(320, 250, r, colour)
    for r in (58, 40):
        c.arc(320, 250, r, r, 0, 360, 2, (230, 200, 120))
    return c


def night():
    c = Canvas(W, H)
    c.vertical_gradient([(0, (4, 6, 24)), (1, (24, 34, 76))], 0, 310)
    stars(c, 420, 4, 0, 300, [(255, 255, 240), (180, 200, 255), (255, 230, 200)])
    c.circle(120, 90, 36, (250, 246, 220))
    c.circle(136, 80, 32, (8, 12, 36))
    sea(c, 310, [(0, (20, 30, 70)), (1, (4, 8, 24))], (60, 80, 140), 5)
    cliff(c, (12, 20, 18), (24, 40, 30))
    lighthouse(c, 560, 282, 190, (70, 76, 90), (40, 20, 30), (255, 240, 160),
               beam=(60, 66, 100))
    return c


def seaview():
    c = Canvas(W, H)
    c.vertical_gradient([(0, (100, 160, 236)), (1, (210, 234, 255))], 0, 240)
    for cx, cy, s in ((120, 70, 1.0), (420, 110, 0.8), (560, 50, 0.6)):
        for dx, dy, r in ((0, 0, 30), (28, 6, 24), (-26, 8, 22), (52, 12, 16)):
            c.ellipse(cx + dx * s, cy + dy * s, r * 1.6 * s, r * s, (250, 252, 255))
    for gx, gy in ((300, 90), (330, 110), (270, 120)):
        c.arc(gx - 8, gy, 8, 6, 200, 340, 2, (60, 60, 70))
        c.arc(gx + 8, gy, 8, 6, 200, 340, 2, (60, 60, 70))
    sea(c, 240, [(0, (40, 130, 190)), (1, (16, 66, 126))], (180, 220, 245), 6)
    return c


def sunset():
    c = Canvas(W, H)
    c.vertical_gradient([(0, (60, 40, 100)), (0.55, (240, 110, 70)), (1, (255, 196, 110))],
                        0, 300)
    c.circle(320, 300, 70, (255, 220, 140))
    c.circle(320, 300, 56, (255, 240, 190))
    sea(c, 300, [(0, (160, 80, 80)), (1, (50, 30, 60))], (255, 180, 110), 7)
    cliff(c, (40, 24, 36), (80, 44, 56))
    lighthouse(c, 560, 282, 190, (70, 40, 56), (40, 20, 30), (255, 230, 150))
    return c


BACKGROUNDS = {
    "title.png": title,
    "dawn.png": dawn,
    "room.png": room,
    "night.png": night,
    "sea.png": seaview,
    "sunset.png": sunset,
}

OUTLINE = (40, 28, 40)
SKIN = (255, 226, 204)


def outlined_ellipse(c, cx, cy, rx, ry, colour):
    c.ellipse(cx, cy, rx + 2, ry + 2, OUTLINE)
    c.ellipse(cx, cy, rx, ry, colour)


def outlined_polygon(c, points, colour):
    c.polygon(points, colour)
    for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
        c.line(x0, y0, x1, y1, 3, OUTLINE)


def eyes(c, state, iris):
    for ex in (80, 120):
        if state == "open":
            c.ellipse(ex, 118, 10, 12, OUTLINE)
            c.ellipse(ex, 119, 8, 10, (255, 255, 255))
            c.ellipse(ex, 121, 6, 8, iris)
            c.ellipse(ex, 122, 3, 4, OUTLINE)
            c.circle(ex - 3, 116, 2, (255, 255, 255))
        elif state == "closed":
            c.arc(ex, 114, 9, 7, 20, 160, 3, OUTLINE)
        else:  # smiling: eyes curved the other way, and a blush
            c.arc(ex, 124, 9, 7, 200, 340, 3, OUTLINE)
            c.ellipse(ex + (-8 if ex < 100 else 8), 138, 8, 4, (255, 180, 186))


def mouth(c, state):
    if state == "smile":
        c.ellipse(100, 146, 10, 7, OUTLINE)
        c.ellipse(100, 147, 8, 5, (210, 80, 90))
        c.rect(90, 138, 21, 8, SKIN)
    else:
        c.arc(100, 140, 7, 4, 20, 160, 2, OUTLINE)


def character(who, expression):
    """who is "mio" or "ren"; expression is "open", "closed" or "smile"."""
    c = Canvas(200, 360, KEY)
    if who == "mio":
        hair, hair_dark, iris = (236, 120, 160), (190, 80, 120), (70, 130, 200)
        outlined_ellipse(c, 100, 120, 64, 74, hair)
        outlined_polygon(c, [(38, 120), (162, 120), (170, 250), (30, 250)], hair)
        outlined_polygon(c, [(30, 360), (44, 210), (70, 188), (130, 188), (156, 210),
                             (170, 360)], (250, 250, 255))
        outlined_polygon(c, [(70, 188), (100, 240), (130, 188), (150, 200), (100, 262),
                             (50, 200)], (60, 90, 170))
        c.polygon([(92, 240), (108, 240), (112, 262), (88, 262)], (220, 50, 70))
    else:
        hair, hair_dark, iris = (50, 64, 110), (30, 40, 76), (120, 90, 60)
        outlined_ellipse(c, 100, 96, 58, 56, hair)
        outlined_polygon(c, [(26, 360), (40, 208), (72, 186), (128, 186), (160, 208),
                             (174, 360)], (60, 110, 90))
        outlined_polygon(c, [(72, 186), (100, 236), (128, 186)], (240, 240, 236))
        for y in (260, 296, 332):
            c.circle(100, y, 5, (230, 200, 110))
    c.rect(88, 160, 25, 32, SKIN)
    outlined_ellipse(c, 100, 118, 50, 56, SKIN)
    if who == "mio":
        c.polygon([(48, 100), (60, 64), (100, 52), (140, 64), (152, 100), (132, 84),
                   (112, 96), (96, 82), (76, 98), (62, 86)], hair)
    else:
        c.polygon([(48, 104), (54, 62), (100, 46), (146, 62), (152, 104), (140, 80),
                   (126, 98), (116, 76), (100, 96), (86, 74), (72, 98), (60, 80)], hair)
    c.arc(100, 70, 34, 16, 200, 340, 3, hair_dark)
    eyes(c, expression, iris)
    mouth(c, "smile" if expression == "smile" else "plain")
    return c


SPRITES = {
    "mio_open.png": ("mio", "open"),
    "mio_closed.png": ("mio", "closed"),
    "mio_smile.png": ("mio", "smile"),
    "ren_normal.png": ("ren", "open"),
    "ren_closed.png": ("ren", "closed"),
    "ren_smile.png": ("ren", "smile"),
}


def firefly_frame(seed):
    """A 640x300 strip with a few glowing dots, on the key colour."""
    c = Canvas(W, 300, KEY)
    rng = random.Random(seed)
    for _ in range(9):
        x, y = rng.randrange(20, W - 20), rng.randrange(20, 280)
        r = rng.choice((5, 6, 8))
        c.circle(x, y, r + 3, (70, 96, 30))
        c.circle(x, y, r, (180, 230, 70))
        c.circle(x, y, max(2, r // 2), (250, 255, 190))
    return c


FIREFLY_FRAMES = {f"firefly{n}.png": n for n in range(1, 5)}


def card_banner():
    """A banner with rounded corners (the corners are key colour)."""
    c = Canvas(400, 80, KEY)
    c.rect(6, 0, 388, 80, (210, 180, 110))
    c.rect(0, 6, 400, 68, (210, 180, 110))
    for cx, cy in ((6, 6), (393, 6), (6, 73), (393, 73)):
        c.circle(cx, cy, 6, (210, 180, 110))
    c.rect(4, 4, 392, 72, (24, 28, 60))
    return c


def card(first, second):
    """A banner with two lines of capital letters, the first one larger."""
    c = card_banner()
    draw_text(c, first, (400 - text_width(first, 4)) // 2, 12, 4, (250, 230, 170))
    draw_text(c, second, (400 - text_width(second, 3)) // 2, 48, 3, (190, 200, 240))
    return c


def card_ja(first, second):
    """The same banner with two lines of Japanese in the wide pixel font."""
    c = card_banner()
    for text, y, colour in ((first, 9, (250, 230, 170)), (second, 44, (190, 200, 240))):
        draw_text(c, text, (400 - text_width(text, 2, WIDE)) // 2, y, 2, colour, font=WIDE)
    return c


CARDS = {
    "card_ch1.png": ("CHAPTER 1", "DAWN"),
    "card_ch2.png": ("CHAPTER 2", "NIGHT"),
    "card_end.png": ("THE END", "THANK YOU"),
    "card_epilogue.png": ("EPILOGUE", "ONE YEAR LATER"),
}

# The Japanese route's cards say the same in Japanese.
CARDS_JA = {
    "card_ch1_ja.png": ("第1章", "夜明け"),
    "card_ch2_ja.png": ("第2章", "夜"),
    "card_end_ja.png": ("おわり", "ありがとう"),
    "card_epilogue_ja.png": ("エピローグ", "一年後"),
}


def blink_document(open_image, closed_image, waits):
    """An ImageTransition: the open eyes wait a random while, blink, sometimes twice."""
    wait_lines = "\n".join(f'    <wait rate="{rate}">{ms}</wait>' for ms, rate in waits)
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<!-- Blinking: the eyes stay open for a weighted random time, close for a moment, and now
     and then blink twice. Only this layer is redrawn on a frame change. -->
<ImageTransition>
  <UpdateLowerLayer>false</UpdateLowerLayer>
  <Frame id="open">
    <image x="0" y="0">{open_image}</image>
{wait_lines}
    <next>closed</next>
  </Frame>
  <Frame id="closed">
    <image x="0" y="0">{closed_image}</image>
    <wait>120</wait>
    <next rate="4">open</next>
    <next rate="1">reopen</next>
  </Frame>
  <Frame id="reopen">
    <image x="0" y="0">{open_image}</image>
    <wait>160</wait>
    <next>closed again</next>
  </Frame>
  <Frame id="closed again">
    <image x="0" y="0">{closed_image}</image>
    <wait>110</wait>
    <next>open</next>
  </Frame>
</ImageTransition>
"""


def firefly_document():
    frames = []
    names = list(FIREFLY_FRAMES)
    for n, name in enumerate(names):
        others = [names.index(o) + 1 for o in names if o != name]
        nexts = "\n".join(f'    <next rate="{3 if k == (n + 1) % 4 + 1 else 1}">f{k}</next>'
                          for k in others)
        frames.append(f"""  <Frame id="f{n + 1}">
    <image x="{(n % 2) * 6}" y="{150 + (n // 2) * 4}">{name}</image>
    <wait rate="2">300</wait>
    <wait rate="1">650</wait>
{nexts}
  </Frame>""")
    body = "\n".join(frames)
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<!-- Fireflies: four strips of glowing dots drift by in a random order, most often to the
     next strip. The dots move over the layers below, so every frame change rebuilds the
     whole picture. -->
<ImageTransition>
  <UpdateLowerLayer>true</UpdateLowerLayer>
{body}
</ImageTransition>
"""


DOCUMENTS = {
    "mio_blink.xml": lambda: blink_document("mio_open.png", "mio_closed.png",
                                            ((2600, 3), (1400, 1), (4200, 1))),
    "ren_blink.xml": lambda: blink_document("ren_normal.png", "ren_closed.png",
                                            ((3200, 2), (1800, 1))),
    "fireflies.xml": firefly_document,
}

