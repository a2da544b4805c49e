"""Drawing and PNG writing for the demo's pictures, with the Python standard library only.

A Canvas is a plain RGB pixel array with a handful of filled shapes. Backgrounds are written
as truecolour PNG files. Sprites are drawn on a key colour and written as palette PNG files
whose palette entry 0 is that key colour, marked fully transparent by a tRNS chunk: the image
loader turns such an entry into the surface's colour key, so the layer shows what lies below.
"""

import math
import struct
import zlib

KEY = (255, 0, 255)


class Canvas:
    def __init__(self, width, height, colour=(0, 0, 0)):
        self.width = width
        self.height = height
        self.pixels = bytearray(bytes(colour) * (width * height))

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            i = (y * self.width + x) * 3
            self.pixels[i:i + 3] = bytes(colour)

    def get(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def span(self, y, x0, x1, colour):
        """Fills the pixels x0..x1 (inclusive) of row y."""
        if not 0 <= y < self.height:
            return
        x0 = max(0, int(x0))
        x1 = min(self.width - 1, int(x1))
        if x1 < x0:
            return
        i = (y * self.width + x0) * 3
        self.pixels[i:i + 3 * (x1 - x0 + 1)] = bytes(colour) * (x1 - x0 + 1)

    def rect(self, x, y, w, h, colour):
        for row in range(max(0, y), min(self.height, y + h)):
            self.span(row, x, x + w - 1, colour)

    def vertical_gradient(self, stops, top=0, bottom=None):
        """Fills rows top..bottom with colours interpolated between (position, colour) stops."""
        bottom = self.height if bottom is None else bottom
        for y in range(top, bottom):
            t = (y - top) / max(1, bottom - top - 1)
            self.span(y, 0, self.width - 1, blend_stops(stops, t))

    def ellipse(self, cx, cy, rx, ry, colour):
        for y in range(int(cy - ry), int(cy + ry) + 1):
            dy = (y - cy) / ry
            if abs(dy) > 1:
                continue
            half = rx * math.sqrt(1 - dy * dy)
            self.span(y, round(cx - half), round(cx + half), colour)

    def circle(self, cx, cy, r, colour):
        self.ellipse(cx, cy, r, r, colour)

    def polygon(self, points, colour):
        """Even-odd scanline fill of a closed polygon."""
        ys = [p[1] for p in points]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            yc = y + 0.5
            crossings = []
            for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
                if (y0 <= yc < y1) or (y1 <= yc < y0):
                    crossings.append(x0 + (yc - y0) * (x1 - x0) / (y1 - y0))
            crossings.sort()
            for a, b in zip(crossings[0::2], crossings[1::2]):
                self.span(y, round(a), round(b) - 1, colour)

    def line(self, x0, y0, x1, y1, width, colour):
        """A thick line, stamped with discs along its length."""
        steps = max(1, int(math.hypot(x1 - x0, y1 - y0)))
        for s in range(steps + 1):
            t = s / steps
            self.circle(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, colour)

    def arc(self, cx, cy, rx, ry, start, end, width, colour):
        """A thick elliptical arc from angle start to end (degrees, 0 = right, 90 = down)."""
        steps = max(4, int((end - start) / 4))
        points = []
        for s in range(steps + 1):
            a = math.radians(start + (end - start) * s / steps)
            points.append((cx + rx * math.cos(a), cy + ry * math.sin(a)))
        for (xa, ya), (xb, yb) in zip(points, points[1:]):
            self.line(xa, ya, xb, yb, width, colour)

    def blit(self, other, x, y, key=KEY):
        """Copies another canvas onto this one, leaving out its key-coloured pixels."""
        for row in range(other.height):
            for col in range(other.width):
                c = other.get(col, row)
                if c != key:
                    self.put(x + col, y + row, c)


def blend(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def blend_stops(stops, t):
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            return blend(c0, c1, 0 if p1 == p0 else (t - p0) / (p1 - p0))
    return stops[-1][1]


# A 5x7 pixel font for the few words drawn into pictures (title, chapter cards).
GLYPHS = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "G": ["01111", "10000", "10000", "10111", "10001", "10001", "01111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "W": ["10001", "10001", "10001", "10101", "10101", "11011", "10001"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00110", "01000", "10000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "-": ["00000", "00000", "00000", "11111", "00000", "00000", "00000"],
    " ": ["00000"] * 7,
}


# A 14x14 pixel font for the Japanese chapter cards: only the characters they need.
WIDE_GLYPHS = {
    "第": [
        "..#.......#...", ".#####...#####",
        "#...#...#...#.", "......#.......",
        ".###########..", "......#....#..",
        ".###########..", ".#....#.......",
        ".############.", ".....##.....#.",
        "....#.#.....#.", "...#..#....#..",
        ".##...#..##...", "......#.......",
    ],
    "章": [
        "......#.......", ".############.",
        "...#......#...", "....#....#....",
        "##############", "..............",
        "..##########..", "..#........#..",
        "..##########..", "..#........#..",
        "..##########..", "##############",
        "......#.......", "......#.......",
    ],
    "夜": [
        "......#.......", "##############",
        "....#.........", "...#..#.......",
        "..##..#######.", ".#.#.#.....#..",
        "...#.#.#..#...", "...#....##....",
        "...#....##....", "...#...#..#...",
        "...#..#....#..", "...#.#......##",
        "...#..........", "..............",
    ],
    "明": [
        ".......######.", "####...#....#.",
        "#..#...#....#.", "#..#...######.",
        "####...#....#.", "#..#...#....#.",
        "#..#...######.", "####...#....#.",
        "#......#....#.", "......#.....#.",
        ".....#......#.", "....#.......#.",
        "..##.......##.", "..............",
    ],
    "け": [
        ".#............", ".#.......#....",
        ".#.......#....", ".#...########.",
        ".#.......#....", ".#.......#....",
        ".#.......#....", ".#.......#....",
        ".#.#.....#....", ".##......#....",
        ".#......#.....", ".......#......",
        ".....##.......", "..............",
    ],
    "1": [
        "......#.......", "....###.......",
        "......#.......", "......#.......",
        "......#.......", "......#.......",
        "......#.......", "......#.......",
        "......#.......", "......#.......",
        "......#.......", "....#####.....",
        "..............", "..............",
    ],
    "2": [
        "....####......", "...#....#.....",
        "..#......#....", ".........#....",
        ".........#....", "........#.....",
        ".......#......", "......#.......",
        ".....#........", "....#.........",
        "...#..........", "..########....",
        "..............", "..............",
    ],
    "お": [
        "....#.........", "....#.....#...",
        "#########..#..", "....#.........",
        "....#.####....", "....##....#...",
        "...##......#..", "..#.#......#..",
        ".#..#......#..", ".#..#......#..",
        "..###.....#...", "....#...##....",
        "..............", "..............",
    ],
    "わ": [
        "...#..........", "...#..........",
        "#######.......", "...#..####....",
        "...#.#....#...", "...##......#..",
        "..##.......#..", ".#.#.......#..",
        "#..#.......#..", "...#......#...",
        "...#....##....", "...#..........",
        "..............", "..............",
    ],
    "り": [
        "...#.....#....", "..#......#....",
        "..#......#....", "..#......#....",
        "..#......#....", "..#.#....#....",
        "..##.....#....", "..#......#....",
        ".........#....", "........#.....",
        ".......#......", ".....##.......",
        "..............", "..............",
    ],
    "あ": [
        "....#.........", "##########....",
        "....#.........", "....#...###...",
        "....#..#...#..", "...####.....#.",
        "..#.##......#.", ".#..#.#.....#.",
        ".#..#..#....#.", ".#.#....#..#..",
        "..#......##...", "..............",
        "..............", "..............",
    ],
    "が": [
        "...#......#.#.", "...#.......#.#",
        "#######.#.....", "...#..#..#....",
        "...#..#...#...", "..#...#...#...",
        "..#...#.......", ".#....#.......",
        ".#....#.......", "#....#........",
        "....#.........", "..##..........",
        "..............", "..............",
    ],
    "と": [
        "...#..........", "...#..........",
        "....#....##...", "....#..##.....",
        "....###.......", "...#..........",
        "..#...........", "..#...........",
        "..#...........", "...#..........",
        "....########..", "..............",
        "..............", "..............",
    ],
    "う": [
        "....#####.....", "..............",
        "..............", "...######.....",
        "..#......#....", ".........#....",
        ".........#....", ".........#....",
        "........#.....", ".......#......",
        ".....##.......", "...##.........",
        "..............", "..............",
    ],
    "エ": [
        "..............", "..##########..",
        "......#.......", "......#.......",
        "......#.......", "......#.......",
        "......#.......", "......#.......",
        "......#.......", "......#.......",
        "##############", "..............",
        "..............", "..............",
    ],
    "ピ": [
        "..#.......#...", "..#......#.#..",
        "..#.......#...", "..#.....##....",
        "..#...##......", "..#.##........",
        "..##..........", "..#...........",
        "..#...........", "..#...........",
        "...##########.", "..............",
        "..............", "..............",
    ],
    "ロ": [
        "..............", ".############.",
        ".#..........#.", ".#..........#.",
        ".#..........#.", ".#..........#.",
        ".#..........#.", ".#..........#.",
        ".#..........#.", ".#..........#.",
        ".############.", "..............",
        "..............", "..............",
    ],
    "ー": [
        "..............", "..............",
        "..............", "..............",
        "..............", "..............",
        ".############.", "..............",
        "..............", "..............",
        "..............", "..............",
        "..............", "..............",
    ],
    "グ": [
        "....#.....#.#.", "...#.......#.#",
        "...#######....", "..#......#....",
        ".#.......#....", "#.......#.....",
        ".......#......", "......#.......",
        ".....#........", "....#.........",
        "..##..........", "..............",
        "..............", "..............",
    ],
    "一": [
        "..............", "..............",
        "..............", "..............",
        "..............", "..............",
        "##############", "..............",
        "..............", "..............",
        "..............", "..............",
        "..............", "..............",
    ],
    "年": [
        "...#..........", "..##########..",
        ".#.....#......", "#......#......",
        "...#########..", "...#...#......",
        "...#...#......", "...#...#......",
        "##############", ".......#......",
        ".......#......", ".......#......",
        ".......#......", "..............",
    ],
    "後": [
        "...#....#.....", "..#....#...#..",
        ".#....#...#...", "...#.#####....",
        "..#.....#..#..", ".##.######..#.",
        "#.#....#......", "..#...####....",
        "..#..#....#...", "..#.#.#..#....",
        "..#.....##....", "..#...##..#...",
        "..#.##.....##.", "..............",
    ],
}


class PixelFont:
    """Glyphs of one cell size: rows of "1" or "#" for a dot, "0" or "." for none."""

    def __init__(self, glyphs, cell, gap):
        self.glyphs = glyphs
        self.gap = gap  # dots between two cells
        self.advance = cell + gap


SMALL = PixelFont(GLYPHS, 5, 1)
WIDE = PixelFont(WIDE_GLYPHS, 14, 2)


def text_width(text, scale, font=SMALL):
    return (len(text) * font.advance - font.gap) * scale


def draw_text(canvas, text, x, y, scale, colour, shadow=None, font=SMALL):
    """Draws text in a pixel font; each dot is scale x scale pixels."""
    if shadow:
        draw_text(canvas, text, x + scale // 2 + 1, y + scale // 2 + 1, scale, shadow, font=font)
    for n, ch in enumerate(text):
        for row, bits in enumerate(font.glyphs[ch]):
            for col, bit in enumerate(bits):
                if bit in "1#":
                    canvas.rect(x + (n * font.advance + col) * scale, y + row * scale, scale,
                                scale, colour)


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def _filtered_rows(raw, stride, height, bpp):
    """Each row with the PNG filter (none, sub or up) that leaves the smallest residue."""
    out = bytearray()
    previous = bytes(stride)
    for y in range(height):
        row = raw[y * stride:(y + 1) * stride]
        sub = bytes((row[i] - (row[i - bpp] if i >= bpp else 0)) & 0xFF for i in range(stride))
        up = bytes((row[i] - previous[i]) & 0xFF for i in range(stride))
        candidates = [(0, row), (1, sub), (2, up)]
        kind, data = min(candidates, key=lambda c: sum(b if b < 128 else 256 - b for b in c[1]))
        out.append(kind)
        out += data
        previous = row
    return bytes(out)


def _png(width, height, colour_type, bit_depth, rows, extra_chunks=()):
    header = struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, 0)
    body = b"".join(extra_chunks)
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header) + body +
            _chunk(b"IDAT", zlib.compress(rows, 9)) + _chunk(b"IEND", b""))


def png_rgb(canvas):
    rows = _filtered_rows(canvas.pixels, canvas.width * 3, canvas.height, 3)
    return _png(canvas.width, canvas.height, 2, 8, rows)


def png_keyed(canvas, key=KEY):
    """A palette PNG whose entry 0 is the key colour and transparent; others are opaque."""
    palette = [key]
    index = {key: 0}
    raw = bytearray()
    for i in range(0, len(canvas.pixels), 3):
        c = tuple(canvas.pixels[i:i + 3])
        if c not in index:
            if len(palette) == 256:
                raise ValueError("a sprite may use at most 255 colours")
            index[c] = len(palette)
            palette.append(c)
        raw.append(index[c])
    rows = _filtered_rows(bytes(raw), canvas.width, canvas.height, 1)
    plte = _chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    trns = _chunk(b"tRNS", b"\x00")
    return _png(canvas.width, canvas.height, 3, 8, rows, (plte, trns))
