#!/usr/bin/env python3
"""Paints the launcher's artwork, frontend/art.png: a sun going down behind two mountain
ridges over a glowing grid, fading out to the left where the launcher's menu stands.

    make_art.py OUT.png [WIDTH HEIGHT]

Everything is computed here, pixel by pixel; the same arguments always give the same file.
"""

import math
import os
import random
import struct
import sys
import zlib


def lerp(a, b, t):
    return a + (b - a) * t


def mix(c0, c1, t):
    return (lerp(c0[0], c1[0], t), lerp(c0[1], c1[1], t), lerp(c0[2], c1[2], t))


def smoothstep(e0, e1, x):
    t = min(1.0, max(0.0, (x - e0) / (e1 - e0)))
    return t * t * (3 - 2 * t)


def gradient(stops, y):
    for (y0, c0), (y1, c1) in zip(stops, stops[1:]):
        if y <= y1:
            return mix(c0, c1, smoothstep(y0, y1, y) if y1 > y0 else 1)
    return stops[-1][1]


def ridge(width, seed, base, peak, centre, spread, roughness):
    """Heights above the horizon of a mountain ridge, one per column."""
    rng = random.Random(seed)
    waves = [(rng.uniform(0.004, 0.02) * (1 + i), rng.uniform(0, 6.3), 1 / (1 + i * 0.9))
             for i in range(6)]
    heights = []
    for x in range(width):
        envelope = math.exp(-((x - centre) / spread) ** 2)
        n = sum(a * math.sin(f * x + p) for f, p, a in waves) / 2.2
        heights.append(base + peak * envelope * (0.75 + 0.25 * n) + roughness * n)
    return heights


def paint(width, height):
    s = height / 720.0
    horizon = 455 * s
    vx = width - 400 * s
    sun_x, sun_y, sun_r = vx, 330 * s, 190 * s
    sky = [(0, (6, 9, 26)), (200 * s, (20, 15, 56)), (330 * s, (58, 24, 88)),
           (415 * s, (146, 46, 108)), (horizon, (255, 122, 98))]
    ground_top, ground_bottom = (40, 10, 62), (5, 4, 15)
    line_colour = (255, 84, 196)
    back = ridge(width, 7, 14 * s, 150 * s, vx - 160 * s, 420 * s, 18 * s)
    front = ridge(width, 11, 6 * s, 80 * s, vx + 260 * s, 360 * s, 12 * s)

    rng = random.Random(3)
    stars = {}
    for _ in range(int(260 * s * s * width / 1280)):
        x, y = rng.randrange(width), rng.randrange(int(300 * s))
        stars[(x, y)] = rng.uniform(0.25, 1.0) * (1 - y / (330 * s))

    rows = []
    for y in range(height):
        row = bytearray()
        yc = y + 0.5
        if yc < horizon:
            base = gradient(sky, yc)
            # The sun's stripes widen toward the horizon.
            striped = False
            k = (yc - (sun_y - 10 * s)) / (22 * s)
            if k > 0:
                band = math.floor(k)
                striped = (k - band) < 0.12 + 0.06 * band
            sun_colour = mix((255, 220, 110), (255, 64, 132),
                             smoothstep(sun_y - sun_r, sun_y + sun_r * 0.7, yc))
        else:
            depth = (yc - horizon) / (height - horizon)
            base = mix(ground_top, ground_bottom, depth ** 0.6)
            # Horizontal grid lines, each 1.32 times farther below the horizon than the last.
            step = math.log(max(yc - horizon, 0.5) / (6 * s), 1.32)
            frac = abs(step - round(step))
            thickness = 0.6 + 1.4 * depth
            px_per_step = (yc - horizon) * math.log(1.32)
            # Lines closer together than a few pixels would only shimmer, so they fade out.
            h_cover = max(0.0, min(1.0, thickness / 2 + 0.5 - frac * px_per_step))
            h_cover *= smoothstep(2.0, 7.0, px_per_step)
            fog = smoothstep(0.0, 0.35, depth)
            spacing = 150 * s * depth
        for x in range(width):
            xc = x + 0.5
            if yc < horizon:
                r, g, b = base
                star = stars.get((x, y))
                if star:
                    r, g, b = mix((r, g, b), (255, 255, 255), star)
                d = math.hypot(xc - sun_x, yc - sun_y)
                if d < sun_r + 1:
                    cover = max(0.0, min(1.0, sun_r + 0.5 - d))
                    if striped:
                        cover = 0.0
                    r, g, b = mix((r, g, b), sun_colour, cover)
                glow = math.exp(-max(0.0, d - sun_r) / (70 * s)) * 0.45
                r, g, b = mix((r, g, b), (255, 92, 150), glow * (1 if d >= sun_r or striped else 0))
                # Ridges: the back one lighter, the front one almost black.
                top = horizon - back[x]
                cover = max(0.0, min(1.0, yc - top + 0.5))
                if cover:
                    r, g, b = mix((r, g, b), mix((52, 18, 78), (92, 30, 98), smoothstep(
                        top, horizon, yc)), cover)
                top = horizon - front[x]
                cover = max(0.0, min(1.0, yc - top + 0.5))
                if cover:
                    r, g, b = mix((r, g, b), (22, 8, 38), cover)
            else:
                r, g, b = base
                # Lines running to the vanishing point, spaced by their distance from it.
                if spacing > 0.01:
                    off = (xc - vx) / spacing
                    # Distance across the line, which leans by its offset from the centre.
                    lean = round(off) * 150 * s / (height - horizon)
                    frac = abs(off - round(off)) * spacing / math.sqrt(1 + lean * lean)
                    v_cover = max(0.0, min(1.0, thickness / 2 + 0.5 - frac))
                    v_cover *= smoothstep(3.0, 12.0, spacing)
                else:
                    v_cover = 0.0
                cover = max(h_cover, v_cover) * fog
                if cover:
                    r, g, b = mix((r, g, b), line_colour, cover)
                # The horizon glows where the sun sets.
                haze = math.exp(-(yc - horizon) / (22 * s)) * math.exp(-abs(xc - vx) / (420 * s))
                r, g, b = mix((r, g, b), (255, 110, 120), 0.55 * haze)
            alpha = smoothstep(230 * s, 760 * s, xc) * 255
            row += bytes((int(r + 0.5), int(g + 0.5), int(b + 0.5), int(alpha + 0.5)))
        rows.append(bytes(row))
    return rows


def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + row for row in rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path + ".tmp", "wb") as out:
        out.write(png)
    os.replace(path + ".tmp", path)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: make_art.py OUT.png [WIDTH HEIGHT]")
    w = int(sys.argv[2]) if len(sys.argv) > 3 else 1280
    h = int(sys.argv[3]) if len(sys.argv) > 3 else 720
    write_png(sys.argv[1], w, h, paint(w, h))
