#!/usr/bin/env python3
"""Draws the frontend's icon font, family "promptfont": key caps, pad buttons, sticks, the
D-pad, a controller and a keyboard, at the code points the menus write for them.

    make_icon_font.py OUT.ttf [DEJAVU_DIR]

Every picture is drawn here from rectangles, circles and polygons; the labels on key caps and
buttons are letters taken from the DejaVu Sans faces (fonts-dejavu-core). The font also carries
DejaVu Sans's printable ASCII, so text set in it (the "L" of Left Shift) still shows.
"""

import math
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.pens.reverseContourPen import ReverseContourPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

UPM = 1000
# Every picture stands in this band, centred on the middle of a capital letter.
BOTTOM, TOP = -90, 810
MIDDLE = (BOTTOM + TOP) / 2
SIDE = 40  # side bearing
STROKE = 68  # outline width

# ---- Contours

def _area(points):
    total = 0.0
    for i, (x0, y0, _) in enumerate(points):
        x1, y1, _ = points[(i + 1) % len(points)]
        total += x0 * y1 - x1 * y0
    return total / 2


def contour(pen, points, filled=True):
    """Draws one closed contour of (x, y, on_curve) points. TrueType fills clockwise contours,
    so a filled contour is made clockwise and a hole counter-clockwise."""
    clockwise = _area(points) < 0
    if clockwise != filled:
        points = list(reversed(points))
    start = next(i for i, p in enumerate(points) if p[2])
    points = points[start:] + points[:start]
    pen.moveTo(points[0][:2])
    off = []
    for x, y, on in points[1:] + [points[0]]:
        if on:
            if off:
                pen.qCurveTo(*off, (x, y))
            else:
                pen.lineTo((x, y))
            off = []
        else:
            off.append((x, y))
    pen.closePath()


def polygon(pen, xy, filled=True):
    contour(pen, [(x, y, True) for x, y in xy], filled)


def rect(pen, x0, y0, x1, y1, filled=True):
    polygon(pen, [(x0, y0), (x0, y1), (x1, y1), (x1, y0)], filled)


def rounded_rect(pen, x0, y0, x1, y1, r, filled=True, top_r=None):
    """A rectangle with rounded corners; `top_r` gives the two upper corners another radius."""
    rt = r if top_r is None else top_r
    if r <= 0 and rt <= 0:
        rect(pen, x0, y0, x1, y1, filled)
        return
    r = min(r, (x1 - x0) / 2, (y1 - y0) / 2)
    rt = min(rt, (x1 - x0) / 2, (y1 - y0) / 2)
    k = 0.55  # how far the off-curve point sits toward the corner
    pts = [
        (x0, y0 + r, True), (x0, y0 + r * (1 - k), False), (x0 + r * (1 - k), y0, False),
        (x0 + r, y0, True),
        (x1 - r, y0, True), (x1 - r * (1 - k), y0, False), (x1, y0 + r * (1 - k), False),
        (x1, y0 + r, True),
        (x1, y1 - rt, True), (x1, y1 - rt * (1 - k), False), (x1 - rt * (1 - k), y1, False),
        (x1 - rt, y1, True),
        (x0 + rt, y1, True), (x0 + rt * (1 - k), y1, False), (x0, y1 - rt * (1 - k), False),
        (x0, y1 - rt, True),
    ]
    contour(pen, pts, filled)


def circle(pen, cx, cy, r, filled=True):
    pts = []
    reach = r / math.cos(math.pi / 8)
    for i in range(8):
        a = math.pi / 4 * i
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a), True))
        b = a + math.pi / 8
        pts.append((cx + reach * math.cos(b), cy + reach * math.sin(b), False))
    contour(pen, pts, filled)


def ring(pen, cx, cy, r, width=STROKE):
    circle(pen, cx, cy, r, True)
    circle(pen, cx, cy, r - width, False)


def frame(pen, x0, y0, x1, y1, r, width=STROKE, top_r=None):
    """A rounded outline: the shape with the same shape inset by `width` cut out of it."""
    rounded_rect(pen, x0, y0, x1, y1, r, True, top_r)
    inner_top = None if top_r is None else max(0, top_r - width)
    rounded_rect(pen, x0 + width, y0 + width, x1 - width, y1 - width, max(0, r - width), False,
                 inner_top)


def triangle(pen, cx, cy, size, direction, filled=True):
    """An arrowhead pointing left, right, up or down, `size` from base to tip."""
    half = size * 0.62
    tip, back = size * 0.55, -size * 0.45
    shapes = {
        "right": [(cx + tip, cy), (cx + back, cy + half), (cx + back, cy - half)],
        "left": [(cx - tip, cy), (cx - back, cy + half), (cx - back, cy - half)],
        "up": [(cx, cy + tip), (cx - half, cy + back), (cx + half, cy + back)],
        "down": [(cx, cy - tip), (cx - half, cy - back), (cx + half, cy - back)],
    }
    polygon(pen, shapes[direction], filled)


# ---- Letters from DejaVu Sans

class Letters:
    def __init__(self, folder):
        self.faces = {}
        for key, name in (("book", "DejaVuSans.ttf"), ("bold", "DejaVuSans-Bold.ttf"),
                          ("narrow", "DejaVuSansCondensed-Bold.ttf")):
            font = TTFont(os.path.join(folder, name))
            self.faces[key] = (font, font.getGlyphSet(), font.getBestCmap())

    def record(self, face, text):
        """The outline of `text` on a baseline at 0 in the face's units, and its advance."""
        font, glyphs, cmap = self.faces[face]
        recording = DecomposingRecordingPen(glyphs)
        x = 0
        for ch in text:
            name = cmap[ord(ch)]
            shifted = TransformPen(recording, (1, 0, 0, 1, x, 0))
            glyphs[name].draw(shifted)
            x += font["hmtx"][name][0]
        return recording, x

    def cap_height(self, face):
        font, glyphs, cmap = self.faces[face]
        bounds = BoundsPen(glyphs)
        glyphs[cmap[ord("H")]].draw(bounds)
        return bounds.bounds[3]

    def width(self, face, text, cap):
        """The inked width of `text` drawn with capitals `cap` units tall."""
        recording, _ = self.record(face, text)
        bounds = BoundsPen(None)
        recording.replay(bounds)
        if not bounds.bounds:
            return 0
        return (bounds.bounds[2] - bounds.bounds[0]) * cap / self.cap_height(face)

    def draw(self, pen, face, text, cx, cy, cap, knock_out=False):
        """Draws `text` with its ink centred on cx and its capitals centred on cy; a knocked-out
        text is cut out of the shape beneath it."""
        recording, _ = self.record(face, text)
        bounds = BoundsPen(None)
        recording.replay(bounds)
        x0, _, x1, _ = bounds.bounds
        scale = cap / self.cap_height(face)
        dx = cx - (x0 + x1) / 2 * scale
        dy = cy - cap / 2
        target = ReverseContourPen(pen) if knock_out else pen
        recording.replay(TransformPen(target, (scale, 0, 0, scale, dx, dy)))

    def copy(self, pen, ch):
        """DejaVu Sans's own glyph for `ch`, scaled to this font; its advance."""
        font, glyphs, cmap = self.faces["book"]
        scale = UPM / font["head"].unitsPerEm
        name = cmap[ord(ch)]
        recording = DecomposingRecordingPen(glyphs)
        glyphs[name].draw(recording)
        recording.replay(TransformPen(pen, (scale, 0, 0, scale, 0, 0)))
        return round(font["hmtx"][name][0] * scale)


# ---- Pictures. Each drawer takes a pen and the Letters and returns the advance width.

def key_cap(label=None, symbol=None, min_width=880):
    """A key seen from above: a rounded outline with the key's label or symbol inside."""
    def draw(pen, letters):
        face = "bold" if label is None or len(label) <= 2 else "narrow"
        cap = 420 if label is not None and len(label) == 1 else 300
        inner = letters.width(face, label, cap) if label else 0
        width = max(min_width, inner + 2 * (STROKE + 110))
        x0, x1 = SIDE, SIDE + width
        frame(pen, x0, BOTTOM, x1, TOP, 150)
        cx = (x0 + x1) / 2
        if label:
            letters.draw(pen, face, label, cx, MIDDLE, cap)
        if symbol:
            symbol(pen, cx, MIDDLE)
        return round(width + 2 * SIDE)
    return draw


def arrow_symbol(direction):
    return lambda pen, cx, cy: triangle(pen, cx, cy, 330, direction)


def shift_symbol(pen, cx, cy, bar=False):
    """An upward arrow with a stem; Caps Lock adds a bar beneath it."""
    top, shoulder, foot = cy + 230, cy + 10, cy - 150
    if bar:
        top, shoulder, foot = cy + 260, cy + 60, cy - 90
        rect(pen, cx - 100, cy - 250, cx + 100, cy - 170)
    polygon(pen, [(cx, top), (cx + 220, shoulder), (cx + 95, shoulder), (cx + 95, foot),
                  (cx - 95, foot), (cx - 95, shoulder), (cx - 220, shoulder)])
    # The arrow is drawn hollow: the same shape, smaller, cut out.
    inset = 52
    polygon(pen, [(cx, top - inset * 1.6), (cx + 220 - inset * 2.3, shoulder + inset * 0.7),
                  (cx + 95 - inset, shoulder + inset * 0.7), (cx + 95 - inset, foot + inset),
                  (cx - 95 + inset, foot + inset), (cx - 95 + inset, shoulder + inset * 0.7),
                  (cx - 220 + inset * 2.3, shoulder + inset * 0.7)], filled=False)


def enter_symbol(pen, cx, cy):
    """A line coming down and turning left into an arrowhead."""
    rect(pen, cx + 120, cy - 60, cx + 195, cy + 220)
    rect(pen, cx - 120, cy - 60, cx + 195, cy + 15)
    polygon(pen, [(cx - 250, cy - 22), (cx - 100, cy + 110), (cx - 100, cy - 155)])


def backspace_symbol(pen, cx, cy):
    rect(pen, cx - 110, cy - 38, cx + 250, cy + 38)
    polygon(pen, [(cx - 260, cy), (cx - 90, cy + 150), (cx - 90, cy - 150)])


def tab_symbol(pen, cx, cy):
    rect(pen, cx - 250, cy - 38, cx + 90, cy + 38)
    polygon(pen, [(cx + 200, cy), (cx + 40, cy + 150), (cx + 40, cy - 150)])
    rect(pen, cx + 210, cy - 170, cx + 270, cy + 170)


def space_symbol(pen, cx, cy):
    rect(pen, cx - 300, cy - 130, cx + 300, cy - 70)
    rect(pen, cx - 300, cy - 130, cx - 240, cy + 40)
    rect(pen, cx + 240, cy - 130, cx + 300, cy + 40)


def face_button(letter):
    """A round pad button, filled, with its letter cut out."""
    def draw(pen, letters):
        r = (TOP - BOTTOM) / 2
        cx = SIDE + r
        circle(pen, cx, MIDDLE, r)
        letters.draw(pen, "bold", letter, cx, MIDDLE, 430, knock_out=True)
        return round(2 * r + 2 * SIDE)
    return draw


def bumper(label):
    """A shoulder button: a wide rounded bar with its name cut out."""
    def draw(pen, letters):
        x0, x1 = SIDE, SIDE + 1100
        rounded_rect(pen, x0, BOTTOM + 140, x1, TOP - 140, 150, top_r=300)
        letters.draw(pen, "bold", label, (x0 + x1) / 2, MIDDLE - 20, 330, knock_out=True)
        return 1100 + 2 * SIDE
    return draw


def trigger(label, filled=True):
    """A trigger: a tall shape rounded on top, filled (pulled) or outlined (released)."""
    def draw(pen, letters):
        x0, x1 = SIDE, SIDE + 760
        cx = (x0 + x1) / 2
        if filled:
            rounded_rect(pen, x0, BOTTOM, x1, TOP, 90, top_r=360)
            letters.draw(pen, "bold", label, cx, MIDDLE - 60, 300, knock_out=True)
        else:
            frame(pen, x0, BOTTOM, x1, TOP, 90, top_r=360)
            letters.draw(pen, "bold", label, cx, MIDDLE - 60, 280)
        return 760 + 2 * SIDE
    return draw


def stick(letter, direction=None):
    """A stick in its round gate: pushed toward `direction`, with a large arrowhead across the
    gate so that the direction still reads at the size of a line of text, or pressed in (no
    direction, labelled L3 or R3)."""
    def draw(pen, letters):
        r = (TOP - BOTTOM) / 2
        cx, cy = SIDE + r, MIDDLE
        dx, dy = {None: (0, 0), "left": (-1, 0), "right": (1, 0), "up": (0, 1),
                  "down": (0, -1)}[direction]
        if direction:
            ring(pen, cx - dx * 40, cy - dy * 40, r - 170, 56)
            kx, ky = cx - dx * 40 + dx * 50, cy - dy * 40 + dy * 50
            circle(pen, kx, ky, 175)
            letters.draw(pen, "bold", letter, kx, ky, 220, knock_out=True)
            triangle(pen, cx + dx * (r - 95), cy + dy * (r - 95), 230, direction)
        else:
            ring(pen, cx, cy, r - 40, 56)
            circle(pen, cx, cy, r - 130)
            letters.draw(pen, "bold", letter + "3", cx, cy, 230, knock_out=True)
        return round(2 * r + 2 * SIDE)
    return draw


def dpad(direction):
    """The D-pad's cross in outline with the pressed arm filled."""
    def draw(pen, letters):
        e = (TOP - BOTTOM) / 2
        a = 150
        cx, cy = SIDE + e, MIDDLE

        def cross(arm, reach, filled):
            polygon(pen, [(cx - arm, cy + reach), (cx + arm, cy + reach), (cx + arm, cy + arm),
                          (cx + reach, cy + arm), (cx + reach, cy - arm), (cx + arm, cy - arm),
                          (cx + arm, cy - reach), (cx - arm, cy - reach), (cx - arm, cy - arm),
                          (cx - reach, cy - arm), (cx - reach, cy + arm), (cx - arm, cy + arm)],
                    filled)
        cross(a, e, True)
        cross(a - 55, e - 55, False)
        arms = {"up": (cx - a, cy + a, cx + a, cy + e), "down": (cx - a, cy - e, cx + a, cy - a),
                "left": (cx - e, cy - a, cx - a, cy + a), "right": (cx + a, cy - a, cx + e, cy + a)}
        rect(pen, *arms[direction])
        return round(2 * e + 2 * SIDE)
    return draw


def pill(cut):
    """A small oval pad button (Back, Start, Misc) with a mark cut out of it."""
    def draw(pen, letters):
        x0, x1 = SIDE, SIDE + 860
        y0, y1 = MIDDLE - 250, MIDDLE + 250
        rounded_rect(pen, x0, y0, x1, y1, 250)
        cut(pen, (x0 + x1) / 2, MIDDLE)
        return 860 + 2 * SIDE
    return draw


def back_mark(pen, cx, cy):
    triangle(pen, cx - 20, cy, 260, "left", filled=False)


def start_mark(pen, cx, cy):
    for y in (cy - 100, cy - 18, cy + 64):
        rect(pen, cx - 150, y, cx + 150, y + 42, filled=False)


def misc_mark(pen, cx, cy):
    circle(pen, cx, cy, 110, filled=False)


def guide(pen, letters):
    r = (TOP - BOTTOM) / 2
    cx = SIDE + r
    circle(pen, cx, MIDDLE, r)
    circle(pen, cx, MIDDLE, 250, filled=False)
    circle(pen, cx, MIDDLE, 170, filled=True)
    return round(2 * r + 2 * SIDE)


def touchpad(pen, letters):
    x0, x1 = SIDE, SIDE + 1160
    frame(pen, x0, BOTTOM + 120, x1, TOP - 120, 120)
    circle(pen, (x0 + x1) / 2, MIDDLE, 70)
    return 1160 + 2 * SIDE


def paddle(number):
    def draw(pen, letters):
        x0, x1 = SIDE, SIDE + 640
        frame(pen, x0, BOTTOM, x1, TOP, 110, top_r=260)
        letters.draw(pen, "bold", "P" + str(number), (x0 + x1) / 2, MIDDLE, 260)
        return 640 + 2 * SIDE
    return draw


def controller(pen, letters):
    """A game pad from above: body with two grips, the D-pad and four buttons cut out."""
    ox = SIDE
    body = [
        (250, 700, True), (1010, 700, True), (1160, 700, False), (1190, 540, True),
        (1240, 200, False), (1210, -10, True), (1180, -100, False), (1080, -90, True),
        (990, -80, False), (940, 40, True), (900, 150, False), (780, 150, True),
        (480, 150, True), (360, 150, False), (320, 40, True), (270, -80, False),
        (180, -90, True), (80, -100, False), (50, -10, True), (20, 200, False),
        (70, 540, True), (100, 700, False),
    ]
    contour(pen, [(x + ox, y, on) for x, y, on in body])
    cx, cy, arm, reach = 330 + ox, 430, 48, 140
    polygon(pen, [(cx - arm, cy + reach), (cx + arm, cy + reach), (cx + arm, cy + arm),
                  (cx + reach, cy + arm), (cx + reach, cy - arm), (cx + arm, cy - arm),
                  (cx + arm, cy - reach), (cx - arm, cy - reach), (cx - arm, cy - arm),
                  (cx - reach, cy - arm), (cx - reach, cy + arm), (cx - arm, cy + arm)],
            filled=False)
    bx, by, step = 930 + ox, 430, 100
    for x, y in ((bx, by - step), (bx + step, by), (bx, by + step), (bx - step, by)):
        circle(pen, x, y, 52, filled=False)
    rounded_rect(pen, 560 + ox, 470, 700 + ox, 530, 30, filled=False)
    return 1260 + 2 * SIDE


def keyboard(pen, letters):
    """A keyboard from above: a slab with three rows of keys and a space bar cut out."""
    x0, x1 = SIDE, SIDE + 1300
    y0, y1 = BOTTOM + 120, TOP - 100
    rounded_rect(pen, x0, y0, x1, y1, 90)
    key, gap = 105, 35
    rows = [(y1 - 70 - key, 9, 0), (y1 - 70 - 2 * key - gap, 8, 70),
            (y1 - 70 - 3 * key - 2 * gap, 8, 35)]
    for top_y, count, indent in rows[:2]:
        for i in range(count):
            kx = x0 + 75 + indent + i * (key + gap)
            if kx + key > x1 - 70:
                break
            rect(pen, kx, top_y, kx + key, top_y + key, filled=False)
    space_y = rows[2][0]
    rect(pen, x0 + 75, space_y, x0 + 75 + key + 40, space_y + key, filled=False)
    rect(pen, x0 + 75 + key + 40 + gap, space_y, x1 - 75 - key - 40 - gap, space_y + key,
         filled=False)
    rect(pen, x1 - 75 - key - 40, space_y, x1 - 75, space_y + key, filled=False)
    return 1300 + 2 * SIDE


def clear_mark(pen, letters):
    """The ballot cross of a row's clear button."""
    cx, cy, reach, half = SIDE + 380, MIDDLE, 300, 62
    for sx in (1, -1):
        polygon(pen, [(cx - sx * (reach + half * 0.7), cy - reach + half * 0.7),
                      (cx - sx * (reach - half * 0.7), cy - reach - half * 0.7),
                      (cx + sx * (reach + half * 0.7), cy + reach - half * 0.7),
                      (cx + sx * (reach - half * 0.7), cy + reach + half * 0.7)])
    return 760 + 2 * SIDE


def folder(pen, letters):
    """A folder with a tab, for the launcher's own disc chooser."""
    x0, x1 = SIDE, SIDE + 1000
    rounded_rect(pen, x0, BOTTOM + 60, x1, TOP - 170, 70)
    rounded_rect(pen, x0, TOP - 280, x0 + 420, TOP - 60, 60)
    return 1000 + 2 * SIDE


def disc(pen, letters):
    """A disc with its hub, for the launcher's own disc chooser."""
    r = (TOP - BOTTOM) / 2
    cx = SIDE + r
    circle(pen, cx, MIDDLE, r)
    circle(pen, cx, MIDDLE, 170, filled=False)
    circle(pen, cx, MIDDLE, 100)
    return round(2 * r + 2 * SIDE)


# ---- The code points

def pictures():
    p = {}
    # Pad buttons by their position.
    p[0x21A7], p[0x21A6], p[0x21A4], p[0x21A5] = (face_button(c) for c in "ABXY")
    p[0x2198], p[0x2199] = bumper("LB"), bumper("RB")
    p[0x2196], p[0x2197] = trigger("LT"), trigger("RT")
    p[0x21DC], p[0x21DD] = trigger("LT", filled=False), trigger("RT", filled=False)
    p[0x21BA], p[0x21BB] = stick("L"), stick("R")
    p[0x21C0], p[0x21BC], p[0x21C2], p[0x21BE] = (stick("L", d) for d in
                                                  ("right", "left", "down", "up"))
    p[0x21C1], p[0x21BD], p[0x21C3], p[0x21BF] = (stick("R", d) for d in
                                                  ("right", "left", "down", "up"))
    p[0x219F], p[0x21A1], p[0x219E], p[0x21A0] = (dpad(d) for d in ("up", "down", "left", "right"))
    p[0x21FA], p[0x21FB], p[0x21E5] = pill(back_mark), pill(start_mark), pill(misc_mark)
    p[0x21F9], p[0x21E7] = guide, touchpad
    for i in range(4):
        p[0x2276 + i] = paddle(i + 1)
    p[0x243C], p[0x243D] = controller, keyboard
    p[0x2717] = clear_mark
    # Private use: the launcher's own chooser page.
    p[0xE000], p[0xE001] = folder, disc
    # Keys.
    p[0x23F4], p[0x23F5], p[0x23F6], p[0x23F7] = (key_cap(symbol=arrow_symbol(d)) for d in
                                                  ("left", "right", "up", "down"))
    p[0x2429] = key_cap(symbol=shift_symbol)
    p[0x242C] = key_cap(symbol=lambda pen, cx, cy: shift_symbol(pen, cx, cy, bar=True))
    p[0x242B] = key_cap(symbol=tab_symbol)
    p[0x242D] = key_cap(symbol=backspace_symbol)
    p[0x242E] = key_cap(symbol=enter_symbol)
    p[0x243A] = key_cap(symbol=space_symbol, min_width=1500)
    for cp, label in ((0x242F, "Esc"), (0x2430, "PrtSc"), (0x2431, "ScrLk"), (0x2432, "Pause"),
                      (0x2433, "Num"), (0x2434, "Ins"), (0x2435, "Home"), (0x2436, "PgUp"),
                      (0x2437, "Del"), (0x2438, "End"), (0x2439, "PgDn")):
        p[cp] = key_cap(label)
    for i in range(12):
        p[0x2460 + i] = key_cap("F" + str(i + 1))
    # Fullwidth forms stand for the keys of their ASCII characters.
    for cp in range(0xFF10, 0xFF3B):
        p[cp] = key_cap(chr(cp - 0xFEE0))
    return p


def build(out_path, dejavu):
    letters = Letters(dejavu)
    order = [".notdef"]
    cmap = {}
    glyphs = {}
    advances = {}

    notdef = TTGlyphPen(None)
    frame(notdef, SIDE, BOTTOM, SIDE + 560, TOP, 0, 50)
    glyphs[".notdef"] = notdef.glyph()
    advances[".notdef"] = 560 + 2 * SIDE

    for code in range(0x20, 0x7F):
        name = "ascii%02X" % code
        pen = TTGlyphPen(None)
        advances[name] = letters.copy(pen, chr(code))
        glyphs[name] = pen.glyph()
        order.append(name)
        cmap[code] = name

    for code, draw in sorted(pictures().items()):
        name = "uni%04X" % code
        pen = TTGlyphPen(None)
        advances[name] = draw(pen, letters)
        glyphs[name] = pen.glyph()
        order.append(name)
        cmap[code] = name

    fb = FontBuilder(UPM, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(glyphs)
    glyf = fb.font["glyf"]
    metrics = {}
    for name in order:
        g = glyf[name]
        g.recalcBounds(glyf)
        metrics[name] = (advances[name], g.xMin if g.numberOfContours else 0)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=900, descent=-220)
    fb.setupNameTable({"familyName": "promptfont", "styleName": "Regular",
                       "uniqueFontIdentifier": "lanterix promptfont icons",
                       "fullName": "promptfont", "psName": "promptfont-Regular",
                       "version": "Version 1.0",
                       "copyright": "Pictures drawn by the lanterix build; letters from DejaVu "
                                    "Sans (Bitstream Vera licence)"})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, sTypoLineGap=0, usWinAscent=900,
                usWinDescent=220, sxHeight=520, sCapHeight=720)
    fb.setupPost()
    # The same script and letters always give the same file.
    fb.font["head"].created = fb.font["head"].modified = 0
    fb.font.recalcTimestamp = False
    fb.save(out_path)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: make_icon_font.py OUT.ttf [DEJAVU_DIR]")
    build(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else "/usr/share/fonts/truetype/dejavu")
