#!/usr/bin/env python3
"""Writes the run's scenery drawings: the ambient creatures (background bat, white bird,
butterfly, climbing yeti) and the ground props (leaf, sand pile, bones, newspapers, puddle and its
drop), as SVG under content/art/textures/.

  scripts/scenery_art.py [<content folder>]

Scenery sits behind the action, so it keeps to the art's flat fills but with softer, thinner
outlines and muted, hazier colours than the monsters and pickups: nothing here bares its teeth or
glows like something to collect. Sheets are drawn at two pixels per point where
the game draws them small (strips, props), at one where a particle's frame size is given in
texels (the newspaper strip). Edit the parts here and run it again rather than editing the SVG.
"""

import math
import os
import sys

SOFT = "#4a5270"      # the scenery's outline: the art's navy, faded into the background
FAINT = "#6e7690"


def f(v):
    return ("%.2f" % v).rstrip("0").rstrip(".")


def pt(p):
    return "%s %s" % (f(p[0]), f(p[1]))


def path(d, fill, stroke=SOFT, width=1.0, extra=""):
    s = ' stroke="%s" stroke-width="%s" stroke-linejoin="round" stroke-linecap="round"' % (stroke, f(width)) \
        if width else ""
    return '<path d="%s" fill="%s"%s%s/>' % (d, fill, s, extra)


def poly(points, fill, stroke=SOFT, width=1.0, extra=""):
    return path("M" + " L".join(pt(p) for p in points) + " Z", fill, stroke, width, extra)


def ellipse(x, y, rx, ry, fill, stroke=SOFT, width=1.0, extra=""):
    s = ' stroke="%s" stroke-width="%s"' % (stroke, f(width)) if width else ""
    return '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s"%s%s/>' % (f(x), f(y), f(rx), f(ry), fill, s, extra)


def circle(x, y, r, fill, stroke=SOFT, width=1.0, extra=""):
    s = ' stroke="%s" stroke-width="%s"' % (stroke, f(width)) if width else ""
    return '<circle cx="%s" cy="%s" r="%s" fill="%s"%s%s/>' % (f(x), f(y), f(r), fill, s, extra)


def line(points, colour, width):
    return path("M" + " L".join(pt(p) for p in points), "none", colour, width)


def group(body, dx=0.0, dy=0.0, extra=""):
    return '<g transform="translate(%s %s)%s">%s</g>' % (f(dx), f(dy), extra, body)


def svg(w, h, comment, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 %d %d">\n  <!-- %s -->\n%s\n</svg>\n'
            % (w, h, comment, body))


def strip(count, w, draw):
    """Frames side by side, `w` apart."""
    return "\n".join("  " + group(draw(i), i * w, 0) for i in range(count))


def rotate(p, degrees, about=(0.0, 0.0)):
    a = math.radians(degrees)
    x, y = p[0] - about[0], p[1] - about[1]
    return (about[0] + x * math.cos(a) - y * math.sin(a), about[1] + x * math.sin(a) + y * math.cos(a))


# ---- the creatures

def wing_beat(i, count=8):
    """-1 wings fully up, +1 fully down, over one beat of `count` frames."""
    return math.cos(2 * math.pi * i / count)


def bat(i):
    """A small dusk bat, three-quarter view facing left (the game mirrors it to fly right)."""
    beat = wing_beat(i)
    cx, cy = 16.0, 16.0 + 1.2 * beat
    body = "#585070"
    wing = "#4a4462"
    out = []
    for side in (-1, 1):
        # Each wing a fan of three finger tips, raised or lowered with the beat; the far wing is
        # a little shorter.
        span = 13.0 if side < 0 else 11.0
        tip_y = cy + 9.0 * beat
        root = (cx + side * 2.0, cy - 1.0)
        tips = [(cx + side * span, tip_y - 2.5), (cx + side * (span - 3.0), tip_y + 2.5),
                (cx + side * (span - 7.0), tip_y + 4.0)]
        d = "M%s L%s Q%s %s Q%s %s Q%s %s Z" % (
            pt(root), pt(tips[0]),
            pt(((tips[0][0] + tips[1][0]) / 2, (tips[0][1] + tips[1][1]) / 2 - 1.5)), pt(tips[1]),
            pt(((tips[1][0] + tips[2][0]) / 2, (tips[1][1] + tips[2][1]) / 2 - 1.5)), pt(tips[2]),
            pt(((tips[2][0] + cx) / 2, cy + 2.5)), pt((cx, cy + 2.0)))
        out.append(path(d, wing, SOFT, 0.9))
    out.append(ellipse(cx, cy + 0.5, 2.6, 3.6, body, SOFT, 0.9))
    # The head toward the front (left), two small ears and no eyes: it never looks at anyone.
    out.append(circle(cx - 1.6, cy - 3.2, 2.2, body, SOFT, 0.9))
    out.append(poly([(cx - 3.2, cy - 4.2), (cx - 3.4, cy - 7.2), (cx - 1.9, cy - 5.0)], body, SOFT, 0.7))
    out.append(poly([(cx - 1.2, cy - 5.0), (cx - 0.4, cy - 7.6), (cx + 0.2, cy - 4.6)], body, SOFT, 0.7))
    return "".join(out)


def bird(i):
    """A white bird seen from the side and a little below, wings beating in an M, facing right."""
    beat = wing_beat(i)
    cx, cy = 15.0, 18.0 - 1.5 * beat
    white = "#eceef2"
    shade = "#c4c9d4"
    out = []

    def wing(root, side, colour):
        # A tapered wing from the shoulder: the elbow and the tip rise and fall with the beat.
        elbow = (root[0] + side * 5.0, root[1] - 4.0 + 6.0 * (beat + 1.0) * 0.5 - 1.0)
        tip = (root[0] + side * 11.0, root[1] - 8.0 + 16.0 * (beat + 1.0) * 0.5)
        d = "M%s Q%s %s Q%s %s Q%s %s Z" % (
            pt((root[0] - side * 1.5, root[1])), pt((elbow[0], elbow[1] - 1.6)), pt(tip),
            pt((elbow[0] + side * 0.5, elbow[1] + 2.2)), pt((root[0] + side * 2.0, root[1] + 1.2)),
            pt((root[0], root[1] + 1.5)), pt((root[0] - side * 1.5, root[1])))
        out.append(path(d, colour, FAINT, 0.8))

    wing((cx - 1.0, cy - 0.5), -1, shade)
    # Body: a small teardrop, head to the right, a short tail to the left.
    out.append(path("M%s Q%s %s Q%s %s Q%s %s Q%s %s Z" % (
        pt((cx - 8.0, cy + 0.2)), pt((cx - 3.0, cy - 2.4)), pt((cx + 3.0, cy - 2.0)),
        pt((cx + 7.5, cy - 3.0)), pt((cx + 8.0, cy - 0.6)), pt((cx + 5.0, cy + 2.4)), pt((cx - 1.0, cy + 1.8)),
        pt((cx - 5.0, cy + 1.6)), pt((cx - 8.0, cy + 0.2))), white, FAINT, 0.8))
    out.append(poly([(cx + 7.6, cy - 1.8), (cx + 10.2, cy - 1.0), (cx + 7.6, cy - 0.4)], "#c9a978", FAINT, 0.5))
    out.append(circle(cx + 5.6, cy - 1.4, 0.5, "#7a8296", width=0))
    wing((cx + 1.0, cy - 0.8), 1, white)
    return "".join(out)


def butterfly(i):
    """Top view; the wings close and open over four frames. Near white so that the tint shows."""
    open_ = [1.0, 0.55, 0.15, 0.55][i]
    cx, cy = 8.0, 8.0
    out = []
    for side in (-1, 1):
        sx = side * open_
        upper = [(cx, cy - 0.5), (cx + sx * 7.0, cy - 6.0), (cx + sx * 7.4, cy - 1.0), (cx, cy + 0.5)]
        lower = [(cx, cy + 0.2), (cx + sx * 5.6, cy + 1.0), (cx + sx * 4.4, cy + 5.6), (cx, cy + 2.0)]
        out.append(path("M%s Q%s %s Q%s %s Z" % (pt(upper[0]), pt(upper[1]), pt(upper[2]),
                                                   pt((cx + sx * 3.0, cy + 0.6)), pt(upper[3])),
                        "#ffffff", "#8a8c98", 0.6))
        out.append(path("M%s Q%s %s Q%s %s Z" % (pt(lower[0]), pt(lower[1]), pt(lower[2]),
                                                   pt((cx + sx * 1.4, cy + 4.0)), pt(lower[3])),
                        "#f2f2f2", "#8a8c98", 0.6))
        if open_ > 0.3:
            out.append(ellipse(cx + sx * 4.2, cy - 2.6, 1.1 * open_, 1.1, "#c4c4c8", width=0))
    out.append(ellipse(cx, cy + 0.6, 0.8, 3.2, "#3e3a46", width=0))
    out.append(line([(cx - 0.3, cy - 2.4), (cx - 1.8, cy - 5.2)], "#3e3a46", 0.4))
    out.append(line([(cx + 0.3, cy - 2.4), (cx + 1.8, cy - 5.2)], "#3e3a46", 0.4))
    return "".join(out)


YETI_FUR = "#cdd5e0"
YETI_SHADE = "#a7b4c6"
YETI_DARK = "#8594ab"
YETI_FACE = "#9fb0ca"


def climbing_yeti(i):
    """Climbing up the far side of the wall, face to the run: the hands take turns reaching for the
    top while the head bobs up. The wall hides all below about the upper 32 pixels of the cell once
    it has climbed, so each frame reads as a head and hands peeking over the edge."""
    phase = 2 * math.pi * i / 6
    reach = (1.0 + math.sin(phase)) / 2   # 1: the right hand high, 0: the left
    bob = 1.5 * math.cos(2 * phase)
    cx = 40.0
    hy = 24.0 + bob
    out = []
    # Shoulders and body, mostly behind the wall.
    out.append(ellipse(cx, hy + 30.0, 19.0, 21.0, YETI_FUR, SOFT, 1.4))
    out.append(ellipse(cx, hy + 34.0, 10.0, 13.0, YETI_SHADE, width=0))

    def arm(side, up):
        shoulder = (cx + side * 14.0, hy + 18.0)
        hand = (cx + side * (21.0 + 2.0 * up), hy + 10.0 - 20.0 * up)
        elbow = (cx + side * (24.0 + 1.0 * up), (shoulder[1] + hand[1]) / 2 + 3.0)
        out.append(line([shoulder, elbow, hand], SOFT, 9.0))
        out.append(line([shoulder, elbow, hand], YETI_FUR, 6.6))
        out.append(ellipse(hand[0], hand[1], 4.6, 3.8, YETI_FUR, SOFT, 1.1))
        # Fingers curled over a hold.
        for k in (-1, 0, 1):
            out.append(line([(hand[0] + k * 2.2, hand[1] - 3.0), (hand[0] + k * 2.4, hand[1] - 1.0)], YETI_DARK, 0.9))

    arm(-1, 1.0 - reach)
    arm(1, reach)
    # The head: round and shaggy, a tuft on top, a pale muzzle and two small dark eyes. No teeth,
    # no hood: a curious onlooker, not the yeti that charges.
    out.append(circle(cx, hy, 13.0, YETI_FUR, SOFT, 1.4))
    out.append(path("M%s L%s L%s L%s L%s" % (pt((cx - 6.0, hy - 11.0)), pt((cx - 3.0, hy - 16.0)), pt((cx, hy - 12.0)),
                                              pt((cx + 3.5, hy - 16.5)), pt((cx + 6.0, hy - 11.0))),
                    YETI_FUR, SOFT, 1.1))
    out.append(ellipse(cx, hy + 3.5, 8.5, 7.0, YETI_FACE, SOFT, 1.0))
    for k in (-1, 1):
        out.append(circle(cx + k * 4.2, hy + 0.5, 1.5, SOFT, width=0))
        out.append(line([(cx + k * 2.5, hy - 2.6), (cx + k * 6.0, hy - 2.0)], YETI_DARK, 0.9))
    out.append(path("M%s Q%s %s" % (pt((cx - 2.5, hy + 6.5)), pt((cx, hy + 8.0)), pt((cx + 2.5, hy + 6.5))),
                    "none", SOFT, 0.9))
    return "".join(out)


# ---- the ground props

def leaf():
    body = "M6 24 Q6 10 24 6 Q26 22 10 26 Z"
    return (path(body, "#a59a52", "#5e5630", 1.4) +
            line([(7, 25), (22, 8)], "#6e6638", 1.1) +
            line([(12, 19), (11, 13)], "#6e6638", 0.8) + line([(16, 15), (16.5, 10)], "#6e6638", 0.8) +
            line([(13, 18), (19, 18.5)], "#6e6638", 0.8) +
            line([(4, 28), (7, 25)], "#5e5630", 1.4))


SAND = "#d9bd82"
SAND_SHADE = "#bd9d62"
SAND_LINE = "#8c7046"


def sand(i):
    """A pile of sand 128 x 64: whole at frame 0, slumping and spreading to nothing by frame 7."""
    t = i / 7.0
    cx, base = 64.0, 58.0
    height = 30.0 * (1.0 - t) ** 1.3 + 3.0
    width = 44.0 + 30.0 * t
    top = base - height
    out = []
    out.append(path("M%s Q%s %s Q%s %s Q%s %s Q%s %s Z" % (
        pt((cx - width, base)), pt((cx - width * 0.55, base - height * 0.25)), pt((cx - width * 0.3, top + height * 0.25)),
        pt((cx - width * 0.05, top - 1.0)), pt((cx + width * 0.15, top + height * 0.12)),
        pt((cx + width * 0.5, top + height * 0.45)), pt((cx + width, base)),
        pt((cx, base + 3.0)), pt((cx - width, base))), SAND, SAND_LINE, 1.6))
    # The shaded flank, and ripples in the sand.
    out.append(path("M%s Q%s %s Q%s %s Z" % (pt((cx + width * 0.15, top + height * 0.12)),
                                              pt((cx + width * 0.55, top + height * 0.5)), pt((cx + width * 0.9, base - 0.5)),
                                              pt((cx + width * 0.2, base + 1.0)), pt((cx + width * 0.15, top + height * 0.12))),
                    SAND_SHADE, width=0))
    for k in range(2):
        y = top + height * (0.45 + 0.25 * k)
        out.append(path("M%s Q%s %s" % (pt((cx - width * (0.35 + 0.15 * k), y + 2.0)), pt((cx - width * 0.1, y - 2.0)),
                                         pt((cx + width * (0.1 + 0.1 * k), y + 1.0))), "none", SAND_SHADE, 1.4))
    # Grains running down the sides as it slumps.
    if 0 < i < 7:
        for k in range(6):
            side = -1 if k % 2 else 1
            x = cx + side * (width * (0.45 + 0.09 * k) + 2.0 * i)
            y = base - 2.0 - ((k * 7 + i * 5) % 11) * 0.6
            out.append(circle(x, y, 1.6, SAND_SHADE, SAND_LINE, 0.6))
    return "".join(out)


BONE = "#ddd5bf"
BONE_LINE = "#6f6858"


def bone_shape(length, thickness, knob):
    """A bone lying across the 32 x 32 cell, knobs at both ends."""
    half = length / 2
    t = thickness / 2
    d = ("M%s L%s A%s %s 0 1 1 %s A%s %s 0 1 1 %s L%s A%s %s 0 1 1 %s A%s %s 0 1 1 %s Z" % (
        pt((16 - half, 16 - t)), pt((16 + half, 16 - t)),
        f(knob), f(knob), pt((16 + half + knob * 0.6, 16)), f(knob), f(knob), pt((16 + half, 16 + t)),
        pt((16 - half, 16 + t)),
        f(knob), f(knob), pt((16 - half - knob * 0.6, 16)), f(knob), f(knob), pt((16 - half, 16 - t))))
    return path(d, BONE, BONE_LINE, 1.5)


def bones(n):
    if n == 1:   # the long one
        return group(bone_shape(16, 4.2, 3.4) + line([(11, 14.6), (20, 14.6)], "#f1ecdd", 1.0), extra=" rotate(-30 16 16)")
    if n == 2:   # a short, stout one
        return group(bone_shape(9, 5.0, 4.0) + line([(13, 14.2), (18, 14.2)], "#f1ecdd", 1.0), extra=" rotate(20 16 16)")
    # a rib: a curved sliver
    return (path("M5 22 Q10 8 26 9 Q27 12.5 25 13 Q13 13 9 24 Q6 25 5 22 Z", BONE, BONE_LINE, 1.5) +
            path("M10 19 Q13 12 22 11", "none", "#f1ecdd", 1.0))


PAPER = "#dcdad0"
PAPER_SHADE = "#bdbbb0"
PAPER_LINE = "#6a6a72"
INK = "#9c9a92"


def newspaper_frame(i):
    """32 x 32 cells at one pixel per texel: the folded paper lying, then a sheet tumbling."""
    if i == 0:
        sheet = [(3, 24), (24, 20), (29, 25), (8, 29)]
        top = [(3, 24), (24, 20), (26, 17), (5, 21)]
        out = [poly(sheet, PAPER, PAPER_LINE, 1.0), poly(top, PAPER_SHADE, PAPER_LINE, 1.0)]
        out.append(line([(7, 25.2), (21, 22.6)], "#6f6d66", 1.6))
        for k in range(3):
            out.append(line([(9 + k, 26.6 + k * 0.9), (22 + k, 24.2 + k * 0.9)], INK, 0.7))
        return "".join(out)
    # The sheet turning in the air: its corners rotate and it foreshortens.
    angle = [0, 30, 75, 130][i]
    squash = [1, 0.85, 0.35, 0.7][i]
    corners = [(-11, -8), (11, -8), (11, 8), (-11, 8)]
    pts = [rotate((x, y * squash), angle) for x, y in corners]
    pts = [(16 + x, 16 + y) for x, y in pts]
    out = [poly(pts, PAPER, PAPER_LINE, 1.0)]
    if squash > 0.5:
        for k in range(3):
            a = rotate((-7, (-4 + 4 * k) * squash), angle)
            b = rotate((7, (-4 + 4 * k) * squash), angle)
            out.append(line([(16 + a[0], 16 + a[1]), (16 + b[0], 16 + b[1])], INK if k else "#6f6d66",
                            0.8 if k else 1.4))
    return "".join(out)


def crumpled_page():
    return (poly([(6, 10), (14, 5), (25, 8), (27, 18), (22, 27), (10, 26), (4, 19)], PAPER, PAPER_LINE, 1.4) +
            line([(9, 12), (16, 16), (22, 11)], PAPER_SHADE, 1.2) + line([(10, 22), (16, 16), (20, 23)], PAPER_SHADE, 1.2) +
            line([(8, 17), (13, 15)], INK, 0.9) + line([(19, 19), (24, 17)], INK, 0.9))


def flyer():
    return (poly([(7, 5), (26, 7), (25, 27), (6, 25)], "#e2dab0", PAPER_LINE, 1.4) +
            poly([(9.5, 8), (23.5, 9.5), (23, 14), (9, 12.8)], "#c9b98a", width=0) +
            line([(9.5, 17), (22.5, 18)], INK, 1.0) + line([(9.3, 20.5), (22.2, 21.5)], INK, 1.0))


WATER = "#54647e"
WATER_DEEP = "#46546c"
WATER_LIGHT = "#8c9cb6"
WATER_LINE = "#3a4458"


def puddle_still(i):
    """One of four still looks: the same pool, the light on it in another place."""
    out = [ellipse(64, 48, 52, 11, WATER, WATER_LINE, 1.6), ellipse(66, 49.5, 40, 7, WATER_DEEP, width=0)]
    spots = [(40, 45), (78, 44), (56, 46), (92, 47)]
    x, y = spots[i]
    out.append(ellipse(x, y, 10, 1.8, WATER_LIGHT, width=0))
    out.append(ellipse(x + 16 - 8 * (i % 2), y + 4, 5, 1.2, WATER_LIGHT, width=0, extra=' opacity="0.7"'))
    return "".join(out)


def puddle_splash(i):
    """The splash: water thrown up in a crown, falling back, then rings spreading."""
    out = [ellipse(64, 48, 52 + 4 * i, 11, WATER, WATER_LINE, 1.6), ellipse(66, 49.5, 40, 7, WATER_DEEP, width=0)]
    if i < 3:
        rise = [14, 26, 16][i]
        spread = [12, 20, 30][i]
        for k in range(-2, 3):
            x = 64 + k * spread * 0.5
            y = 44 - rise * (1.0 - 0.18 * abs(k))
            if i == 2:
                y += 6 + 3 * abs(k)
            out.append(ellipse(x, y, 3.0, 4.2, WATER_LIGHT, WATER_LINE, 1.0))
        if i < 2:
            out.append(path("M%s Q%s %s Q%s %s Z" % (pt((46, 47)), pt((64, 44 - rise * 0.9)), pt((82, 47)),
                                                      pt((64, 50)), pt((46, 47))), WATER_LIGHT, WATER_LINE, 1.0))
    else:
        out.append(ellipse(64, 48, 30, 6, "none", WATER_LIGHT, 1.4))
        out.append(ellipse(64, 48, 46, 9, "none", WATER_LIGHT, 1.0, extra=' opacity="0.6"'))
    return "".join(out)


def puddle_drop():
    return path("M16 5 Q23 16 22 21 Q21 27 16 27 Q11 27 10 21 Q9 16 16 5 Z", WATER_LIGHT, WATER_LINE, 1.4) + \
        ellipse(13.5, 20, 1.6, 3, "#c8d2e2", width=0)


def main():
    content = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "content")
    out = os.path.join(content, "art", "textures")
    files = {
        "effect_backgroundbat.svg": svg(256, 32, "A background bat: 8 wing-beat frames of 32 x 32 (drawn 16 x 16, "
                                        "mirrored to fly right).", strip(8, 32, bat)),
        "effect_whitebird.svg": svg(256, 32, "A white bird: 8 wing-beat frames of 32 x 32 (drawn 16 x 16), "
                                    "facing right.", strip(8, 32, bird)),
        "effect_butterfly.svg": svg(64, 16, "A butterfly from above: 4 wing frames of 16 x 16 (drawn 8 x 8), near "
                                    "white for the game's tint.", strip(4, 16, butterfly)),
        "climbingyeti.svg": svg(512, 128, "A yeti climbing up behind the wall, peeking over it: 6 frames of 80 x 80 "
                                "along the top (drawn 40 x 40).", strip(6, 80, climbing_yeti)),
        "effect_leaf.svg": svg(32, 32, "A fallen leaf (drawn 16 x 16).", "  " + leaf()),
        "effect_sand.svg": svg(1024, 64, "A sand pile crumbling: 8 frames of 128 x 64 (drawn 64 x 32).",
                               strip(8, 128, sand)),
        "effect_bones01.svg": svg(32, 32, "A long bone of a scattered pile (drawn 16 x 16).", "  " + bones(1)),
        "effect_bones02.svg": svg(32, 32, "A short bone of a scattered pile (drawn 16 x 16).", "  " + bones(2)),
        "effect_bones03.svg": svg(32, 32, "A rib of a scattered pile (drawn 16 x 16).", "  " + bones(3)),
        "effect_newspaper01.svg": svg(128, 32, "A newspaper: lying folded, then three frames of a sheet tumbling; "
                                      "32 x 32 texels each (drawn 32 x 32).", strip(4, 32, newspaper_frame)),
        "effect_newspaper02.svg": svg(32, 32, "A crumpled page.", "  " + crumpled_page()),
        "effect_newspaper03.svg": svg(32, 32, "A flyer, the other paper (drawn 16 x 16).", "  " + flyer()),
        "effect_puddle.svg": svg(512, 128, "A puddle: 4 columns by 2 rows of 128 x 64 (drawn 64 x 32); the top row "
                                 "four still looks, the bottom row the splash.",
                                 strip(4, 128, puddle_still) + "\n" +
                                 "\n".join("  " + group(puddle_splash(i), i * 128, 64) for i in range(4))),
        "effect_puddledrop.svg": svg(32, 32, "A drop of puddle water.", "  " + puddle_drop()),
    }
    for name, text in files.items():
        with open(os.path.join(out, name), "w") as handle:
            handle.write(text)


if __name__ == "__main__":
    main()
