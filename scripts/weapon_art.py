#!/usr/bin/env python3
"""Writes the drawings of the hero's special weapons and of what a run hands out: the homing missile
and its smoke, the lightning pieces (normal and powered), the quasar beam's stream, sparks and flare,
the combo blades, the bike wreck and its fragments, the crates and their bits, the heart and Cogling
pickups with their glows, the record sign, and the frames of the main menu's portal sheet, as SVG
under content/.

  scripts/weapon_art.py [<content folder>]

Loose textures go to art/textures/ (every side a power of two); the portal's frames go to the sheet
folder sheets/mainmenu/. The bike, the crate badges and the Cogling reuse the hero's drawings
(scripts/hero_art.py) so the same thing looks the same everywhere. Edit here and run it again rather
than editing the SVG. Style follows the hero and monster art: flat fills, dark navy outlines, one
pixel per unit; strips are frames side by side, frame 0 at the left.
"""

import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hero_art  # noqa: E402
import monster_art  # noqa: E402

OUTLINE = "#26304d"
STEEL = "#b8c0cc"
STEEL_DARK = "#6c7686"
WOOD = "#b07a3a"
WOOD_DARK = "#7a4e22"
WOOD_LIGHT = "#d09a56"
CREAM = "#f3ead0"
RED = "#d8302a"
RED_DARK = "#9e1f1a"
GOLD = "#ffd23a"


def f(v):
    return ("%.2f" % v).rstrip("0").rstrip(".")


def pt(p):
    return "%s %s" % (f(p[0]), f(p[1]))


def svg(w, h, comment, body, defs=""):
    return ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 %d %d">\n  <!-- %s -->\n%s%s\n</svg>\n'
            % (w, h, comment, ("  <defs>%s</defs>\n" % defs) if defs else "", body))


def strip(count, w, draw):
    return "\n".join('  <g transform="translate(%s 0)">%s</g>' % (f(i * w), draw(i)) for i in range(count))


def shape(d, fill, width=2, stroke=OUTLINE, extra=""):
    return '<path d="%s" fill="%s" stroke="%s" stroke-width="%s" stroke-linejoin="round"%s/>' % (
        d, fill, stroke, f(width), extra)


def line(d, colour, width, extra=""):
    return ('<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" '
            'stroke-linejoin="round"%s/>' % (d, colour, f(width), extra))


def outlined_line(d, colour, width, dark=OUTLINE, rim=3):
    return line(d, dark, width + rim) + line(d, colour, width)


def circle(x, y, r, fill, width=2, stroke=OUTLINE, extra=""):
    if width:
        return '<circle cx="%s" cy="%s" r="%s" fill="%s" stroke="%s" stroke-width="%s"%s/>' % (
            f(x), f(y), f(r), fill, stroke, f(width), extra)
    return '<circle cx="%s" cy="%s" r="%s" fill="%s"%s/>' % (f(x), f(y), f(r), fill, extra)


def ellipse(x, y, rx, ry, fill, extra=""):
    return '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s"%s/>' % (f(x), f(y), f(rx), f(ry), fill, extra)


def rect(x, y, w, h, fill, width=2, stroke=OUTLINE, rx=0, extra=""):
    return ('<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="%s" stroke="%s" stroke-width="%s"%s/>'
            % (f(x), f(y), f(w), f(h), f(rx), fill, stroke, f(width), extra))


def radial(gid, stops, cx=0.5, cy=0.5, r=0.5):
    """A radial gradient over the shape's bounding box; stops are (offset, colour, opacity)."""
    return ('<radialGradient id="%s" cx="%s" cy="%s" r="%s">%s</radialGradient>'
            % (gid, f(cx), f(cy), f(r), "".join('<stop offset="%s" stop-color="%s" stop-opacity="%s"/>'
                                                  % (f(o), c, f(a)) for o, c, a in stops)))


def linear(gid, stops, x2=0, y2=1):
    return ('<linearGradient id="%s" x1="0" y1="0" x2="%s" y2="%s">%s</linearGradient>'
            % (gid, f(x2), f(y2), "".join('<stop offset="%s" stop-color="%s" stop-opacity="%s"/>'
                                            % (f(o), c, f(a)) for o, c, a in stops)))


def star(cx, cy, long_r, short_r, points, fill, turn=0.0, width=0, stroke=OUTLINE, extra=""):
    pts = []
    for k in range(points * 2):
        a = math.radians(turn + k * 180.0 / points)
        r = long_r if k % 2 == 0 else short_r
        pts.append((cx + math.sin(a) * r, cy - math.cos(a) * r))
    d = "M" + " L".join(pt(p) for p in pts) + " Z"
    if width:
        return shape(d, fill, width, stroke, extra)
    return '<path d="%s" fill="%s"%s/>' % (d, fill, extra)


# ---- the homing missile

def rocket(i):
    """Pointing right along y 8; the nose at x 31, the exhaust at the left flickering by frame."""
    flame = [8, 6, 9, 7][i]
    wide = [3.2, 2.6, 3.6, 2.9][i]
    out = [shape("M10 8 L%s %s L%s 8 L%s %s Z" % (f(10 - flame * 0.4), f(8 - wide), f(10 - flame), f(10 - flame * 0.4),
                                                  f(8 + wide)), "#ff8a2a", 0),
           shape("M10 8 L%s %s L%s 8 L%s %s Z" % (f(10 - flame * 0.25), f(8 - wide * 0.5), f(10 - flame * 0.6),
                                                  f(10 - flame * 0.25), f(8 + wide * 0.5)), "#fff0a0", 0),
           # Fins, body, a white band and the red warhead.
           shape("M10 5 L13 2 L17 2 L17 5 Z", STEEL_DARK, 1.2),
           shape("M10 11 L13 14 L17 14 L17 11 Z", STEEL_DARK, 1.2),
           rect(9, 5, 16, 6, "#5f7a44", 1.3, rx=1.5),
           rect(19, 5, 2.2, 6, CREAM, 0),
           shape("M24.5 5 Q28.5 5.3 30.2 8 Q28.5 10.7 24.5 11 Z", RED, 1.3),
           line("M11 6.4 L23 6.4", "#8fae6a", 1)]
    return "".join(out)


def missile():
    out = {}
    out["projectile_rocket"] = svg(128, 16, "The homing missile: four 32 by 16 frames, pointing right, its exhaust "
                                   "flickering. Written by scripts/weapon_art.py.", strip(4, 32, rocket))
    # The explosion is the monsters' generic one at half its size, so every blast of a run looks alike.
    out["effect_rocketexplosion"] = svg(512, 64, "The missile's explosion: eight 64 by 64 frames, the flash, a "
                                        "fireball swelling and turning to smoke, nothing left by the last. Written "
                                        "by scripts/weapon_art.py.",
                                        strip(8, 64, lambda i: monster_art.explosion_frame(i, 32, 32, 0.5)))
    defs = radial("puff", [(0, "#f4f4f0", 1), (0.5, "#d4d5d0", 0.85), (0.8, "#a8aaa6", 0.4),
                           (1, "#a8aaa6", 0)])
    out["effect_rocketsmoke"] = svg(32, 32, "A puff of rocket smoke, soft at its edges: the missile's and the "
                                    "bike fragments' trail particle.",
                                    '  <circle cx="16" cy="16" r="15.5" fill="url(#puff)"/>'
                                    '<circle cx="13" cy="13" r="6" fill="#ffffff" fill-opacity="0.25"/>', defs)
    return out


# ---- the lightning bolt

def zigzag(rng, x0, x1, y=32, steps=4, swing=13):
    """A jagged line from (x0, y) to (x1, y), level for its first and last 2 units so that its ends are
    cut square where pieces meet."""
    pts = [(x0, y), (x0 + 2, y)]
    for k in range(1, steps):
        pts.append((x0 + 2 + (x1 - x0 - 4) * k / steps + rng.uniform(-1.5, 1.5),
                    y + rng.uniform(-swing, swing) * (1 if k % 2 else -1)))
    pts += [(x1 - 2, y), (x1, y)]
    return pts


def bolt_path(pts):
    return "M" + " L".join(pt(p) for p in pts)


def ribbon(pts, half):
    """The outline of a polyline drawn half wide on each side, with mitred corners and square ends that
    stop exactly at the end points (the rasteriser's strokes run on past a path's ends, which would
    spill into the neighbouring frame)."""
    normals = []
    for (ax, ay), (bx, by) in zip(pts, pts[1:]):
        d = math.hypot(bx - ax, by - ay) or 1.0
        normals.append((-(by - ay) / d, (bx - ax) / d))
    left, right = [], []
    for i, (x, y) in enumerate(pts):
        if i == 0 or i == len(pts) - 1:
            nx, ny = normals[0] if i == 0 else normals[-1]
            k = 1.0
        else:
            (ax, ay), (bx, by) = normals[i - 1], normals[i]
            nx, ny = ax + bx, ay + by
            d = math.hypot(nx, ny) or 1.0
            nx, ny = nx / d, ny / d
            k = 1.0 / max(nx * bx + ny * by, 0.6)
        left.append((x + nx * half * k, y + ny * half * k))
        right.append((x - nx * half * k, y - ny * half * k))
    # Corners near an end are held inside the ends' span, so nothing reaches past the piece's edges.
    low, high = min(p[0] for p in pts), max(p[0] for p in pts)
    outline = [(min(max(x, low), high), y) for x, y in left + right[::-1]]
    return "M" + " L".join(pt(p) for p in outline) + " Z"


def tints(colours):
    """Flat see-through paints for strokes (the rasteriser reads no stroke opacity, but reads gradient
    stops): each (id, colour, opacity) becomes a gradient of one colour."""
    return "".join('<linearGradient id="%s" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="1" y2="0">'
                   '<stop offset="0" stop-color="%s" stop-opacity="%s"/><stop offset="1" stop-color="%s" '
                   'stop-opacity="%s"/></linearGradient>' % (i, c, f(a), c, f(a)) for i, c, a in colours)


def bolt_tints(powered):
    glow, mid = ("#ffb020", "#ffe070") if powered else ("#3c8cff", "#8fd0ff")
    return tints([("glow", glow, 0.3), ("mid", mid, 0.9)])


def bolt(pts, powered, branches=()):
    """A bolt along the points: a wide glow, a mid band and a white core, filled as ribbons so that it
    ends exactly where it meets the next piece; powered is thicker and gold. Branches end inside the
    piece and are plain strokes."""
    scale = 1.45 if powered else 1.0
    out = []
    for paint, width in (("url(#glow)", 11), ("url(#mid)", 4.5), ("#ffffff", 1.8)):
        w = width * scale
        out.append('<path d="%s" fill="%s"/>' % (ribbon(pts, w / 2), paint))
        out.extend(line(bolt_path(b), paint, w) for b in branches)
    return "".join(out)


def lightning_frame(kind, i, powered):
    rng = random.Random(i * 31 + {"start": 1, "body": 2, "end": 3}[kind])
    out = []
    if kind == "body":
        pts = zigzag(rng, 0, 32, steps=4)
        fork_from = pts[3]
        away = 1 if fork_from[1] < 32 else -1
        branch = [fork_from, (fork_from[0] + 4, fork_from[1] + away * 7), (fork_from[0] + 7, fork_from[1] + away * 12)]
        out.append(bolt(pts, powered, [branch]))
        if powered:
            out.append(bolt(zigzag(rng, 0, 32, steps=3, swing=9), powered))
    elif kind == "start":
        # The ball sits at the hand, clear of the left edge, where the piece's quad begins.
        pts = [(11, 32)] + zigzag(rng, 13, 32, steps=3, swing=11)
        halo = "#ffd040" if powered else "#5fb8ff"
        out.append(circle(11, 32, 9.5 if powered else 8, halo, 0, extra=' fill-opacity="0.35"'))
        out.append(bolt(pts, powered))
        for a in [rng.uniform(0, 6.28) + k * 2.1 for k in range(3)]:
            out.append(line(bolt_path([(11, 32), (11 + math.cos(a) * 7, 32 + math.sin(a) * 7)]), "#ffffff", 1.3))
        out.append(circle(11, 32, 5 if powered else 4, "#ffffff", 0))
    else:
        # The forks end short of the right edge: nothing follows the end piece.
        pts = zigzag(rng, 0, 15, steps=2, swing=7)
        tip = pts[-1]
        forks = [[tip, (tip[0] + 3.5, tip[1] + dy * 0.5), (tip[0] + 7, tip[1] + dy)] for dy in (-14, 0, 14)]
        forks[1][1] = (tip[0] + 4, tip[1] + rng.uniform(-4, 4))
        out.append(bolt(pts, powered, forks))
        out.append(circle(tip[0], tip[1], 3.5, "#ffffff", 0))
    return "".join(out)


def lightning():
    out = {}
    names = {("start", False): "effect_lightiningbeamstart", ("body", False): "effect_lightning_bolt",
             ("end", False): "effect_lightiningbeamend", ("start", True): "effect_lightiningbeamstart_2",
             ("body", True): "effect_lightiningbeam_2", ("end", True): "effect_lightiningbeamend_2"}
    words = {"start": "start piece (a spark ball at the hand, the bolt leaving at the right edge's middle)",
             "body": "body piece (entering and leaving at the edges' middles, so pieces join in any order)",
             "end": "end piece (entering at the left edge's middle and forking out)"}
    for (kind, powered), name in names.items():
        out[name] = svg(128, 64, "The lightning bolt's %s%s: four 32 by 64 frames. Written by scripts/weapon_art.py."
                        % (words[kind], ", powered" if powered else ""),
                        strip(4, 32, lambda i, k=kind, p=powered: lightning_frame(k, i, p)), bolt_tints(powered))
    return out


# ---- the quasar beam

def beam():
    out = {}
    # The strip is only about ten units wide, so the stream is opaque over most of it.
    defs = linear("across", [(0, "#8a2ae0", 0), (0.04, "#8a2ae0", 0), (0.12, "#9a30e8", 0.65),
                             (0.24, "#ff4ee0", 0.95), (0.38, "#ffc8f8", 1), (0.5, "#ffffff", 1), (0.62, "#ffc8f8", 1),
                             (0.76, "#ff4ee0", 0.95), (0.88, "#9a30e8", 0.65), (0.96, "#8a2ae0", 0),
                             (1, "#8a2ae0", 0)])
    knots = "".join(ellipse(16 + k * 32 + (k % 3) * 5, 16, 9 + (k % 2) * 4, 3.2, "#ffffff", ' fill-opacity="0.45"')
                    for k in range(8))
    out["effect_beam2"] = svg(256, 32, "The quasar beam's stream: u runs along it, v across; a white-hot core in "
                              "magenta fading to clear at both sides, brighter knots along it.",
                              '  <rect x="0" y="0" width="256" height="32" fill="url(#across)"/>' + knots, defs)
    rng = random.Random(7)
    sparks = []
    for k in range(22):
        x = 6 + k * 11.5 + rng.uniform(-3, 3)
        y = 16 + rng.uniform(-9, 9)
        if k % 3 == 0:
            sparks.append(star(x, y, 4.5, 1.2, 4, "#ffffff", rng.uniform(0, 45)))
        else:
            a = rng.uniform(-0.8, 0.8)
            d = "M%s L%s L%s" % (pt((x - 4, y - a * 4)), pt((x, y + rng.uniform(-3, 3))), pt((x + 4, y + a * 4)))
            sparks.append(line(d, "#ff9af4", 2.2) + line(d, "#ffffff", 0.9))
    out["effect_beam_sparks"] = svg(256, 32, "The quasar beam's sparks: pink-white crackles scattered along the "
                                    "stream on a clear ground (u along, v across, scrolled in u).",
                                    "  " + "".join(sparks))
    fdefs = radial("halo", [(0, "#ffffff", 1), (0.25, "#ffb0f4", 0.9), (0.6, "#d040e0", 0.45), (1, "#9020c0", 0)])
    out["effect_beam_flare"] = svg(64, 64, "The quasar beam's muzzle flare: a white-pink star in a magenta halo, "
                                   "centred.",
                                   '  <circle cx="32" cy="32" r="31" fill="url(#halo)"/>' +
                                   star(32, 32, 30, 4, 4, "#ffd8fa", 0, extra=' fill-opacity="0.9"') +
                                   star(32, 32, 17, 3.5, 4, "#ffffff", 45, extra=' fill-opacity="0.85"') +
                                   circle(32, 32, 6.5, "#ffffff", 0), fdefs)
    return out


# ---- the combo blades

def blade_frame(i):
    """A two-bladed glaive spun 45 degrees further each frame, flames licking behind each blade."""
    turn = i * 45
    aura = '<circle cx="32" cy="32" r="30" fill="url(#aura)"/>'
    lick = [0.0, 2.0, -1.5, 1.0, -2.0, 1.5, -1.0, 2.5][i]
    flame = (shape("M1 -5 Q-11 -10 -12 -%s Q-7 -21 -4 -24 Q-3 -18 2 -28 Q6 -14 7 -5 Z" % f(27 + lick), "#ff6a1a", 0,
                   extra=' fill-opacity="0.85"') +
             shape("M2 -6 Q-6 -11 -7 -%s Q-3 -18 1 -24 Q4 -13 6 -6 Z" % f(21 + lick), "#ffd040", 0,
                   extra=' fill-opacity="0.9"'))
    edge = "M0 -4 Q6 -16 2 -28 Q14 -18 8 -4 Z"
    parts = "".join('<g transform="rotate(%d)">%s</g>' % (a, flame) for a in (0, 180))
    parts += "".join('<g transform="rotate(%d)">%s%s</g>' % (a, shape(edge, "#dff4ff", 2),
                                                             line("M3 -7 Q8 -16 5 -24", "#8fc8e8", 1.4))
                     for a in (0, 180))
    return aura + ('<g transform="translate(32 32) rotate(%d)">%s%s%s</g>'
                   % (turn, parts, circle(0, 0, 6, "#e8b830", 2), circle(0, 0, 2.2, "#7a4e22", 0)))


def blades():
    return {"combo_blades": svg(512, 64, "A combo blade: eight 64 by 64 frames of a flaming glaive, spun 45 "
                                "degrees further each frame. Written by scripts/weapon_art.py.",
                                strip(8, 64, blade_frame),
                                radial("aura", [(0, "#ffe080", 0.6), (0.5, "#ff9a30", 0.35), (1, "#ff6a1a", 0)]))}


# ---- the bike wreck

def wreck_bike(i):
    # The hero's own bike (hero_art), half the size of its 128-unit cells, wheels on y 62.
    return '<g transform="translate(31 62) scale(0.5)">%s</g>' % hero_art.bike(i * 3 if i else 0)


def wheel(cx, cy, r, turn=0):
    spokes = "".join(line("M%s L%s" % (pt((cx, cy)), pt((cx + math.cos(math.radians(a + turn)) * (r - 4),
                                                         cy + math.sin(math.radians(a + turn)) * (r - 4)))),
                          STEEL_DARK, 1.4) for a in range(0, 360, 60))
    return (circle(cx, cy, r, "#2a2a30", 2) + circle(cx, cy, r - 4, "#4a4e58", 1.2) + spokes +
            circle(cx, cy, 3, STEEL, 1.2))


def wreck():
    out = {}
    out["effect_bike"] = svg(256, 64, "The riderless bike: four 64 by 64 frames facing right, wheels on the bottom; "
                             "frame 0 still, 1 to 3 rolling. Written by scripts/weapon_art.py.",
                             strip(4, 64, wreck_bike))
    out["effect_mbikegibback"] = svg(
        32, 32, "A bike fragment: the seat and the red rear mudguard with its tail light.",
        "  " + shape("M3 20 Q4 8 16 8 Q26 8 29 16 L22 17 Q18 13 12 14 Q8 16 8 22 Z", "#c8241c") +
        shape("M6 8 Q14 3 24 6 L23 10 L7 12 Z", "#4a2e1c", 1.8) +
        rect(2, 18, 6, 4, "#ff5a3a", 1.2, rx=1) + line("M12 11 Q18 9 24 11", "#ff8a70", 1.5))
    out["effect_mbikegibmotor"] = svg(
        32, 32, "A bike fragment: the engine block with its cooling fins and an exhaust stub.",
        "  " + rect(5, 7, 20, 17, "#5a606c", 2, rx=3) +
        "".join(line("M%s 9 L%s 22" % (f(9 + k * 4), f(9 + k * 4)), STEEL, 1.4) for k in range(4)) +
        shape("M24 18 L30 20 L30 24 L24 23 Z", STEEL, 1.5) + rect(9, 24, 8, 4, "#3a3e48", 1.5))
    out["effect_mbikemgibwheel"] = svg(32, 32, "A bike fragment: a wheel, tyre, hub and spokes.",
                                       "  " + wheel(16, 16, 14, 15))
    out["effect_mbikemgibthing1"] = svg(16, 16, "A bike fragment: a bent red fork with a grip.",
                                        "  " + outlined_line("M3 13 L8 8 L13 6", "#c8241c", 2.6, rim=2.4) +
                                        rect(10, 3.5, 5, 4, "#2a2a30", 1, rx=1.5))
    out["effect_mbikemgibthing2"] = svg(16, 16, "A bike fragment: a piece of chrome exhaust pipe.",
                                        "  " + outlined_line("M2 11 Q8 12 13 5", STEEL, 3.2, rim=2.4) +
                                        circle(13, 5, 2, "#3a3e48", 1))
    return out


# ---- the crates

def icon(kind):
    """A weapon or power-up icon centred on (0, 0), about 28 across, outlined."""
    k = kind
    if k == "magnum":
        return (rect(-3, -6, 16, 5, "#c0c4cc", 1.5, rx=1) + circle(-3, -2.5, 4.5, "#5b5b66", 1.5) +
                shape("M-6 0 L-12 9 L-6 10 L-1 1 Z", "#6b3d22", 1.5))
    if k == "smg":
        return (rect(-11, -6, 19, 7, "#30353d", 1.5, rx=1) + rect(8, -5, 6, 3, "#8d96a2", 1.2) +
                rect(-2, 1, 4.5, 9, "#7d8590", 1.5) + rect(-9, 1, 4.5, 7, "#30353d", 1.5))
    if k == "jetpack":
        flames = "".join(shape("M%s 5 L%s 12 L%s 5 Z" % (f(x - 3), f(x), f(x + 3)), "#ffb020", 1) for x in (-6, 6))
        return (flames + rect(-10, -10, 8, 16, "#b8382c", 1.5, rx=3) + rect(2, -10, 8, 16, "#b8382c", 1.5, rx=3) +
                rect(-3, -6, 6, 6, "#dfe3e8", 1.2))
    if k == "lightning":
        return (rect(-13, -3, 17, 7, "#2c6fb8", 1.5, rx=2) + rect(4, -1.5, 7, 4, "#9aa3ad", 1.2) +
                shape("M2 -13 L-5 1 L0 1 L-3 12 L8 -3 L3 -3 L7 -13 Z", "#ffe04a", 1.5))
    if k == "rocket":
        return (rect(-14, -4, 24, 8, "#4f6b3a", 1.5, rx=1.5) + rect(10, -5, 3.5, 10, "#c8c8b4", 1.2) +
                shape("M13.5 -2.5 Q17 -2 17.5 0 Q17 2 13.5 2.5 Z", RED, 1.1) +
                rect(-4, 4, 4, 6, "#3a3a3a", 1.2) + rect(-8, -8, 6, 4, "#c8c8b4", 1.2))
    if k == "shotgun":
        return (rect(-3, -6, 17, 4, "#3b3b45", 1.5, rx=1) + rect(0, -2.5, 9, 3, "#6b6f7a", 1.2) +
                shape("M-3 -6 L-13 3 L-11 7 L-1 -1 Z", "#7a4a26", 1.5))
    if k == "quasar":
        return (rect(-13, -8, 13, 14, "#5b2a8c", 1.5, rx=2) + circle(-6.5, -1, 4, "#bff2ff", 1.2) +
                line("M0 -1 Q6 -9 12 -3", OUTLINE, 5) + line("M0 -1 Q6 -9 12 -3", "#a0eaff", 2.5))
    if k == "blade":
        return (shape("M-4 4 L10 -12 L13 -12 L13 -9 L-1 7 Z", "#dff4ff", 1.5) +
                shape("M-8 1 L-1 8 L-3 10 L-10 3 Z", "#e8b830", 1.3) +
                outlined_line("M-6 6 L-11 11", "#6b3d22", 2.4, rim=2.2))
    if k == "magnet":
        return (shape("M-10 -9 L-10 1 A10 10 0 0 0 10 1 L10 -9 L4 -9 L4 1 A4 4 0 0 1 -4 1 L-4 -9 Z", RED, 1.8) +
                rect(-10, -12, 6, 4.5, "#e8ecf0", 1.5) + rect(4, -12, 6, 4.5, "#e8ecf0", 1.5) +
                line("M-7.5 2 A7 7 0 0 0 -2 7.5", "#ff8a80", 1.5))
    if k == "bubble":
        return (circle(0, 0, 11, "#7fe8ff", 1.8, "#1f7fa0", ' fill-opacity="0.75"') +
                circle(0, 0, 7.5, "#c8f6ff", 0, extra=' fill-opacity="0.5"') +
                ellipse(-4, -4.5, 3.5, 2.2, "#ffffff", ' transform="rotate(-35 -4 -4.5)"') +
                circle(5, 5, 1.4, "#ffffff", 0))
    raise ValueError(k)


def crate(badge, rim=OUTLINE, plate=CREAM):
    """A 48 by 48 wooden crate centred in a 64 cell, with a badge plate on its front."""
    planks = "".join(line("M12 %s L52 %s" % (f(y), f(y)), WOOD_DARK, 1.2) for y in (20, 32, 44))
    braces = (shape("M8 8 L20 8 L8 20 Z", WOOD_DARK, 1.5) + shape("M56 56 L44 56 L56 44 Z", WOOD_DARK, 1.5) +
              shape("M56 8 L44 8 L56 20 Z", WOOD_DARK, 1.5) + shape("M8 56 L20 56 L8 44 Z", WOOD_DARK, 1.5))
    nails = "".join(circle(x, y, 1.1, "#3a3024", 0) for x, y in ((11, 11), (53, 11), (11, 53), (53, 53)))
    return ('<ellipse cx="32" cy="58" rx="24" ry="3.5" fill="#000000" fill-opacity="0.25"/>' +
            rect(8, 8, 48, 48, WOOD, 2.5, rx=3) + rect(12, 12, 40, 40, WOOD_LIGHT, 0) + planks + braces + nails +
            circle(32, 32, 15.5, plate, 2.2, rim) + '<g transform="translate(32 32) scale(0.82)">%s</g>' % badge)


CRATE_PICTURES = ["magnum", "smg", "jetpack", "lightning", "rocket", "shotgun", "quasar", "blade"]


def crates():
    out = {}
    out["pickup_crate"] = svg(512, 64, "The weapon crates: eight 64 by 64 pictures, the weapon's icon on each: 0 "
                              "magnum, 1 SMG, 2 jetpack, 3 lightning, 4 rocket launcher, 5 shotgun, 6 quasar pack, 7 "
                              "crossover blade. Written by scripts/weapon_art.py.",
                              strip(8, 64, lambda i: crate(icon(CRATE_PICTURES[i]))))
    out["pickup_crate_magnet"] = svg(64, 64, "The coin magnet's crate.", "  " + crate(icon("magnet"), "#1f4fa0"))
    out["pickup_crate_bubble"] = svg(64, 64, "The bubble's crate.", "  " + crate(icon("bubble"), "#1f7fa0", "#e8fbff"))
    rays = "".join(star(32, 32, 31, 9, 8, GOLD, 0, extra=' fill-opacity="0.35"') +
                   star(32, 32, 24, 7, 8, "#fff4b0", 22.5, extra=' fill-opacity="0.5"'))
    shine_defs = radial("shine", [(0, "#ffffff", 0.9), (0.5, "#ffe27a", 0.5), (1, "#ffd23a", 0)])
    out["effect_bikeshine"] = svg(64, 64, "The bike power-up: the hero's bike on a gold shine burst.",
                                  '  <circle cx="32" cy="32" r="31" fill="url(#shine)"/>' + rays +
                                  '<g transform="translate(30 52) scale(0.62)">%s</g>' % hero_art.bike(2), shine_defs)
    out["Effect_bikearrow"] = svg(64, 64, "The arrow over a bike crate, pointing down at it.",
                                  "  " + shape("M22 6 L42 6 L42 30 L54 30 L32 58 L10 30 L22 30 Z", GOLD, 3.5) +
                                  line("M26 10 L26 33 L19 33", "#fff4b0", 2.5))
    out["effect_starpart"] = svg(32, 32, "A sparkle: a four-pointed white-gold star, the bike crate's burst particle.",
                                 "  " + circle(16, 16, 9, GOLD, 0, extra=' fill-opacity="0.35"') +
                                 star(16, 16, 15, 3, 4, "#fff2a8") + star(16, 16, 9, 2, 4, "#ffffff", 45) +
                                 circle(16, 16, 2.5, "#ffffff", 0))
    frags = [
        ("a plank end", shape("M1 5 L13 3 L15 7 L14 11 L2 12 Z", WOOD, 1.4) + line("M3 8 L12 7", WOOD_DARK, 1)),
        ("a corner with a nail", shape("M2 2 L14 2 L14 6 L6 6 L6 14 L2 14 Z", WOOD, 1.4) +
         circle(4, 4, 1, "#3a3024", 0) + line("M4 4 L8 9", STEEL_DARK, 1)),
        ("a long splinter", shape("M1 11 L12 2 L15 3 L5 13 Z", WOOD_LIGHT, 1.3)),
        ("a small chip", shape("M4 5 L11 3 L12 10 L6 12 Z", WOOD_DARK, 1.3)),
    ]
    for n, (what, body) in enumerate(frags):
        out["effect_cratefrag%d" % (n + 1)] = svg(16, 16, "A crate fragment: %s." % what, "  " + body)
    return out


# ---- the heart and Cogling pickups

HEART = "M0 13 L-11 2 A6.5 6.5 0 0 1 0 -7 A6.5 6.5 0 0 1 11 2 Z"


def heart(scale, width):
    return ('<g transform="scale(%s)">%s%s</g>'
            % (f(scale), shape(HEART, "#e8202a", width / scale, "#5a0a0e"),
               ellipse(-5.5, -2, 2.6, 1.7, "#ffffff", ' fill-opacity="0.75" transform="rotate(-30 -5.5 -2)"')))


def pickups():
    out = {}
    out["heartPickup"] = svg(64, 64, "The heart pickup: a big glossy heart.",
                             '  <g transform="translate(32 31)">%s</g>' % heart(2.3, 3))
    glow = [(0, "#ffffff", 0.8), (0.35, "#ff8aa0", 0.55), (0.75, "#ff3050", 0.2), (1, "#ff3050", 0)]
    out["Heartpickup_verticalglow"] = svg(32, 128, "The heart pickup's glow: a soft vertical pink-red light column.",
                                          '  <rect x="0" y="0" width="32" height="128" fill="url(#glow)"/>',
                                          radial("glow", glow))
    cog = [(0, "#ffffff", 0.8), (0.35, "#ffe27a", 0.55), (0.75, "#ffb020", 0.2), (1, "#ffb020", 0)]
    out["Coglingpickup_verticalglow"] = svg(32, 128, "The Cogling pickup's glow: a soft vertical gold light column.",
                                            '  <rect x="0" y="0" width="32" height="128" fill="url(#glow)"/>',
                                            radial("glow", cog))
    bot = hero_art.sheet_frames()["rivetkin-bot"]
    body = bot[bot.index("-->") + 3:bot.rindex("</svg>")].strip()
    out["CoglingPickup"] = svg(64, 64, "The Cogling pickup: the collectible robot.", "  " + body)
    return out


# ---- the record sign (drawn 150 by 400 from a 256 by 512 texture)

def sign():
    board = (rect(3, 4, 144, 94, "#8a5a2e", 3, rx=8) + rect(10, 11, 130, 80, CREAM, 2, rx=5) +
             "".join(circle(x, y, 2.4, STEEL, 1.2) for x, y in ((7.5, 8.5), (142.5, 8.5), (7.5, 93.5), (142.5, 93.5))) +
             star(130, 20, 10, 4.5, 5, GOLD, 0, 1.6))
    grain = "".join(line("M%s %s L%s %s" % (f(x), f(y0), f(x), f(y0 + 60)), "#6a4122", 1.2)
                    for x, y0 in ((69, 120), (80, 180), (72, 260), (78, 320)))
    post = rect(63, 94, 24, 312, "#9a6634", 3) + grain + rect(58, 96, 34, 8, "#6a4122", 2, rx=2)
    body = '<g transform="scale(%s %s)">%s%s</g>' % (f(256 / 150), f(512 / 400), post, board)
    return {"sign_personalbest": svg(256, 512, "The record sign, drawn 150 by 400: a cream board at the top, where "
                                     "the caption and the number are printed, on a wooden post that runs to the "
                                     "bottom edge (the bottom tenth is drawn again below it).", "  " + body)}


# ---- the main menu's portal (sheet "mainmenu", frames drawn at half their pixel size)

def portal_frames():
    out = {}
    rivets = "".join(circle(96 + math.sin(math.radians(a)) * 82, 150 - math.cos(math.radians(a)) * 82, 2.6, STEEL, 1.2)
                     for a in range(-80, 81, 20))
    arch = "M14 296 L14 150 A82 82 0 0 1 178 150 L178 296 Z"
    opening = "M34 296 L34 152 A62 62 0 0 1 158 152 L158 296 Z"
    swirl = "".join(line("M%s %s A%s %s 0 0 1 %s %s" % (f(96 - r), f(200), f(r), f(r * 1.2), f(96 + r * 0.6),
                                                      f(200 - r * 0.9)), "#34406a", 3)
                    for r in (18, 34, 50))
    out["lab_02_rightscoop"] = svg(
        192, 320, "The main menu's portal: a riveted steel arch on a base with a dark, swirling opening.",
        "  " + shape(arch, "#6c7a86", 4) + shape(opening, "#161c2c", 3) + swirl + rivets +
        rect(4, 292, 184, 24, "#4a5260", 3, rx=4) + rect(20, 298, 152, 6, "#8a96a2", 0) +
        rect(0, 60, 16, 120, "#5a6470", 3, rx=4) + rect(176, 60, 16, 120, "#5a6470", 3, rx=4) +
        "".join(rect(x, 80 + k * 30, 16, 5, "#d8c040", 1.5) for x in (0, 176) for k in range(3)))
    ldefs = radial("light", [(0, "#ffffff", 0.95), (0.4, "#bff6ff", 0.75), (0.8, "#5fd8ff", 0.35), (1, "#3ab0ff", 0)],
                   cy=0.6, r=0.55)
    out["lab_02_rightscoop_light"] = svg(
        192, 320, "The portal's light: a cyan-white glow filling the opening, laid over the portal.",
        '  <path d="M34 296 L34 152 A62 62 0 0 1 158 152 L158 296 Z" fill="url(#light)"/>', ldefs)
    for name, lit, dark in (("lab_lights_red", "#ff3b30", "#7a1410"), ("lab_lights_green", "#3bff6a", "#127a2a")):
        hdefs = radial("halo", [(0, lit, 0.6), (1, lit, 0)])
        out[name] = svg(48, 48, "A %s signal lamp, lit, in a grey housing." % name.split("_")[-1],
                        '  <circle cx="24" cy="24" r="23.5" fill="url(#halo)"/>' + circle(24, 24, 16, "#4a5260", 3) +
                        circle(24, 24, 11, lit, 2, dark) + ellipse(20, 20, 4, 2.6, "#ffffff",
                                                                   ' fill-opacity="0.8" transform="rotate(-35 20 20)"'))
    chain = "".join(ellipse(48, 4 + k * 7, 3, 4.2, "none", ' stroke="%s" stroke-width="2"' % STEEL_DARK)
                    for k in range(4))
    out["lab_magnet"] = svg(96, 96, "The coin magnet hanging on its chain: a red horseshoe with silver tips.",
                            "  " + chain + '<g transform="translate(48 62) rotate(180) scale(2.6)">%s</g>' % icon("magnet"))
    gdefs = radial("glow", [(0, "#ffffff", 0.9), (0.35, "#fff0a0", 0.6), (0.7, "#ffd23a", 0.25), (1, "#ffb020", 0)])
    out["lab_magnet_glow"] = svg(128, 128, "The coin magnet's glow: a soft gold-white halo.",
                                 '  <circle cx="64" cy="64" r="63" fill="url(#glow)"/>', gdefs)
    return out


# ---- frames of the in-run sheet (sheets/hud), drawn at twice the size they are shown

def hud_frames():
    out = {}
    out["heart_sml"] = svg(40, 36, "A small heart: one of the hero's lives, and the heart pickup's drawing.",
                           '  <g transform="translate(20 17)">%s</g>' % heart(1.3, 2.4))
    # A bold "m" sitting low in the frame, where the number beside it has its baseline.
    m = "M14 54 L14 30 M14 36 Q14 26 23 26 Q32 26 32 36 L32 54 M32 36 Q32 26 41 26 Q50 26 50 36 L50 54"
    out["icon_score_metre"] = svg(64, 64, "The distance marker's icon: a bold m, for metres, beside the number.",
                                  "  " + line(m, CREAM, 13) + line(m, OUTLINE, 7.5))
    return out


def main():
    content = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "content")
    textures = os.path.join(content, "art", "textures")
    menu = os.path.join(content, "sheets", "mainmenu")
    os.makedirs(menu, exist_ok=True)
    written = {}
    for group in (missile, lightning, beam, blades, wreck, crates, pickups, sign):
        for name, text in group().items():
            written[os.path.join(textures, name + ".svg")] = text
    for name, text in portal_frames().items():
        written[os.path.join(menu, name + ".svg")] = text
    for name, text in hud_frames().items():
        written[os.path.join(content, "sheets", "hud", name + ".svg")] = text
    for path, text in sorted(written.items()):
        with open(path, "w") as out:
            out.write(text)
    print("%d drawings written" % len(written))


if __name__ == "__main__":
    main()
