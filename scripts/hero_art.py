#!/usr/bin/env python3
"""Writes the hero's drawings: the body sheets per weapon, the bike and its mount, the special
attack, the hero's effects and the frames of the in-run sheet, as SVG under content/.

  scripts/hero_art.py [<content folder>]

The drawings are made from one posed figure so that every weapon's sheet shares the hero's shape and
every row its motion; edit the poses or the parts here and run it again rather than editing the SVG.
Style follows the level art: flat fills, dark navy outlines, one pixel per unit.
"""

import math
import os
import sys

OUTLINE = "#26304d"
SKIN = "#f2c39b"
HAT = "#3a2c28"
HAT_BAND = "#b8322a"
COAT = "#8c5a2e"
COAT_DARK = "#6a4122"
SHIRT = "#e8dcc0"
SCARF = "#d8322a"
SCARF_DARK = "#9e1f1a"
JEANS = "#3f5f9a"
JEANS_DARK = "#2c4575"
BOOT = "#4a2e1c"
STEEL = "#b8c0cc"
STEEL_DARK = "#6c7686"
WOOD = "#a0622e"
BLACK = "#2a2a30"
FLASH = "#ffe27a"
FLASH_CORE = "#ffffff"


def f(v):
    return ("%.2f" % v).rstrip("0").rstrip(".")


def pt(p):
    return "%s %s" % (f(p[0]), f(p[1]))


def polar(origin, angle, length):
    """Angle in degrees from straight down, positive towards the front (+x)."""
    a = math.radians(angle)
    return (origin[0] + math.sin(a) * length, origin[1] + math.cos(a) * length)


def limb(a, b, c, colour, width, dark=OUTLINE):
    """A two-segment limb with an outline: a thick dark stroke under a coloured one."""
    d = "M%s L%s L%s" % (pt(a), pt(b), pt(c))
    return ('<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" '
            'stroke-linejoin="round"/><path d="%s" fill="none" stroke="%s" stroke-width="%s" '
            'stroke-linecap="round" stroke-linejoin="round"/>' % (d, dark, f(width + 3), d, colour, f(width)))


def segment(a, b, colour, width, dark=OUTLINE):
    d = "M%s L%s" % (pt(a), pt(b))
    return ('<path d="%s" stroke="%s" stroke-width="%s" stroke-linecap="round"/>'
            '<path d="%s" stroke="%s" stroke-width="%s" stroke-linecap="round"/>' % (d, dark, f(width + 3), d,
                                                                                     colour, f(width)))


def boot(foot, angle):
    return ('<g transform="translate(%s) rotate(%s)"><path d="M-3 -3 L4 -3 Q8 -3 8 1 L8 2 L-3 2 Z" fill="%s" '
            'stroke="%s" stroke-width="1.5" stroke-linejoin="round"/></g>' % (pt(foot), f(-angle * 0.5), BOOT,
                                                                             OUTLINE))


def flash_star(x, y, size, rotate=0):
    pts = []
    for i in range(16):
        r = size if i % 2 == 0 else size * 0.42
        a = math.radians(i * 22.5 + rotate)
        pts.append("%s,%s" % (f(x + math.cos(a) * r * 1.3), f(y + math.sin(a) * r)))
    inner = []
    for i in range(12):
        r = size * 0.55 if i % 2 == 0 else size * 0.25
        a = math.radians(i * 30 + rotate)
        inner.append("%s,%s" % (f(x + math.cos(a) * r * 1.3), f(y + math.sin(a) * r)))
    return ('<polygon points="%s" fill="%s" stroke="#e08a1e" stroke-width="1"/>'
            '<polygon points="%s" fill="%s"/>' % (" ".join(pts), FLASH, " ".join(inner), FLASH_CORE))


# ---- weapons, drawn in the hand's frame: x along the aim, y down; the grip at (0, 0).

def weapon_art(kind, firing, frame):
    """SVG in hand coordinates and the muzzle's x."""
    if kind == "shotgun":
        art = ('<path d="M-9 -1 L-2 -3 L1 -1 L1 3 L-3 4 L-10 5 Z" fill="%s" stroke="%s" stroke-width="1.5" '
               'stroke-linejoin="round"/>' % (WOOD, OUTLINE) +
               '<rect x="-1" y="-4" width="18" height="3.2" rx="1" fill="%s" stroke="%s" stroke-width="1.3"/>'
               % (STEEL_DARK, OUTLINE) +
               '<rect x="-1" y="-1" width="17" height="3" rx="1" fill="%s" stroke="%s" stroke-width="1.3"/>'
               % (STEEL, OUTLINE) +
               '<rect x="4" y="1.5" width="7" height="2.6" rx="1.2" fill="%s" stroke="%s" stroke-width="1"/>'
               % (WOOD, OUTLINE))
        muzzle = 17
    elif kind == "magnum":
        art = ('<path d="M-1 0 L2 -1 L3 5 L0 6 Z" fill="%s" stroke="%s" stroke-width="1.3" stroke-linejoin="round"/>'
               % (WOOD, OUTLINE) +
               '<rect x="0" y="-4" width="14" height="3.4" rx="1" fill="%s" stroke="%s" stroke-width="1.3"/>'
               % ("#d8dee8", OUTLINE) +
               '<rect x="1" y="-5" width="6" height="5.5" rx="1.8" fill="%s" stroke="%s" stroke-width="1.3"/>'
               % (STEEL, OUTLINE) +
               '<circle cx="4" cy="-2.3" r="1.1" fill="%s"/>' % STEEL_DARK)
        muzzle = 15
    elif kind == "smg":
        art = ('<rect x="-4" y="-4" width="17" height="5" rx="1.2" fill="%s" stroke="%s" stroke-width="1.3"/>'
               % (BLACK, OUTLINE) +
               '<rect x="12" y="-3" width="5" height="2.2" fill="%s" stroke="%s" stroke-width="1"/>'
               % (STEEL_DARK, OUTLINE) +
               '<circle cx="5" cy="3.5" r="4" fill="#c9a227" stroke="%s" stroke-width="1.3"/>' % OUTLINE +
               '<circle cx="5" cy="3.5" r="1.4" fill="%s"/>' % BLACK +
               '<rect x="-8" y="-3" width="5" height="3" fill="%s" stroke="%s" stroke-width="1"/>' % (BLACK, OUTLINE))
        muzzle = 18
    elif kind == "jetpack":
        # The jetpack's hand holds the throttle stick; the pack itself is on the back.
        art = ('<rect x="-1" y="-3" width="9" height="4" rx="1.5" fill="%s" stroke="%s" stroke-width="1.3"/>'
               % ("#c23b22", OUTLINE) +
               '<rect x="7" y="-2.5" width="3" height="3" fill="%s" stroke="%s" stroke-width="1"/>' % (STEEL, OUTLINE))
        muzzle = 11
    elif kind == "lightning":
        art = ('<rect x="-3" y="-4" width="10" height="6" rx="2" fill="%s" stroke="%s" stroke-width="1.3"/>'
               % ("#5a6a7a", OUTLINE) +
               ''.join('<ellipse cx="%s" cy="-1" rx="1.6" ry="4" fill="#d08a3a" stroke="%s" stroke-width="1"/>'
                       % (f(8 + i * 2.6), OUTLINE) for i in range(2)) +
               '<circle cx="14.5" cy="-1" r="3" fill="#8ff0ff" stroke="#1b7fa0" stroke-width="1.2"/>')
        if frame % 2 == 0 or firing:
            art += ('<path d="M13 -5 L15 -7 L15 -4 L18 -6" fill="none" stroke="#bff8ff" stroke-width="1.2"/>'
                    '<path d="M13 3 L15 5 L16 2 L18 4" fill="none" stroke="#bff8ff" stroke-width="1.2"/>')
        muzzle = 17
    elif kind == "rocket":
        art = ('<rect x="-8" y="-8" width="22" height="7" rx="2" fill="#5f7d3a" stroke="%s" stroke-width="1.5"/>'
               % OUTLINE +
               '<rect x="12" y="-9" width="4" height="9" rx="1" fill="%s" stroke="%s" stroke-width="1.2"/>'
               % (STEEL_DARK, OUTLINE) +
               '<rect x="-10" y="-9" width="4" height="9" rx="1" fill="%s" stroke="%s" stroke-width="1.2"/>'
               % (STEEL_DARK, OUTLINE) +
               '<rect x="2" y="-1" width="3" height="4" fill="%s" stroke="%s" stroke-width="1"/>' % (BLACK, OUTLINE) +
               '<rect x="4" y="-8" width="3" height="7" fill="#e8c840"/>')
        muzzle = 16
    elif kind == "quasar":
        glow = "#ff7cf0" if frame % 2 == 0 else "#ffb0f8"
        art = ('<rect x="-3" y="-4" width="15" height="6" rx="2.5" fill="#5b3a8c" stroke="%s" stroke-width="1.3"/>'
               % OUTLINE +
               '<rect x="11" y="-3" width="5" height="4" rx="1" fill="%s" stroke="%s" stroke-width="1"/>'
               % (STEEL, OUTLINE) +
               '<circle cx="4" cy="-1" r="2" fill="%s"/>' % glow)
        muzzle = 17
    elif kind == "blade":
        art = ('<rect x="-3" y="-1.5" width="7" height="3" rx="1" fill="%s" stroke="%s" stroke-width="1.2"/>'
               % (BOOT, OUTLINE) +
               '<rect x="3" y="-4" width="2.5" height="8" rx="1" fill="#e8c840" stroke="%s" stroke-width="1"/>'
               % OUTLINE +
               '<path d="M5.5 -2.2 L18 -1 L21 0 L18 1 L5.5 2.2 Z" fill="#7ff5e0" stroke="#137a6a" stroke-width="1.2" '
               'stroke-linejoin="round"/>'
               '<path d="M7 -0.6 L17 -0.3" stroke="#e8fffa" stroke-width="1"/>')
        muzzle = 20
    else:
        art = ""
        muzzle = 0
    if firing and kind not in ("blade", "jetpack"):
        colourful = {"lightning": ("#bff8ff", "#ffffff"), "quasar": ("#ff9cf4", "#ffffff")}
        if kind in colourful:
            art += '<circle cx="%s" cy="-1" r="5" fill="%s" fill-opacity="0.85"/>' % (f(muzzle + 2),
                                                                                   colourful[kind][0])
            art += '<circle cx="%s" cy="-1" r="2.5" fill="#ffffff"/>' % f(muzzle + 2)
        else:
            art += flash_star(muzzle + 3, -1.5, 4 if kind != "magnum" else 4.5, frame * 17)
    return art


def back_pack(kind, thrust, frame):
    """What the hero wears on his back, in torso coordinates (the back at x = -6)."""
    if kind == "jetpack":
        art = ('<rect x="-15" y="-14" width="9" height="16" rx="3" fill="#c23b22" stroke="%s" stroke-width="1.6"/>'
               % OUTLINE +
               '<rect x="-14" y="-12" width="3" height="10" rx="1.5" fill="#e86a4a"/>' +
               '<rect x="-15" y="2" width="4" height="4" fill="%s" stroke="%s" stroke-width="1.2"/>'
               % (STEEL_DARK, OUTLINE) +
               '<rect x="-10" y="2" width="4" height="4" fill="%s" stroke="%s" stroke-width="1.2"/>'
               % (STEEL_DARK, OUTLINE))
        if thrust:
            length = 8 + (frame % 3) * 1.5
            for x in (-13, -8):
                art += ('<path d="M%s 6 Q%s %s %s %s Q%s %s %s 6 Z" fill="#ff9a2a" stroke="#e0501a" stroke-width="1"/>'
                        % (f(x - 2.2), f(x - 2), f(6 + length * 0.6), f(x), f(6 + length), f(x + 2), f(6 + length * 0.6),
                           f(x + 2.2)))
                art += ('<path d="M%s 6 Q%s %s %s 6 Z" fill="#fff3a0"/>'
                        % (f(x - 1), f(x), f(6 + length * 0.6), f(x + 1)))
        return art
    if kind == "quasar":
        glow = "#ff7cf0" if frame % 2 == 0 else "#ffd0fa"
        return ('<rect x="-16" y="-15" width="10" height="15" rx="4" fill="#5b3a8c" stroke="%s" stroke-width="1.6"/>'
                % OUTLINE +
                '<circle cx="-11" cy="-8" r="3" fill="%s" stroke="#8a2a80" stroke-width="1"/>' % glow +
                '<rect x="-15" y="-17" width="3" height="3" fill="%s" stroke="%s" stroke-width="1"/>' % (STEEL, OUTLINE))
    if kind == "rocket":
        return ('<rect x="-13" y="-10" width="6" height="10" rx="2" fill="#5f7d3a" stroke="%s" stroke-width="1.4"/>'
                % OUTLINE +
                '<path d="M-12 -10 L-10 -14 L-8 -10 Z" fill="#d04a2a" stroke="%s" stroke-width="1"/>' % OUTLINE)
    if kind == "lightning":
        return ('<rect x="-14" y="-13" width="8" height="13" rx="2" fill="#5a6a7a" stroke="%s" stroke-width="1.4"/>'
                % OUTLINE +
                '<circle cx="-10" cy="-7" r="2.2" fill="#8ff0ff"/>')
    return ""


# ---- the hero

class Pose:
    def __init__(self, **kw):
        self.x = 0.0            # whole figure offset
        self.y = 0.0
        self.lean = 8.0         # torso lean forward, degrees
        self.front_thigh = 0.0  # leg angles from straight down, + forward
        self.front_shin = 0.0
        self.back_thigh = 0.0
        self.back_shin = 0.0
        self.front_arm = 30.0   # upper arm and forearm; 90 points forward
        self.front_fore = 60.0
        self.back_arm = -20.0
        self.back_fore = 10.0
        self.aim = None         # weapon aim angle when holding it out (90 level)
        self.head_tilt = 0.0
        self.spin = 0.0         # whole-body rotation about the hip (rolls, crashes)
        self.squash = 1.0       # vertical scale (crash, landing)
        self.scarf_len = 1.0    # the scarf tail's length
        self.tuck = 1.0         # whole-figure scale about the hip (the roll's ball)
        self.scarf = 0.0        # scarf wave phase
        self.firing = False
        self.thrust = False
        self.hurt = False
        self.eyes = "open"      # open, shut, cross
        self.frame = 0
        self.__dict__.update(kw)


def hero(kind, pose):
    """The hero standing on (0, 0), facing +x, about 50 units tall."""
    p = pose
    hip = (0.0, -19.0)
    thigh, shin = 9.5, 9.5
    parts = []

    # Legs: the back leg first, darker.
    bk = polar(hip, p.back_thigh, thigh)
    bf = polar(bk, p.back_shin, shin)
    fk = polar(hip, p.front_thigh, thigh)
    ff = polar(fk, p.front_shin, shin)
    parts.append(limb(hip, bk, bf, JEANS_DARK, 5.5))
    parts.append(boot(bf, p.back_shin))

    # Torso in its own frame: origin at the hip, leaning.
    torso = []
    # The packs are drawn with their straps at 0; the shoulder blades are 16 above the hip line.
    torso.append('<g transform="translate(0 -16)">%s</g>' % back_pack(kind, p.thrust, p.frame))
    # Scarf tail streaming behind.
    w = p.scarf
    tail = ("M-3 -27 Q-10 %s -16 %s Q-19 %s -22 %s L-20 %s Q-15 %s -4 -23 Z"
            % (f(-27 + 2 * math.sin(w)), f(-25 + 3 * math.sin(w + 1)), f(-24 + 3 * math.sin(w + 2)),
               f(-21 + 4 * math.sin(w + 2.5)), f(-18 + 3 * math.sin(w + 2.5)), f(-21 + 2 * math.sin(w + 1.5))))
    torso.append('<g transform="translate(-3 -27) scale(%s) translate(3 27)"><path d="%s" fill="%s" stroke="%s" '
                 'stroke-width="1.5" stroke-linejoin="round"/></g>' % (f(p.scarf_len), tail, SCARF, OUTLINE))
    # Back arm behind the coat.
    shoulder = (1.0, -26.0)
    be = polar(shoulder, p.back_arm, 7.5)
    bh = polar(be, p.back_fore, 7)
    torso.append(limb(shoulder, be, bh, COAT_DARK, 5))
    torso.append('<circle cx="%s" cy="%s" r="2.6" fill="%s" stroke="%s" stroke-width="1.3"/>'
                 % (f(bh[0]), f(bh[1]), SKIN, OUTLINE))
    # Coat: a long duster with a split tail.
    torso.append('<path d="M-6 -29 Q-7 -18 -9 -6 L-3 -3 L0 -8 L3 -3 L8 -6 Q7 -18 6 -29 Q0 -32 -6 -29 Z" fill="%s" '
                 'stroke="%s" stroke-width="1.8" stroke-linejoin="round"/>' % (COAT, OUTLINE))
    torso.append('<path d="M1 -29 L4 -29 L3 -12 L1 -12 Z" fill="%s"/>' % SHIRT)
    torso.append('<path d="M-6 -13 L7 -13" stroke="%s" stroke-width="2.2"/>' % BOOT)
    torso.append('<rect x="1" y="-14.2" width="3" height="2.6" fill="#e8c840" stroke="%s" stroke-width="0.8"/>'
                 % OUTLINE)
    # Scarf knot at the collar.
    torso.append('<path d="M-5 -30 Q0 -27 6 -30 L6 -26 Q0 -23 -5 -26 Z" fill="%s" stroke="%s" stroke-width="1.4" '
                 'stroke-linejoin="round"/>' % (SCARF, OUTLINE))
    torso.append('<path d="M-4 -26.5 Q0 -24.5 5 -26.5" fill="none" stroke="%s" stroke-width="1"/>' % SCARF_DARK)

    head = hero_head(p)
    torso.append('<g transform="translate(2 -36) rotate(%s)">%s</g>' % (f(p.head_tilt), head))
    # (the front arm follows)
    return finish_hero(kind, p, parts, torso, shoulder, hip, fk, ff)


def hero_head(p):
    """The head centred on (0, 0), facing +x."""
    head = []
    head.append('<circle cx="0" cy="0" r="7.5" fill="%s" stroke="%s" stroke-width="1.8"/>' % (SKIN, OUTLINE))
    head.append('<path d="M-6 3 Q-1 7 5 4" fill="none" stroke="#c9946c" stroke-width="1.6"/>')  # stubble line
    head.append('<path d="M6.8 -1 L9 1 L6.5 2" fill="%s" stroke="%s" stroke-width="1.2" stroke-linejoin="round"/>'
                % (SKIN, OUTLINE))  # nose
    if p.eyes == "cross":
        head.append('<path d="M2 -3.5 L5 -0.5 M5 -3.5 L2 -0.5" stroke="%s" stroke-width="1.4"/>' % OUTLINE)
    elif p.eyes == "shut":
        head.append('<path d="M2 -2 L5.5 -2" stroke="%s" stroke-width="1.4"/>' % OUTLINE)
    else:
        head.append('<ellipse cx="4" cy="-2" rx="1.5" ry="2" fill="%s"/>' % OUTLINE)
        head.append('<circle cx="4.4" cy="-2.6" r="0.6" fill="#ffffff"/>')
    head.append('<path d="M1.5 -5.2 L6 -4.6" stroke="%s" stroke-width="1.5"/>' % OUTLINE)  # brow
    # The hat: a wide brim and a dented crown with a red band.
    head.append('<path d="M-11 -4.5 Q0 -8 12 -5 Q13 -3.5 11 -3.2 Q0 -5.5 -10 -2.8 Q-12.5 -3 -11 -4.5 Z" fill="%s" '
                'stroke="%s" stroke-width="1.5" stroke-linejoin="round"/>' % (HAT, OUTLINE))
    head.append('<path d="M-6.5 -5.5 Q-7 -13 -3 -13.5 Q0 -11.5 3 -13.5 Q7 -13 6.5 -5.8 Z" fill="%s" stroke="%s" '
                'stroke-width="1.5" stroke-linejoin="round"/>' % (HAT, OUTLINE))
    head.append('<path d="M-6.4 -7.4 Q0 -8.6 6.4 -7.6 L6.4 -5.9 Q0 -7 -6.4 -5.7 Z" fill="%s"/>' % HAT_BAND)
    return "".join(head)


def finish_hero(kind, p, parts, torso, shoulder, hip, fk, ff):
    # Front arm and weapon over the coat.
    if p.aim is not None:
        # Both hands on the weapon for long guns: the elbow is solved from a fixed hand place.
        aim = p.aim
        hand = polar(shoulder, aim, 12.5)
        elbow = polar(shoulder, aim - 28, 7)
        weapon = ('<g transform="translate(%s) rotate(%s)">%s</g>'
                  % (pt(hand), f(90 - aim), weapon_art(kind, p.firing, p.frame)))
        torso.append(weapon)
        torso.append(limb(shoulder, elbow, hand, COAT, 5))
        torso.append('<circle cx="%s" cy="%s" r="2.7" fill="%s" stroke="%s" stroke-width="1.3"/>'
                     % (f(hand[0]), f(hand[1]), SKIN, OUTLINE))
    else:
        fe = polar(shoulder, p.front_arm, 7.5)
        fh = polar(fe, p.front_fore, 7)
        torso.append('<g transform="translate(%s) rotate(%s)">%s</g>'
                     % (pt(fh), f(90 - p.front_fore), weapon_art(kind, False, p.frame)))
        torso.append(limb(shoulder, fe, fh, COAT, 5))
        torso.append('<circle cx="%s" cy="%s" r="2.7" fill="%s" stroke="%s" stroke-width="1.3"/>'
                     % (f(fh[0]), f(fh[1]), SKIN, OUTLINE))

    body = '<g transform="translate(%s) rotate(%s) translate(0 19)">%s</g>' % (pt(hip), f(p.lean), "".join(torso))
    legs_front = limb(hip, fk, ff, JEANS, 5.5) + boot(ff, p.front_shin)
    figure = "".join(parts) + body + legs_front
    transform = "translate(%s %s) scale(0.95) translate(0 -19) rotate(%s) scale(%s %s) translate(0 19)" % (
        f(p.x), f(p.y), f(p.spin), f(p.tuck), f(p.squash * p.tuck))
    return '<g transform="%s">%s</g>' % (transform, figure)


# ---- the rows of a body sheet

def run_pose(i, **extra):
    ph = i / 8.0 * 2 * math.pi
    s = math.sin(ph)
    c = math.cos(ph)
    pose = Pose(frame=i)
    pose.y = -abs(math.sin(ph)) * 2.5 + 1.0
    pose.lean = 12
    pose.front_thigh = 38 * s
    pose.front_shin = 38 * s - 30 - 35 * max(0.0, -c)
    pose.back_thigh = -38 * s
    pose.back_shin = -38 * s - 30 - 35 * max(0.0, c)
    pose.front_arm = -35 * s
    pose.front_fore = -35 * s + 70
    pose.back_arm = 35 * s
    pose.back_fore = 35 * s + 60
    pose.scarf = ph
    pose.__dict__.update(extra)
    return pose


def sheet_poses(kind):
    """Eight rows of eight poses: run, shoot (or thrust), hurt, land roll, wall crash, jump, fall,
    shoot in the air."""
    rows = []
    long_gun = kind in ("shotgun", "smg", "rocket", "quasar", "lightning")
    hold = 90 if kind != "rocket" else 96
    # 0 run: the weapon carried ready.
    rows.append([run_pose(i, aim=(hold - 40 if long_gun else None)) if long_gun else run_pose(i) for i in range(8)])
    # 1 shoot while running: the weapon levelled, recoil on the first frames; the jetpack thrusts.
    row = []
    for i in range(8):
        if kind == "jetpack":
            pose = Pose(frame=i, lean=4, thrust=True, front_thigh=18, front_shin=-10, back_thigh=-8, back_shin=-28,
                        front_arm=60, front_fore=100, back_arm=-30, back_fore=0, scarf=i, y=-1.5 * abs(math.sin(i)))
        elif kind == "blade":
            sweep = [55, 75, 95, 120, 140, 150, 125, 95][i]
            pose = run_pose(i, front_arm=sweep - 40, front_fore=sweep, lean=16 if i in (2, 3, 4) else 10)
            pose.slash = i
        else:
            pose = run_pose(i, aim=hold - (6 if i in (0, 1) else 0) + (2 if i in (0,) else 0), firing=i in (0, 1, 4, 5))
            if kind in ("lightning", "quasar"):
                pose.firing = True
        row.append(pose)
    rows.append(row)
    # 2 hurt: knocked back, eyes crossed; the last frames recover into the jump.
    row = []
    for i in range(8):
        k = [0.2, 0.6, 1.0, 0.9, 0.7, 0.5, 0.3, 0.1][i]
        row.append(Pose(frame=i, lean=-22 * k, head_tilt=-25 * k, eyes="cross" if i < 5 else "shut", hurt=i < 4,
                        front_thigh=25 * k, front_shin=10, back_thigh=-10, back_shin=-25 * k, front_arm=30 + 40 * k,
                        front_fore=40 + 50 * k, back_arm=-50 * k, back_fore=-60 * k, x=-2 * k, scarf_len=0.7, scarf=i * 0.8))
    rows.append(row)
    # 3 land: a crouch into a forward roll and up again.
    row = []
    for i in range(8):
        spin = [0, 0, 60, 150, 240, 330, 360, 360][i] % 360
        crouch = [0.6, 1.0, 1.0, 1.0, 1.0, 1.0, 0.8, 0.3][i]
        row.append(Pose(frame=i, lean=25 * crouch, spin=spin, y=-6 if 2 <= i <= 5 else 0, x=-5 + i * 1.3,
                        tuck=0.62 if 2 <= i <= 5 else 0.9, scarf_len=0.7,
                        squash=1 - 0.25 * crouch if i in (0, 1, 6, 7) else 0.8, front_thigh=95 * crouch,
                        front_shin=-20, back_thigh=60 * crouch, back_shin=-50 * crouch, front_arm=70 * crouch,
                        front_fore=100, back_arm=40 * crouch, back_fore=80, scarf=i))
    rows.append(row)
    # 4 wall crash: flattened against the wall, shaking.
    row = []
    for i in range(8):
        j = (i % 2) * 2 - 1
        pose = Pose(frame=i, lean=-8, squash=1.0, x=6 + j * 0.8, head_tilt=-10 + j * 4, eyes="cross",
                    front_thigh=20, front_shin=5, back_thigh=-5, back_shin=-15, front_arm=-35 + j * 4, front_fore=-70,
                    back_arm=-60, back_fore=-95, scarf=i * 2)
        if kind == "blade":
            # The blade is too long to fling back: it stays pointing at the wall.
            pose.front_arm, pose.front_fore = 40 + j * 4, 70
        row.append(pose)
    rows.append(row)
    # 5 jump: crouch, spring, rise with the knees tucked.
    row = []
    for i in range(8):
        t = [0.9, 0.4, 0.0, 0.3, 0.6, 0.8, 0.9, 1.0][i]
        pose = Pose(frame=i, lean=14, y=-4 if i > 1 else 0, front_thigh=20 + 70 * t, front_shin=-10 - 30 * t,
                    back_thigh=-30 + 40 * t, back_shin=-40 - 40 * t, front_arm=40 + 60 * (1 - t), front_fore=90,
                    back_arm=-60 + 20 * t, back_fore=-20, scarf=i)
        if long_gun:
            pose.aim = hold - 30
        row.append(pose)
    rows.append(row)
    # 6 fall: arms up, legs reaching for the ground, the scarf flapping upwards.
    row = []
    for i in range(8):
        w = math.sin(i / 8.0 * 2 * math.pi)
        pose = Pose(frame=i, lean=4, front_thigh=20 + 8 * w, front_shin=-5 + 8 * w, back_thigh=-15 - 8 * w,
                    back_shin=-30 - 8 * w, front_arm=150 + 15 * w, front_fore=170 + 15 * w, back_arm=160 - 15 * w,
                    back_fore=185 - 15 * w, scarf=i * 1.5, head_tilt=-6)
        if long_gun:
            pose.aim = hold + 40 + 10 * w
        if kind == "blade":
            pose.front_arm, pose.front_fore = 110 + 10 * w, 120 + 10 * w
        row.append(pose)
    rows.append(row)
    # 7 shoot in the air: the jump's tuck with the weapon levelled and firing.
    row = []
    for i in range(8):
        pose = Pose(frame=i, lean=8, front_thigh=80, front_shin=-35, back_thigh=10, back_shin=-70, back_arm=-50,
                    back_fore=-10, scarf=i, aim=hold, firing=i in (0, 1, 4, 5))
        if kind == "blade":
            sweep = [55, 75, 95, 120, 140, 150, 125, 95][i]
            pose.aim = None
            pose.front_arm = sweep - 40
            pose.front_fore = sweep
        if kind == "jetpack":
            pose.thrust = True
        if kind in ("lightning", "quasar"):
            pose.firing = True
        row.append(pose)
    rows.append(row)
    return rows


def slash_arc(i):
    """The blade's swipe trail over a shooting frame."""
    if i not in (2, 3, 4, 5):
        return ""
    a0 = [0, 0, -60, -30, 0, 20][i]
    a1 = [0, 0, 30, 60, 80, 90][i]
    r = 17
    cx, cy = 0, -28
    p0 = (cx + r * math.cos(math.radians(a0)), cy + r * math.sin(math.radians(a0)))
    p1 = (cx + r * math.cos(math.radians(a1)), cy + r * math.sin(math.radians(a1)))
    return ('<path d="M%s A%s %s 0 0 1 %s" fill="none" stroke="#bffff4" stroke-width="4" stroke-opacity="0.8" '
            'stroke-linecap="round"/>' % (pt(p0), r, r, pt(p1)))


# Ground lines. The hero's feet are 13 units below his position: on foot his 32-unit quad is
# centred there, so the feet stand 6 pixels above a 64-pixel cell's bottom; on the bike the 64-unit
# quad is centred 13 units higher, so the wheels stand 12 pixels above a 128-pixel cell's bottom.


def body_sheet(kind, cell=64, title=""):
    rows = sheet_poses(kind)
    out = ['<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 %d %d">' % (cell * 8, cell * 8),
           "  <!-- %s An 8 x 8 grid of %d x %d cells, column the frame and row the animation: 0 run, 1 shoot "
           "(the jetpack's thrust), 2 hurt, 3 land (roll), 4 wall crash, 5 jump, 6 fall, 7 shoot in the air. "
           "Written by scripts/hero_art.py. -->" % (title, cell, cell)]
    scale = cell / 64.0
    for r, row in enumerate(rows):
        for c, pose in enumerate(row):
            extra = slash_arc(c) if kind == "blade" and r in (1, 7) else ""
            # The figure stands a little left of the cell's centre so that a levelled weapon and its
            # flash stay inside the cell.
            out.append('  <g transform="translate(%s %s) scale(%s)">%s%s</g>'
                       % (f(c * cell + cell / 2 - 9 * scale), f(r * cell + cell - 6 * scale), f(scale), hero(kind, pose),
                          extra))
    out.append("</svg>")
    return "\n".join(out) + "\n"


# ---- the bike

def bike(frame, wheelie=0.0, spin=False, firing=False, rider=None, gun_aim=0.0):
    """The hog on (0, 0), facing +x, about 120 long, in 128-unit cells."""
    wheel_r = 17
    rear = (-36, -wheel_r)
    front = (40, -wheel_r)
    parts = []

    def wheel(c, turn):
        spokes = "".join('<path d="M%s L%s" stroke="%s" stroke-width="1.6"/>'
                         % (pt(c), pt((c[0] + math.cos(math.radians(a + turn)) * (wheel_r - 5),
                                       c[1] + math.sin(math.radians(a + turn)) * (wheel_r - 5))), STEEL_DARK)
                         for a in range(0, 360, 45))
        return ('<circle cx="%s" cy="%s" r="%s" fill="%s" stroke="%s" stroke-width="2"/>'
                '<circle cx="%s" cy="%s" r="%s" fill="#4a4e58" stroke="%s" stroke-width="1.5"/>%s'
                '<circle cx="%s" cy="%s" r="4" fill="%s" stroke="%s" stroke-width="1.5"/>'
                % (f(c[0]), f(c[1]), wheel_r, BLACK, OUTLINE, f(c[0]), f(c[1]), wheel_r - 5, OUTLINE, spokes,
                   f(c[0]), f(c[1]), STEEL, OUTLINE))

    turn = frame * 22.5
    parts.append(wheel(rear, turn))
    parts.append(wheel(front, turn))
    # Frame, engine, tank, seat, forks, exhaust.
    parts.append('<path d="M-36 -17 L-10 -30 L22 -30 L40 -17" fill="none" stroke="%s" stroke-width="5" '
                 'stroke-linejoin="round"/>' % OUTLINE)
    parts.append('<path d="M-36 -17 L-10 -30 L22 -30 L40 -17" fill="none" stroke="%s" stroke-width="2.5" '
                 'stroke-linejoin="round"/>' % STEEL_DARK)
    parts.append('<rect x="-12" y="-32" width="24" height="16" rx="3" fill="%s" stroke="%s" stroke-width="2"/>'
                 % ("#5a606c", OUTLINE))
    parts.append(''.join('<path d="M%s -30 L%s -18" stroke="%s" stroke-width="1.5"/>' % (f(-8 + k * 5), f(-8 + k * 5),
                                                                                        STEEL) for k in range(5)))
    parts.append('<path d="M-28 -20 L-52 -24 L-54 -19 L-30 -15 Z" fill="%s" stroke="%s" stroke-width="1.8" '
                 'stroke-linejoin="round"/>' % (STEEL, OUTLINE))
    parts.append('<path d="M-6 -34 Q4 -46 24 -40 Q28 -34 22 -30 L-6 -30 Z" fill="#c8241c" stroke="%s" stroke-width="2" '
                 'stroke-linejoin="round"/>' % OUTLINE)
    parts.append('<path d="M2 -40 Q10 -44 20 -40" fill="none" stroke="#ff8a70" stroke-width="2"/>')
    parts.append('<path d="M2 -37 L14 -37 L10 -34 L6 -34 Z" fill="#e8c840" stroke="%s" stroke-width="1"/>' % OUTLINE)
    parts.append('<path d="M-34 -36 Q-20 -40 -6 -36 L-6 -32 L-32 -31 Z" fill="%s" stroke="%s" stroke-width="1.8" '
                 'stroke-linejoin="round"/>' % (BOOT, OUTLINE))
    parts.append('<path d="M-40 -30 Q-44 -34 -34 -36" fill="#c8241c" stroke="%s" stroke-width="1.8"/>' % OUTLINE)
    parts.append('<path d="M40 -17 L28 -48" stroke="%s" stroke-width="5" stroke-linecap="round"/>'
                 '<path d="M40 -17 L28 -48" stroke="%s" stroke-width="2.5" stroke-linecap="round"/>' % (OUTLINE, STEEL))
    parts.append('<path d="M28 -48 L20 -52 L16 -50" fill="none" stroke="%s" stroke-width="3" stroke-linecap="round"/>'
                 % OUTLINE)
    parts.append('<circle cx="34" cy="-40" r="4" fill="#ffe9a0" stroke="%s" stroke-width="1.5"/>' % OUTLINE)
    # The nose gun: twin barrels that spin while firing.
    gun = ('<rect x="-4" y="-5" width="24" height="10" rx="2.5" fill="%s" stroke="%s" stroke-width="1.8"/>'
           % (STEEL_DARK, OUTLINE) +
           '<rect x="-1" y="-2" width="16" height="3" fill="#e8c840"/>' +
           '<rect x="18" y="-3.5" width="9" height="2.6" fill="%s" stroke="%s" stroke-width="1"/>' % (STEEL, OUTLINE) +
           '<rect x="18" y="%s" width="9" height="2.6" fill="%s" stroke="%s" stroke-width="1"/>'
           % ("0.9" if not spin or frame % 2 == 0 else "-1.3", STEEL_DARK, OUTLINE))
    if firing:
        gun += flash_star(33, -0.5, 6, frame * 23)
    parts.append('<g transform="translate(30 -26) rotate(%s)">%s</g>' % (f(gun_aim), gun))
    body = '<g transform="scale(%s)">%s</g>' % (f(BIKE_SCALE), "".join(parts))
    rider_svg = ""
    if rider is not None:
        rider_svg = rider_at_seat(rider)
    # A wheelie turns the bike and its rider about the back wheel's contact.
    pivot = -36 * BIKE_SCALE
    out = ('<g transform="translate(%s 0) rotate(%s) translate(%s 0)">%s%s</g>'
           % (f(pivot), f(-wheelie), f(-pivot), body, rider_svg))
    return out


BIKE_SCALE = 0.8
RIDER_SCALE = 1.0


def rider_at_seat(pose):
    """The hero's hip on the saddle."""
    seat = (-12 * BIKE_SCALE, -35 * BIKE_SCALE)
    # hero() stands the hip 19 units (times its own 1.1) above its origin.
    return ('<g transform="translate(%s %s) scale(%s)">%s</g>'
            % (f(seat[0]), f(seat[1] + 19 * 1.1 * RIDER_SCALE), f(RIDER_SCALE), hero("none", pose)))


def rider_pose(i, **extra):
    pose = Pose(frame=i, lean=20, front_thigh=80, front_shin=20, back_thigh=80, back_shin=25, front_arm=75,
                front_fore=95, back_arm=60, back_fore=80, scarf=i * 0.9 + 1, y=-0.8 * math.sin(i * 0.8))
    pose.__dict__.update(extra)
    return pose


def bike_sheet():
    cell = 128
    rows = []
    # 0 ride.
    rows.append([bike(i, rider=rider_pose(i)) for i in range(8)])
    # 1 shoot: the nose gun spins and fires, the bike shudders.
    rows.append([bike(i, spin=True, firing=i % 2 == 0, rider=rider_pose(i, lean=14, head_tilt=6)) for i in range(8)])
    # 2 jump: the front wheel lifts and settles.
    rows.append([bike(i, wheelie=[4, 10, 16, 18, 16, 12, 8, 5][i], rider=rider_pose(i, lean=26, y=-2))
                 for i in range(8)])
    # 3 land: the nose dips, the rider bounces.
    rows.append([bike(i, wheelie=[-2, -1.5, -1, 0, 1, 0, 0, 0][i],
                      rider=rider_pose(i, y=[2, 4, 3, 1, 0, 0, 0, 0][i], lean=[30, 34, 28, 24, 20, 20, 20, 20][i]))
                 for i in range(8)])
    out = ['<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 %d %d">' % (cell * 8, cell * 4),
           "  <!-- The hero on the bike: an 8 x 4 grid of %d x %d cells, column the frame and row the animation: "
           "0 ride, 1 shoot, 2 jump, 3 land. Written by scripts/hero_art.py. -->" % (cell, cell)]
    for r, row in enumerate(rows):
        for c, art in enumerate(row):
            out.append('  <g transform="translate(%s %s)">%s</g>' % (f(c * cell + cell / 2 - 2), f(r * cell + cell - 12),
                                                                   art))
    out.append("</svg>")
    return "\n".join(out) + "\n"


def bike_mount_sheet():
    cell = 128
    rows = []
    # 0: the hero leaps onto the bike as it rolls in.
    row = []
    for i in range(8):
        t = i / 7.0
        if i < 5:
            leap = Pose(frame=i, lean=10, front_thigh=40 + 40 * t, front_shin=-10, back_thigh=-20 + 60 * t,
                        back_shin=-40, front_arm=100, front_fore=120, back_arm=-40, back_fore=0, scarf=i,
                        y=-[0, 14, 22, 20, 10][i])
            art = (bike(i, wheelie=0) +
                   '<g transform="translate(%s %s) scale(%s)">%s</g>'
                   % (f(-38 + i * 6), f(-28 * BIKE_SCALE + 19 * 1.1 * RIDER_SCALE - 10), f(RIDER_SCALE),
                      hero("none", leap)))
        else:
            art = bike(i, wheelie=[3, 1, 0][i - 5], rider=rider_pose(i, y=[3, 1, 0][i - 5]))
        row.append(art)
    rows.append(row)
    # 1: the engine roars: a wheelie and away.
    rows.append([bike(i, wheelie=[0, 6, 14, 20, 22, 16, 8, 2][i], rider=rider_pose(i, lean=26, head_tilt=-4))
                 for i in range(8)])
    out = ['<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 %d %d">' % (cell * 8, cell * 2),
           "  <!-- The bike's arrival: an 8 x 2 grid of %d x %d cells, column the frame: row 0 the hero leaps on, "
           "row 1 the wheelie that starts the ride. Written by scripts/hero_art.py. -->" % (cell, cell)]
    for r, row in enumerate(rows):
        for c, art in enumerate(row):
            out.append('  <g transform="translate(%s %s)">%s</g>' % (f(c * cell + cell / 2 + 4), f(r * cell + cell - 12),
                                                                   art))
    out.append("</svg>")
    return "\n".join(out) + "\n"


def special_sheet():
    """Ten frames: 8 on the first row, 2 on the second; the hero charges and unleashes the combo."""
    cell = 64
    out = ['<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 %d %d">' % (cell * 8, cell * 2),
           "  <!-- The special attack: eight frames on the first row, two on the second (cells of %d x %d): the "
           "hero gathers the charge, rises and strikes. Written by scripts/hero_art.py. -->" % (cell, cell)]
    for k in range(10):
        r, c = (0, k) if k < 8 else (1, k - 8)
        t = k / 9.0
        aura_r = 12 + 9 * math.sin(t * math.pi)
        pose = Pose(frame=k, lean=-6 + 20 * t, front_thigh=30 - 10 * t, front_shin=-5, back_thigh=-20, back_shin=-30,
                    front_arm=170 - 90 * t, front_fore=190 - 100 * t, back_arm=-90 + 60 * t, back_fore=-60,
                    head_tilt=-10 + 15 * t, scarf=k * 1.3, eyes="shut" if k < 3 else "open", y=-2 * math.sin(t * math.pi),
                    scarf_len=0.8, tuck=0.85)
        rays = ""
        for j in range(8):
            a = math.radians(j * 45 + k * 9)
            r0 = aura_r * 0.6
            r1 = aura_r * (1.05 + 0.15 * (j % 2))
            rays += ('<path d="M%s L%s" stroke="#fff2a0" stroke-width="2" stroke-linecap="round" stroke-opacity="0.8"/>'
                     % (pt((math.cos(a) * r0, -26 + math.sin(a) * r0)), pt((math.cos(a) * r1, -26 + math.sin(a) * r1))))
        aura = "".join('<circle cx="0" cy="-26" r="%s" fill="%s" fill-opacity="%s"/>'
                       % (f(aura_r * q), colour, f(alpha))
                       for q, colour, alpha in ((1.0, "#ff8a1a", 0.25), (0.8, "#ffb030", 0.3), (0.55, "#ffe070", 0.4),
                                                (0.3, "#fff6c0", 0.5)))
        out.append('  <g transform="translate(%s %s)">%s%s%s</g>'
                   % (f(c * cell + cell / 2 - 4), f(r * cell + cell - 6), aura, rays,
                      hero("blade" if k >= 6 else "none", pose)))
    out.append("</svg>")
    return "\n".join(out) + "\n"


# ---- the hero's effects (Player::LoadContent's textures)

def svg(w, h, comment, body, defs=""):
    return ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 %d %d">\n  <!-- %s -->\n%s%s\n</svg>\n'
            % (w, h, comment, ("  <defs>%s</defs>\n" % defs) if defs else "", body))


def frames(count, w, h, draw):
    return "\n".join('  <g transform="translate(%s 0)">%s</g>' % (f(i * w), draw(i)) for i in range(count))


BONE = "#f0ead8"


def effects():
    out = {}
    out["skull"] = svg(32, 32, "The hero's skull, thrown when he dies (drawn 16 x 16).",
                       '  <path d="M16 3 C7 3 4 9 4 15 C4 20 7 22 9 23 L9 28 L23 28 L23 23 C25 22 28 20 28 15 C28 9 25 3 '
                       '16 3 Z" fill="%s" stroke="%s" stroke-width="2"/>\n'
                       '  <ellipse cx="11" cy="15" rx="3.5" ry="4" fill="%s"/><ellipse cx="21" cy="15" rx="3.5" ry="4" '
                       'fill="%s"/>\n  <path d="M16 19 L14 22 L18 22 Z" fill="%s"/>\n'
                       '  <path d="M12 24 L12 28 M16 24 L16 28 M20 24 L20 28" stroke="%s" stroke-width="1.5"/>'
                       % (BONE, OUTLINE, OUTLINE, OUTLINE, OUTLINE, OUTLINE))
    ribs = "".join('<path d="M32 %d Q%d %d %d %d" fill="none" stroke="%s" stroke-width="6" stroke-linecap="round"/>'
                   '<path d="M32 %d Q%d %d %d %d" fill="none" stroke="%s" stroke-width="6" stroke-linecap="round"/>'
                   % (y, 32 - w, y, 32 - w + 2, y + 10, OUTLINE, y, 32 + w, y, 32 + w - 2, y + 10, OUTLINE)
                   for y, w in ((14, 16), (24, 19), (34, 18), (44, 14)))
    ribs_in = "".join('<path d="M32 %d Q%d %d %d %d" fill="none" stroke="%s" stroke-width="3" stroke-linecap="round"/>'
                      '<path d="M32 %d Q%d %d %d %d" fill="none" stroke="%s" stroke-width="3" stroke-linecap="round"/>'
                      % (y, 32 - w, y, 32 - w + 2, y + 10, BONE, y, 32 + w, y, 32 + w - 2, y + 10, BONE)
                      for y, w in ((14, 16), (24, 19), (34, 18), (44, 14)))
    out["ribcage"] = svg(64, 64, "The hero's ribcage, thrown when he dies (drawn 32 x 32).",
                         '  %s\n  <rect x="28" y="8" width="8" height="48" rx="3" fill="%s" stroke="%s" stroke-width="2"/>'
                         '\n  %s' % (ribs, BONE, OUTLINE, ribs_in))
    out["bone1"] = svg(24, 24, "One of the hero's six bones, thrown when he dies (drawn 12 x 12).",
                       '  <g transform="rotate(-35 12 12)"><path d="M6 9 A3 3 0 1 1 7 6 L17 6 A3 3 0 1 1 18 9 A3 3 0 1 1 '
                       '17 12 L7 12 A3 3 0 1 1 6 9 Z" transform="translate(0 3)" fill="%s" stroke="%s" '
                       'stroke-width="1.8"/></g>' % (BONE, OUTLINE))

    def puff(i, n, colour, cx, cy, r0, r1, alpha0=0.9):
        t = i / float(n - 1)
        r = r0 + (r1 - r0) * t
        a = alpha0 * (1 - t) + 0.05
        blobs = "".join('<circle cx="%s" cy="%s" r="%s" fill="%s" fill-opacity="%s"/>'
                        % (f(cx + math.cos(k * 2.1 + i * 0.3) * r * 0.45), f(cy + math.sin(k * 2.1 + i * 0.3) * r * 0.35),
                           f(r * (0.55 + 0.1 * (k % 2))), colour, f(a)) for k in range(5))
        return blobs

    out["effect_lightningsmoke"] = svg(
        256, 32, "Smoke curling from the lightning gun after a burst: 8 frames of 32 x 32.",
        frames(8, 32, 32, lambda i: puff(i, 8, "#c8d8e8", 16, 19 - i * 0.5, 4, 9.5, 0.8)))
    out["effect_jetpackflash"] = svg(
        128, 32, "The jetpack's exhaust flash under the pack: 4 frames of 32 x 32 (the weapon's effect frame count).",
        frames(4, 32, 32, lambda i: '<path d="M16 2 Q%s 16 16 %s Q%s 16 16 2 Z" fill="#ff9a2a" stroke="#e0501a" '
               'stroke-width="1.5"/><path d="M16 3 Q%s 12 16 %s Q%s 12 16 3 Z" fill="#fff3a0"/>'
               % (f(8 - i), 24 + i * 2, f(24 + i), f(12 - i * 0.5), 16 + i, f(20 + i * 0.5))))
    out["shotgunshell"] = svg(16, 16, "A spent shotgun shell (drawn 8 x 8).",
                              '  <rect x="2" y="5" width="9" height="6" fill="#c8241c" stroke="%s" stroke-width="1.2"/>\n'
                              '  <rect x="11" y="4.5" width="3.5" height="7" fill="#e8c840" stroke="%s" stroke-width="1.2"/>'
                              % (OUTLINE, OUTLINE))
    out["effect_rocketmgshell"] = svg(8, 16, "A spent brass casing of the SMG and the jetpack (drawn 4 x 8).",
                                      '  <rect x="1.5" y="2" width="5" height="12" rx="1" fill="#e8c840" stroke="%s" '
                                      'stroke-width="1"/>\n  <rect x="1.5" y="2" width="5" height="3" fill="#b8902a"/>'
                                      % OUTLINE)
    # Drawn square on foot and twice as wide on the bike, so the flat ellipse lies in a square.
    out["effect_shadow"] = svg(64, 64, "The soft shadow under the hero: a flat ellipse in a square, drawn square "
                               "on foot and twice as wide on the bike.",
                               '  <ellipse cx="32" cy="32" rx="31" ry="11" fill="url(#shadow)"/>',
                               '<radialGradient id="shadow" cx="0.5" cy="0.5" r="0.5"><stop offset="0" stop-color="#000000" '
                               'stop-opacity="0.55"/><stop offset="0.7" stop-color="#000000" stop-opacity="0.3"/>'
                               '<stop offset="1" stop-color="#000000" stop-opacity="0"/></radialGradient>')

    def splat(i):
        r = [8, 14, 18, 20][i]
        a = [1, 0.9, 0.7, 0.4][i]
        rays = "".join('<path d="M32 32 L%s %s" stroke="#ffffff" stroke-width="%s" stroke-linecap="round" '
                       'stroke-opacity="%s"/>' % (f(32 + math.cos(math.radians(k * 40 + 10)) * r * 1.4),
                                                 f(32 + math.sin(math.radians(k * 40 + 10)) * r * 1.4), f(4 - i * 0.7), a)
                       for k in range(9))
        return ('<polygon points="%s" fill="#ffe27a" fill-opacity="%s" stroke="#e08a1e" stroke-width="1.5"/>%s'
                % (" ".join("%s,%s" % (f(32 + math.cos(math.radians(k * 30)) * (r if k % 2 == 0 else r * 0.5)),
                                       f(32 + math.sin(math.radians(k * 30)) * (r if k % 2 == 0 else r * 0.5)))
                            for k in range(12)), a, rays))
    out["effect_wallhit"] = svg(256, 64, "The burst where the hero hits a wall: 4 frames of 64 x 64.", frames(4, 64, 64, splat))

    def ring(i, front):
        # The steam ring seen from the side: its back half behind the hero, the front half over him.
        rx = 24 + (i % 8) * 0.5
        dy = math.sin(i / 8.0 * 2 * math.pi) * 1.5
        arc = ("M%s %s A%s 7 0 0 %d %s %s" % (f(32 - rx), f(40 + dy), f(rx), 0 if front else 1, f(32 + rx), f(40 + dy)))
        wisps = "".join('<circle cx="%s" cy="%s" r="%s" fill="#ffffff" fill-opacity="0.6"/>'
                        % (f(32 + math.cos(math.radians(k * 45 + i * 11)) * rx),
                           f(40 + dy + math.sin(math.radians(k * 45 + i * 11)) * 7), f(3 + (k + i) % 3))
                        for k in range(8) if (math.sin(math.radians(k * 45 + i * 11)) > 0) == front)
        return ('<path d="%s" fill="none" stroke="#ffffff" stroke-width="5" stroke-opacity="0.7" stroke-linecap="round"/>%s'
                % (arc, wisps))
    out["effect_steamringback"] = svg(512, 64, "The back half of the steam ring round the hero's feet: 8 frames of 64 x 64.",
                                      frames(8, 64, 64, lambda i: ring(i, False)))
    out["effect_steamringfront"] = svg(512, 64, "The front half of the steam ring round the hero's feet: 8 frames of "
                                       "64 x 64.", frames(8, 64, 64, lambda i: ring(i, True)))

    def teleport(i):
        h = 56 - i * 3
        return ('<rect x="%s" y="%s" width="%s" height="%s" rx="6" fill="#bff4ff" fill-opacity="%s"/>'
                '<rect x="%s" y="%s" width="%s" height="%s" rx="3" fill="#ffffff" fill-opacity="0.9"/>%s'
                % (f(22 - i), f(62 - h), f(20 + 2 * i), h, f(0.6 - i * 0.05), f(28 - i * 0.4), f(62 - h), f(8 + i * 0.8), h,
                   "".join('<circle cx="%s" cy="%s" r="1.6" fill="#ffffff"/>' % (f(32 + math.sin(k * 1.7 + i) * 16),
                                                                               f(60 - ((k * 9 + i * 7) % 52)))
                           for k in range(7))))
    out["effect_steam"] = svg(512, 64, "The teleport flash: a column of light with sparks, 8 frames of 64 x 64.",
                              frames(8, 64, 64, teleport))

    def hurt(i):
        r = [10, 16, 20, 22][i]
        return ('<circle cx="32" cy="30" r="%s" fill="none" stroke="#ff4a3a" stroke-width="%s" stroke-opacity="%s"/>'
                '<polygon points="%s" fill="#ffffff" fill-opacity="%s"/>'
                % (r, 4 - i * 0.8, f(1 - i * 0.2), " ".join("%s,%s" % (
                    f(32 + math.cos(math.radians(k * 36)) * (r * 0.8 if k % 2 == 0 else r * 0.3)),
                    f(30 + math.sin(math.radians(k * 36)) * (r * 0.8 if k % 2 == 0 else r * 0.3))) for k in range(10)),
                   f(0.9 - i * 0.25)))
    out["effect_playerhurt"] = svg(256, 64, "The flash over the hero when he is hurt: 4 frames of 64 x 64.",
                                   frames(4, 64, 64, hurt))
    out["effect_deathsmoke"] = svg(512, 64, "The puff of smoke where the hero falls apart: 8 frames of 64 x 64.",
                                   frames(8, 64, 64, lambda i: puff(i, 8, "#8a8a94", 32, 34 - i, 8, 26, 0.9)))

    def pop(i):
        r = 3 + i * 1.4
        return ("".join('<path d="M%s L%s" stroke="#ffffff" stroke-width="2" stroke-linecap="round" stroke-opacity="%s"/>'
                        % (pt((16 + math.cos(math.radians(k * 45)) * r * 0.5, 16 + math.sin(math.radians(k * 45)) * r * 0.5)),
                           pt((16 + math.cos(math.radians(k * 45)) * r, 16 + math.sin(math.radians(k * 45)) * r)),
                           f(1 - i * 0.11)) for k in range(8)) +
                '<circle cx="16" cy="16" r="%s" fill="none" stroke="#ffe27a" stroke-width="2" stroke-opacity="%s"/>'
                % (f(r * 0.6), f(1 - i * 0.12)))
    out["effect_headpop"] = svg(256, 32, "The pop over a stomped head: 8 frames of 32 x 32.", frames(8, 32, 32, pop))

    def vignette(colour, comment):
        # Three soft edges: the top, and the two sides fading towards the screen's middle.
        return svg(128, 64, comment,
                   '  <rect x="0" y="0" width="128" height="40" fill="url(#edgeTop)"/>\n'
                   '  <rect x="0" y="0" width="28" height="64" fill="url(#edgeLeft)"/>\n'
                   '  <rect x="100" y="0" width="28" height="64" fill="url(#edgeRight)"/>',
                   '<linearGradient id="edgeTop" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="%s" '
                   'stop-opacity="0.85"/><stop offset="1" stop-color="%s" stop-opacity="0"/></linearGradient>'
                   '<linearGradient id="edgeLeft" x1="0" y1="0" x2="1" y2="0"><stop offset="0" stop-color="%s" '
                   'stop-opacity="0.8"/><stop offset="1" stop-color="%s" stop-opacity="0"/></linearGradient>'
                   '<linearGradient id="edgeRight" x1="1" y1="0" x2="0" y2="0"><stop offset="0" stop-color="%s" '
                   'stop-opacity="0.8"/><stop offset="1" stop-color="%s" stop-opacity="0"/></linearGradient>'
                   % ((colour,) * 6))
    out["effect_screenhurt"] = vignette("#e01818", "The red rim of the screen when the hero is hurt: the upper half, "
                                        "mirrored for the lower.")
    out["effect_screenhurt_armor"] = vignette("#3aa0ff", "The blue rim of the screen when the armoured hero is hurt: "
                                              "the upper half, mirrored for the lower.")
    out["effect_spark"] = svg(32, 32, "A spark thrown by the bike when its fuel runs low.",
                              '  <circle cx="16" cy="16" r="14" fill="url(#spark)"/>\n'
                              '  <path d="M16 3 L18 14 L29 16 L18 18 L16 29 L14 18 L3 16 L14 14 Z" fill="#ffffff"/>',
                              '<radialGradient id="spark" cx="0.5" cy="0.5" r="0.5"><stop offset="0" stop-color="#fff6c0"/>'
                              '<stop offset="0.4" stop-color="#ffb030" stop-opacity="0.8"/><stop offset="1" '
                              'stop-color="#ff6a00" stop-opacity="0"/></radialGradient>')
    out["effect_skidsmoke"] = svg(512, 64, "Dust thrown up behind the bike's back wheel: 8 frames of 64 x 64.",
                                  frames(8, 64, 64, lambda i: puff(i, 8, "#d8c8a8", 40 - i * 2, 48 - i, 6, 20, 0.85)))
    out["combo_fx"] = svg(128, 128, "The special attack's glow, tinted as it draws: the soft halo at the top left, the "
                          "burst at the bottom left.",
                          '  <circle cx="32" cy="32" r="31" fill="url(#halo)"/>\n'
                          '  <polygon points="%s" fill="url(#burst)"/>\n  <circle cx="32" cy="96" r="12" fill="url(#halo)"/>'
                          % " ".join("%s,%s" % (f(32 + math.cos(math.radians(k * 15)) * (31 if k % 2 == 0 else 12)),
                                                f(96 + math.sin(math.radians(k * 15)) * (31 if k % 2 == 0 else 12)))
                                     for k in range(24)),
                          '<radialGradient id="halo" cx="0.5" cy="0.5" r="0.5"><stop offset="0" stop-color="#ffffff"/>'
                          '<stop offset="0.5" stop-color="#ffffff" stop-opacity="0.5"/><stop offset="1" stop-color="#ffffff" '
                          'stop-opacity="0"/></radialGradient><radialGradient id="burst" cx="0.5" cy="0.5" r="0.5">'
                          '<stop offset="0" stop-color="#ffffff"/><stop offset="1" stop-color="#ffffff" stop-opacity="0.1"/>'
                          '</radialGradient>')
    out["halo_magnet"] = svg(256, 256, "The magnet's halo, drawn spinning with additive blending: a ring of force with "
                             "two horseshoe magnets.",
                             '  <circle cx="128" cy="128" r="120" fill="url(#glow)"/>\n'
                             '  <circle cx="128" cy="128" r="104" fill="none" stroke="#7fd8ff" stroke-width="6" '
                             'stroke-opacity="0.8" stroke-dasharray="30 14"/>\n'
                             '  <circle cx="128" cy="128" r="92" fill="none" stroke="#3a7cff" stroke-width="3" '
                             'stroke-opacity="0.6"/>\n' +
                             "".join('  <g transform="rotate(%d 128 128)"><path d="M110 14 L110 34 A18 18 0 0 0 146 34 '
                                     'L146 14 L136 14 L136 34 A8 8 0 0 1 120 34 L120 14 Z" fill="#ff5040"/>'
                                     '<rect x="110" y="10" width="10" height="8" fill="#e8eef8"/><rect x="136" y="10" '
                                     'width="10" height="8" fill="#e8eef8"/></g>\n' % a for a in (0, 180)) +
                             "".join('  <circle cx="%s" cy="%s" r="4" fill="#bff0ff"/>\n'
                                     % (f(128 + math.cos(math.radians(a)) * 104), f(128 + math.sin(math.radians(a)) * 104))
                                     for a in range(45, 360, 90)),
                             '<radialGradient id="glow" cx="0.5" cy="0.5" r="0.5"><stop offset="0.6" stop-color="#000000"/>'
                             '<stop offset="0.85" stop-color="#1a4a90"/><stop offset="1" stop-color="#000000"/>'
                             '</radialGradient>')
    return out


# ---- the frames of the in-run sheet that the actors look up

def sheet_frames():
    out = {}
    out["rivetkin-bot"] = svg(64, 64, "A collectible Cogling: a little riveted robot with a cog on its head.",
                              '  <g transform="translate(32 36)">'
                              '<circle cx="0" cy="-20" r="9" fill="#c9a227" stroke="%s" stroke-width="2"/>'
                              '%s<circle cx="0" cy="-20" r="3" fill="%s"/>'
                              '<rect x="-14" y="-12" width="28" height="22" rx="5" fill="#9ab0c4" stroke="%s" stroke-width="2.5"/>'
                              '<rect x="-9" y="-7" width="18" height="9" rx="3" fill="#26304d"/>'
                              '<circle cx="-4" cy="-2.5" r="2.2" fill="#7ff5e0"/><circle cx="4" cy="-2.5" r="2.2" fill="#7ff5e0"/>'
                              '<circle cx="-11" cy="7" r="1.3" fill="%s"/><circle cx="11" cy="7" r="1.3" fill="%s"/>'
                              '<rect x="-11" y="10" width="7" height="10" rx="2" fill="#6c8096" stroke="%s" stroke-width="2"/>'
                              '<rect x="4" y="10" width="7" height="10" rx="2" fill="#6c8096" stroke="%s" stroke-width="2"/>'
                              '<path d="M-14 -4 L-20 4 M14 -4 L20 4" stroke="%s" stroke-width="4" stroke-linecap="round"/>'
                              '<path d="M-14 -4 L-20 4 M14 -4 L20 4" stroke="#9ab0c4" stroke-width="2" stroke-linecap="round"/>'
                              '</g>'
                              % (OUTLINE, "".join('<rect x="-2" y="-32" width="4" height="5" fill="#c9a227" stroke="%s" '
                                                  'stroke-width="1.2" transform="rotate(%d 0 -20)"/>' % (OUTLINE, a)
                                                  for a in range(0, 360, 60)), OUTLINE, OUTLINE, OUTLINE, OUTLINE,
                                 OUTLINE, OUTLINE, OUTLINE))
    out["jackpot_moneybag"] = svg(64, 64, "The jackpot money bag a big monster drops.",
                                  '  <path d="M24 14 L20 6 Q32 2 44 6 L40 14 Z" fill="#b8904a" stroke="%s" stroke-width="2.5" '
                                  'stroke-linejoin="round"/>\n'
                                  '  <path d="M24 14 Q6 28 8 46 Q10 60 32 60 Q54 60 56 46 Q58 28 40 14 Z" fill="#c8a45a" '
                                  'stroke="%s" stroke-width="2.5" stroke-linejoin="round"/>\n'
                                  '  <path d="M22 15 Q32 19 42 15" fill="none" stroke="#c8241c" stroke-width="4"/>\n'
                                  '  <circle cx="32" cy="40" r="11" fill="#ffd84a" stroke="#a07a10" stroke-width="2"/>\n'
                                  '  <path d="M35 34 Q30 32 29 36 Q29 39 32 40 Q36 41 35 44 Q33 47 28 45 M32 31 L32 49" '
                                  'fill="none" stroke="#a07a10" stroke-width="2.2" stroke-linecap="round"/>\n'
                                  '  <path d="M14 32 Q12 44 18 52" fill="none" stroke="#e8cc88" stroke-width="3" '
                                  'stroke-linecap="round"/>' % (OUTLINE, OUTLINE))
    for n in range(3):
        blots = "".join('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="#1e1a1a" fill-opacity="%s"/>'
                        % (f(32 + math.cos(k * 2.4 + n) * (8 + k)), f(12 + math.sin(k * 1.7 + n) * 2.5), f(12 - k),
                           f(3.5 - k * 0.3), f(0.35 + 0.08 * k)) for k in range(5))
        embers = "".join('<circle cx="%s" cy="%s" r="1.2" fill="#ff8a2a"/>' % (f(20 + ((k * 13 + n * 7) % 26)),
                                                                               f(10 + (k % 3) * 2)) for k in range(4))
        out["effect_beam_scorch_0%d" % (n + 1)] = svg(64, 24, "A scorch mark the quasar beam leaves on the ground.",
                                                      "  " + blots + embers)
    for n in range(4):
        h = [14, 20, 24, 18][n]
        sway = [-2, 1, 3, -1][n]
        out["effect_beam_flame_0%d" % (n + 1)] = svg(
            32, 32, "A flame where the quasar beam meets the ground (frame %d of 4)." % (n + 1),
            '  <path d="M6 30 Q4 %s %s %s Q14 %s 16 %s Q18 %s 22 %s Q28 %s 26 30 Z" fill="#ff4ad8" fill-opacity="0.85" '
            'stroke="#a0208a" stroke-width="1.2"/>\n'
            '  <path d="M11 30 Q10 %s %s %s Q20 %s 21 30 Z" fill="#ffd0fa"/>'
            % (f(30 - h * 0.5), f(9 + sway), f(30 - h * 0.9), f(30 - h * 0.6), f(30 - h - 2), f(30 - h * 0.6),
               f(30 - h * 0.8 + sway), f(30 - h * 0.5), f(30 - h * 0.4), f(16 + sway), f(30 - h * 0.7), f(30 - h * 0.4)))
    return out


# ---- the character screen's sprites of the hero (the sheet "characters")

def portraits():
    out = {}
    pose = Pose(eyes="open")
    out["profile_head_rufus"] = svg(
        96, 96, "The hero's head portrait for the character screen.",
        '  <circle cx="48" cy="48" r="45" fill="#2f4a5c" stroke="%s" stroke-width="3"/>\n'
        '  <circle cx="48" cy="48" r="39" fill="#3f6478"/>\n'
        '  <g transform="translate(44 57) scale(3.0)">%s</g>' % (OUTLINE, hero_head(pose)))
    # Waist up: the figure runs past the bottom edge, which the drawing's bounds cut off.
    stance = Pose(lean=2, front_thigh=8, back_thigh=-8, front_arm=150, front_fore=-160, back_arm=-20, back_fore=20,
                  scarf=1.2, head_tilt=-4)
    stance.aim = 120
    out["profile_torso_rufus"] = svg(
        128, 128, "The hero from the waist up, shotgun on his shoulder, for the character screen.",
        '  <g transform="translate(52 192) scale(3.6)">%s</g>' % hero("shotgun", stance))
    return out


BODY_SHEETS = [
    ("rufus_shotgun", "shotgun", "The hero with the shotgun."),
    ("rufus_magnum", "magnum", "The hero with the magnum."),
    ("rufus_smg", "smg", "The hero with the SMG."),
    ("rufus_jetpack", "jetpack", "The hero with the jetpack."),
    ("rufus_lightning", "lightning", "The hero with the lightning gun."),
    ("rufus_rocketlauncher", "rocket", "The hero with the rocket launcher."),
    ("rufus_quasarpack", "quasar", "The hero with the quasar pack."),
    ("rufus_zestrelblade", "blade", "The hero with the crossover blade."),
]


def main():
    content = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "content")
    textures = os.path.join(content, "art", "textures")
    sheet = os.path.join(content, "sheets", "hud")
    written = {}
    for name, kind, title in BODY_SHEETS:
        written[os.path.join(textures, name + ".svg")] = body_sheet(kind, title=title)
    written[os.path.join(textures, "rufus_bike.svg")] = bike_sheet()
    written[os.path.join(textures, "Rufusmbikemount.svg")] = bike_mount_sheet()
    written[os.path.join(textures, "rufus_special.svg")] = special_sheet()
    for name, text in effects().items():
        written[os.path.join(textures, name + ".svg")] = text
    for name, text in sheet_frames().items():
        written[os.path.join(sheet, name + ".svg")] = text
    characters = os.path.join(content, "sheets", "characters")
    os.makedirs(characters, exist_ok=True)
    for name, text in portraits().items():
        written[os.path.join(characters, name + ".svg")] = text
    for path, text in sorted(written.items()):
        with open(path, "w") as out:
            out.write(text)
    print("%d drawings written" % len(written))


if __name__ == "__main__":
    main()
