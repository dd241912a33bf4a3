#!/usr/bin/env python3
"""Writes the monsters' drawings: the body sheets of every monster class (normal and big head), the
yeti's six-column sheet, the bombs, the poison gas and every effect the monsters draw, as SVG under
content/art/textures/.

  scripts/monster_art.py [<content folder>]

Each class is one posed figure drawn from a small rig (hip, knees, shoulders, elbows, head), so all
rows of a sheet share the monster's shape and the big head differs only in its head and build. Edit
the poses or the parts here and run it again rather than editing the SVG. Style follows the level
and hero art: flat fills, dark navy outlines, one pixel per unit. Unmirrored sprites face right.
"""

import math
import os
import sys

OUTLINE = "#26304d"


def f(v):
    return ("%.2f" % v).rstrip("0").rstrip(".")


def pt(p):
    return "%s %s" % (f(p[0]), f(p[1]))


def polar(origin, angle, length):
    """Angle in degrees from straight down, positive towards the front (+x)."""
    a = math.radians(angle)
    return (origin[0] + math.sin(a) * length, origin[1] + math.cos(a) * length)


def limb(points, colour, width, dark=OUTLINE):
    """A jointed limb with an outline: a thick dark stroke under a coloured one."""
    d = "M" + " L".join(pt(p) for p in points)
    return ('<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" '
            'stroke-linejoin="round"/><path d="%s" fill="none" stroke="%s" stroke-width="%s" '
            'stroke-linecap="round" stroke-linejoin="round"/>' % (d, dark, f(width + 3), d, colour, f(width)))


def shape(d, fill, width=2, stroke=OUTLINE, extra=""):
    return '<path d="%s" fill="%s" stroke="%s" stroke-width="%s" stroke-linejoin="round"%s/>' % (
        d, fill, stroke, f(width), extra)


def circle(x, y, r, fill, width=2, stroke=OUTLINE, extra=""):
    if width:
        return '<circle cx="%s" cy="%s" r="%s" fill="%s" stroke="%s" stroke-width="%s"%s/>' % (
            f(x), f(y), f(r), fill, stroke, f(width), extra)
    return '<circle cx="%s" cy="%s" r="%s" fill="%s"%s/>' % (f(x), f(y), f(r), fill, extra)


def ellipse(x, y, rx, ry, fill, width=2, stroke=OUTLINE, extra=""):
    if width:
        return '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" stroke="%s" stroke-width="%s"%s/>' % (
            f(x), f(y), f(rx), f(ry), fill, stroke, f(width), extra)
    return '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s"%s/>' % (f(x), f(y), f(rx), f(ry), fill, extra)


def svg(w, h, comment, body, defs=""):
    return ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 %d %d">\n  <!-- %s -->\n%s%s\n</svg>\n'
            % (w, h, comment, ("  <defs>%s</defs>\n" % defs) if defs else "", body))


def strip(count, w, h, draw):
    return "\n".join('  <g transform="translate(%s 0)">%s</g>' % (f(i * w), draw(i)) for i in range(count))


def ease(t):
    t = max(0.0, min(1.0, t))
    return t * t * (3 - 2 * t)


# ---- the rig

class Pose:
    """One frame of a figure. Angles in degrees from straight down, positive towards the front."""

    def __init__(self, **kw):
        self.lean = 0.0          # torso tilt, forward positive
        self.bob = 0.0           # hip raised by this much
        self.back_leg = (0.0, 0.0)
        self.front_leg = (0.0, 0.0)
        self.back_arm = (10.0, 20.0)
        self.front_arm = (10.0, 20.0)
        self.head_tilt = 0.0
        self.rot = 0.0           # the whole figure about its feet, forward positive
        self.dx = 0.0
        self.dy = 0.0
        self.sx = 1.0
        self.sy = 1.0
        self.mouth = 0.0         # 0 shut, 1 open
        self.phase = 0.0         # free animation phase 0..1 for capes, tails, flames
        self.opacity = 1.0
        self.headless = False
        self.head_on_top = False  # raised arms pass behind the head
        self.extra = {}
        for k, v in kw.items():
            setattr(self, k, v)


class Build:
    def __init__(self, thigh, shin, torso, arm, fore, head_r, hip_w, chest_w, limb_w, arm_w=None):
        self.thigh, self.shin, self.torso, self.arm, self.fore = thigh, shin, torso, arm, fore
        self.head_r, self.hip_w, self.chest_w, self.limb_w = head_r, hip_w, chest_w, limb_w
        self.arm_w = arm_w if arm_w is not None else limb_w

    def scaled(self, body, head):
        return Build(self.thigh * body, self.shin * body, self.torso * body, self.arm * body, self.fore * body,
                     self.head_r * head, self.hip_w * body, self.chest_w * body, self.limb_w * body,
                     self.arm_w * body)


def joints(b, p):
    hip = (0.0, -(b.thigh + b.shin) + 1 - p.bob)
    legs = []
    for thigh, shin in (p.back_leg, p.front_leg):
        knee = polar(hip, thigh, b.thigh)
        foot = polar(knee, shin, b.shin)
        legs.append((hip, knee, foot))
    lean = math.radians(p.lean)
    neck = (hip[0] + math.sin(lean) * b.torso, hip[1] - math.cos(lean) * b.torso)
    shoulder = (hip[0] + math.sin(lean) * (b.torso - 3), hip[1] - math.cos(lean) * (b.torso - 3))
    arms = []
    for upper, fore in (p.back_arm, p.front_arm):
        elbow = polar(shoulder, upper, b.arm)
        hand = polar(elbow, fore, b.fore)
        arms.append((shoulder, elbow, hand))
    head_up = b.head_r * 0.85
    head = (neck[0] + math.sin(lean) * head_up, neck[1] - math.cos(lean) * head_up)
    return hip, legs, neck, shoulder, arms, head


LIMIT = 57.0  # the tallest figure a 64-texel cell holds with its feet 4 above the bottom


def reach_of(kind, b):
    """Feet to the top of the head (horns and ears included), after fitting the cell."""
    return min(LIMIT, raw_reach(kind, b))


def raw_reach(kind, b):
    return b.thigh + b.shin + b.torso + b.head_r * (0.85 + kind.crown)


def figure(kind, b, p):
    """The figure in its own frame: feet at (0, 0), y down; shrunk to fit its cell when too tall."""
    hip, legs, neck, shoulder, arms, head = joints(b, p)
    parts = kind.draw(b, p, hip, legs, neck, shoulder, arms, head)
    if "\x01" in parts:
        start, end = parts.index("\x01"), parts.index("\x02")
        head_part = parts[start + 1:end]
        parts = parts[:start] + parts[end + 1:]
        raised = any(arm[2][1] < shoulder[1] - 2 for arm in arms)
        parts = parts + head_part if p.head_on_top or raised else parts[:start] + head_part + parts[start:]
    fit = min(1.0, LIMIT / raw_reach(kind, b))
    transform = "translate(%s %s) rotate(%s) scale(%s %s)" % (f(p.dx), f(p.dy), f(p.rot), f(p.sx * fit),
                                                              f(p.sy * fit))
    opacity = (' opacity="%s"' % f(p.opacity)) if p.opacity < 1 else ""
    # Keep the whole figure inside its cell, with a clear texel all round, so that a filtered cell
    # never shows its neighbour: its extent, as the pose places it, is moved and shrunk to fit.
    a = math.radians(p.rot)
    placed = []
    for (x, y), r in extent(kind, b, p, hip, legs, neck, shoulder, arms, head):
        x, y = x * p.sx * fit, y * p.sy * fit
        placed.append((p.dx + x * math.cos(a) - y * math.sin(a), p.dy + x * math.sin(a) + y * math.cos(a), r * fit))
    x0, x1 = min(x - r for x, y, r in placed), max(x + r for x, y, r in placed)
    y0, y1 = min(y - r for x, y, r in placed), max(y + r for x, y, r in placed)
    left, right, top, bottom = -CELL / 2 + 3, CELL / 2 - 3, -(CELL - FOOT) + 3, FOOT - 2
    k = min(1.0, (right - left) / (x1 - x0), (bottom - top) / (y1 - y0))
    x0, x1, y0, y1 = x0 * k, x1 * k, y0 * k, y1 * k
    tx = left - x0 if x0 < left else (right - x1 if x1 > right else 0.0)
    ty = top - y0 if y0 < top else (bottom - y1 if y1 > bottom else 0.0)
    if k < 1 or tx or ty:
        transform = "translate(%s %s) scale(%s) " % (f(tx), f(ty), f(k)) + transform
    return '<g transform="%s"%s>%s</g>' % (transform, opacity, parts)


CELL, FOOT = 64.0, 4.0  # the cell being drawn and how far above its bottom the feet stand


def extent(kind, b, p, hip, legs, neck, shoulder, arms, head):
    """Points with a radius that together cover what the figure draws."""
    limb_r = b.limb_w / 2 + 2.5
    arm_r = b.arm_w / 2 + 2.5
    out = [(j, limb_r) for leg in legs for j in leg]
    out += [((leg[2][0] + 3, leg[2][1]), 3.0) for leg in legs]
    out += [(j, arm_r) for arm in arms for j in arm]
    lean = math.radians(p.lean)
    up = (math.sin(lean), -math.cos(lean))
    side = (math.cos(lean), math.sin(lean))
    for w in (-b.chest_w / 2 - 1.5, b.chest_w / 2 + 1.5):
        out.append(((neck[0] + side[0] * w, neck[1] + side[1] * w), 1.5))
        out.append(((hip[0] + side[0] * w, hip[1] + side[1] * w), 3.0))
    if not p.headless:
        r = b.head_r
        out.append((head, r + 1.5))
        out.append(((head[0] + up[0] * r * kind.crown, head[1] + up[1] * r * kind.crown), 1.5))
        for forward, back in (kind.head_reach,):
            out.append(((head[0] + side[0] * r * forward, head[1] + side[1] * r * forward), 1.5))
            out.append(((head[0] - side[0] * r * back, head[1] - side[1] * r * back), 2.0))
    out += kind.extras(b, p, hip, neck) if hasattr(kind, "extras") else []
    return out


def torso_shape(b, hip, lean, fill, top_w=None, bottom_w=None, width=2, extra=""):
    top_w = top_w if top_w is not None else b.chest_w
    bottom_w = bottom_w if bottom_w is not None else b.hip_w
    t = b.torso
    d = ("M%s 1 L%s %s Q%s %s %s %s L%s %s Q%s %s %s %s L%s 1 Z"
         % (f(-bottom_w / 2), f(-top_w / 2), f(-t + 3), f(-top_w / 2), f(-t), f(-top_w / 2 + 3), f(-t),
            f(top_w / 2 - 3), f(-t), f(top_w / 2), f(-t), f(top_w / 2), f(-t + 3), f(bottom_w / 2)))
    return '<g transform="translate(%s) rotate(%s)">%s%s</g>' % (pt(hip), f(lean), shape(d, fill, width), extra)


def head_at(point, angle, body):
    """The head's group, marked so that a pose with raised arms can bring it in front of them."""
    return "\x01" + at(point, angle, body) + "\x02"


def at(point, angle, body):
    return '<g transform="translate(%s) rotate(%s)">%s</g>' % (pt(point), f(angle), body)


# ---- the monster classes: colours, build and the drawing of their parts

class Zombie:
    head_reach = (1.1, 1.1)  # the head's drawing reaches so many radii forward and back
    crown = 1.1
    SKIN, SKIN_DARK, SHIRT, SHIRT_DARK, PANTS, EYE = "#8bbf6a", "#5f9448", "#5a6fa8", "#3f4f80", "#6b5a48", "#ff3030"
    build = Build(6.5, 6.5, 17, 7, 7, 9, 11, 14, 4)

    def head(self, b, p, r):
        mouth = 1.5 + p.mouth * 2.5
        return (circle(0, 0, r, self.SKIN) +
                shape("M%s %s Q%s %s %s %s" % (f(-r * 0.6), f(-r * 0.75), f(-r * 0.1), f(-r * 1.35), f(r * 0.2),
                                              f(-r * 0.85)), "none", 1.5) +
                circle(r * 0.33, -r * 0.2, r * 0.24, self.EYE, 1) +
                circle(-r * 0.25, -r * 0.15, r * 0.15, "#f4f0c8", 1) +
                ellipse(r * 0.45, r * 0.45, r * 0.3, r * 0.13 * mouth, "#3a1a1a", 1) +
                shape("M%s %s L%s %s" % (f(-r * 0.7), f(r * 0.1), f(-r * 0.4), f(r * 0.35)), "none", 1))

    def draw(self, b, p, hip, legs, neck, shoulder, arms, head):
        out = limb(arms[0], self.SKIN_DARK, b.arm_w)
        for i, leg in enumerate(legs):
            out += limb(leg, self.PANTS if i else "#56483a", b.limb_w)
            out += ellipse(leg[2][0] + 1.5, leg[2][1] - 0.5, 3, 1.8, "#3a2c28", 1.2)
        rag = ("M%s 0 L%s 3 L%s 1 L%s 4 L%s 1 L%s 3 L%s 0" %
               tuple(f(x) for x in (-b.hip_w / 2, -b.hip_w / 4, 0, b.hip_w / 5, b.hip_w / 3, b.hip_w / 2 + 1,
                                     b.hip_w / 2)))
        out += torso_shape(b, hip, p.lean, self.SHIRT,
                           extra=shape(rag, self.SHIRT, 1.5) +
                           shape("M-2 %s L1 %s L-1 %s" % (f(-b.torso * 0.7), f(-b.torso * 0.5), f(-b.torso * 0.3)),
                                 "none", 1.2, self.SHIRT_DARK))
        if not p.headless:
            out += head_at(head, p.lean * 0.6 + p.head_tilt, self.head(b, p, b.head_r))
        else:
            out += circle(neck[0], neck[1], b.limb_w * 0.7, "#b83030", 1.5)
        out += limb(arms[1], self.SKIN, b.arm_w)
        out += circle(arms[1][2][0], arms[1][2][1], b.arm_w * 0.55, self.SKIN, 1)
        return out


class Demon:
    head_reach = (1.1, 1.5)  # the head's drawing reaches so many radii forward and back
    crown = 2.0
    SKIN, SKIN_DARK, HORN, EYE, CLOTH, BELLY = "#d8402a", "#9c2418", "#f1e3c2", "#ffd23a", "#3a2c28", "#ee7a52"
    build = Build(5.5, 5.5, 15, 6.5, 6, 8.5, 13, 17, 4.5, 4.5)

    def head(self, b, p, r):
        horn = ("M%s %s Q%s %s %s %s Q%s %s %s %s Z")
        out = shape(horn % (f(-r * 0.7), f(-r * 0.5), f(-r * 1.2), f(-r * 1.3), f(-r * 0.7), f(-r * 1.9),
                            f(-r * 0.65), f(-r * 1.2), f(-r * 0.15), f(-r * 0.9)), self.HORN, 1.5)
        out += shape(horn % (f(r * 0.7), f(-r * 0.5), f(r * 1.2), f(-r * 1.3), f(r * 0.8), f(-r * 1.95),
                             f(r * 0.65), f(-r * 1.2), f(r * 0.15), f(-r * 0.9)), self.HORN, 1.5)
        # Pointed ear at the back of the head.
        out += shape("M%s %s L%s %s L%s %s Z" % (f(-r * 0.8), f(-r * 0.2), f(-r * 1.45), f(-r * 0.55), f(-r * 0.75),
                                                f(r * 0.25)), self.SKIN, 1.5)
        out += circle(0, 0, r, self.SKIN)
        out += shape("M%s %s L%s %s L%s %s Z" % (f(r * 0.05), f(-r * 0.45), f(r * 0.85), f(-r * 0.2), f(r * 0.15),
                                                f(-r * 0.05)), self.EYE, 1)
        m = 0.25 + p.mouth * 0.25
        out += shape("M%s %s Q%s %s %s %s Z" % (f(r * 0.05), f(r * 0.3), f(r * 0.5), f(r * (0.3 + m * 2)), f(r * 0.95),
                                               f(r * 0.2)), "#5a1010", 1.2)
        out += shape("M%s %s L%s %s L%s %s Z" % (f(r * 0.35), f(r * 0.3), f(r * 0.45), f(r * 0.55), f(r * 0.55),
                                                f(r * 0.28)), "#ffffff", 0.8)
        return out

    def extras(self, b, p, hip, neck):
        s = math.sin(p.phase * 2 * math.pi)
        return [((hip[0] - b.hip_w * 1.1 - 2, hip[1] - 8 - 3 * s), 5.5), ((hip[0] - b.hip_w * 0.9, hip[1] + 2), 3.0)]

    def tail(self, hip, p, b):
        s = math.sin(p.phase * 2 * math.pi)
        tip = (hip[0] - b.hip_w * 1.1 - 2, hip[1] - 8 - 3 * s)
        mid = (hip[0] - b.hip_w * 0.9, hip[1] + 4)
        d = "M%s Q%s %s" % (pt((hip[0] - 3, hip[1] - 2)), pt(mid), pt(tip))
        arrow = ("M%s L%s L%s Z" % (pt((tip[0] - 3, tip[1] + 1)), pt((tip[0] + 0.5, tip[1] - 4.5)),
                                    pt((tip[0] + 3, tip[1] + 1.5))))
        return ('<path d="%s" fill="none" stroke="%s" stroke-width="5" stroke-linecap="round"/>'
                '<path d="%s" fill="none" stroke="%s" stroke-width="2.4" stroke-linecap="round"/>'
                % (d, OUTLINE, d, self.SKIN_DARK) + shape(arrow, self.SKIN_DARK, 1.3))

    def claw(self, hand, r):
        return circle(hand[0], hand[1], r, self.SKIN, 1.2) + shape(
            "M%s L%s M%s L%s" % (pt((hand[0] + r * 0.5, hand[1])), pt((hand[0] + r * 1.6, hand[1] - r * 0.3)),
                                 pt((hand[0] + r * 0.3, hand[1] + r * 0.6)), pt((hand[0] + r * 1.4, hand[1] + r * 0.8))),
            "none", 1.2, "#f1e3c2")

    def draw(self, b, p, hip, legs, neck, shoulder, arms, head):
        out = self.tail(hip, p, b)
        out += limb(arms[0], self.SKIN_DARK, b.arm_w)
        for i, leg in enumerate(legs):
            out += limb(leg, self.SKIN if i else self.SKIN_DARK, b.limb_w)
            out += shape("M%s l5 0 l-1 -2.5 Z" % pt((leg[2][0] - 1.5, leg[2][1] + 1)), "#3a2c28", 1.2)
        belly = ellipse(1.5, -b.torso * 0.4, b.chest_w * 0.3, b.torso * 0.28, self.BELLY, 0)
        cloth = shape("M%s -3 L%s -3 L%s 3 L%s 1 L%s 4 L%s 2 Z" % (
            f(-b.hip_w / 2 - 0.5), f(b.hip_w / 2 + 0.5), f(b.hip_w / 2), f(b.hip_w / 6), f(-b.hip_w / 6),
            f(-b.hip_w / 2)), self.CLOTH, 1.5)
        out += torso_shape(b, hip, p.lean, self.SKIN, extra=belly + cloth)
        if not p.headless:
            out += head_at(head, p.lean * 0.5 + p.head_tilt, self.head(b, p, b.head_r))
        out += limb(arms[1], self.SKIN, b.arm_w)
        out += self.claw(arms[1][2], b.arm_w * 0.6)
        return out


class Vampire:
    head_reach = (1.1, 1.1)  # the head's drawing reaches so many radii forward and back
    crown = 1.15
    SKIN, HAIR, CAPE, LINING, SUIT, EYE = "#e4def4", "#1e1b2e", "#2e2048", "#d8283a", "#7a56b0", "#ff2030"
    build = Build(7, 7, 17, 7, 7, 8, 9, 12, 3.6)

    def head(self, b, p, r):
        out = circle(0, 0, r, self.SKIN)
        # Slicked hair with a widow's peak, swept back.
        out += shape("M%s %s Q%s %s %s %s Q%s %s %s %s L%s %s Q%s %s %s %s Z" % (
            f(-r * 1.0), f(r * 0.1), f(-r * 1.1), f(-r * 1.15), f(0), f(-r * 1.05), f(r * 0.8), f(-r * 1.0),
            f(r * 0.95), f(-r * 0.45), f(r * 0.3), f(-r * 0.55), f(r * 0.1), f(-r * 0.2), f(-r * 0.5),
            f(-r * 0.4)), self.HAIR, 1.5)
        out += shape("M%s %s L%s %s L%s %s Z" % (f(r * 0.2), f(-r * 0.3), f(r * 0.85), f(-r * 0.15), f(r * 0.25),
                                                f(-r * 0.02)), self.EYE, 1)
        out += shape("M%s %s L%s %s" % (f(r * 0.35), f(r * 0.45), f(r * 0.85), f(r * 0.4)), "none", 1.2)
        out += shape("M%s %s L%s %s L%s %s Z" % (f(r * 0.45), f(r * 0.44), f(r * 0.52), f(r * 0.75), f(r * 0.62),
                                                f(r * 0.43)), "#ffffff", 0.8)
        out += shape("M%s %s L%s %s L%s %s Z" % (f(r * 0.68), f(r * 0.42), f(r * 0.74), f(r * 0.7), f(r * 0.82),
                                                f(r * 0.41)), "#ffffff", 0.8)
        return out

    def cape(self, b, p, neck, hip, spread):
        """The cape hangs from the shoulders; spread 0 closed, 1 open like wings."""
        wave = math.sin(p.phase * 2 * math.pi)
        n = neck
        back = (hip[0] - 8 - 14 * spread - 2 * wave, hip[1] + 11 - 12 * spread)
        front = (hip[0] + 6 + 14 * spread, hip[1] + 11 - 14 * spread)
        outer = ("M%s Q%s %s L%s %s L%s Q%s %s Z" % (
            pt((n[0] - 4, n[1] + 1)), pt((back[0] - 4, n[1] + 4 - 8 * spread)), pt(back),
            pt(((back[0] + front[0]) / 2 - 2, back[1] + 2 - wave)), pt(((back[0] + front[0]) / 2 + 3, back[1] - 2)),
            pt(front), pt((front[0] + 3, n[1] + 6 - 10 * spread)), pt((n[0] + 4, n[1] + 1))))
        inner = ("M%s Q%s %s L%s Z" % (pt((n[0] - 2, n[1] + 3)), pt((back[0] + 2, n[1] + 6 - 6 * spread)),
                                        pt((back[0] + 3, back[1] - 2)), pt((n[0] + 2, hip[1]))))
        return shape(outer, self.CAPE, 2) + shape(inner, self.LINING, 0, "none")

    def extras(self, b, p, hip, neck):
        spread = p.extra.get("spread", 0.0)
        wave = math.sin(p.phase * 2 * math.pi)
        back = (hip[0] - 8 - 14 * spread - 2 * wave, hip[1] + 11 - 12 * spread)
        front = (hip[0] + 6 + 14 * spread, hip[1] + 11 - 14 * spread)
        out = [(back, 3.0), (front, 3.0), ((back[0] - 4, neck[1] + 4 - 8 * spread), 2.0),
               (((back[0] + front[0]) / 2, back[1] + 2), 2.5), ((neck[0] - 10, neck[1] - 9), 1.5)]
        if spread > 0.3:
            out.append(((hip[0] + 12 + 12 * spread, hip[1] - 4 - 8 * spread + 2 * wave), 2.5))
        return out

    def collar(self, neck):
        return shape("M%s L%s L%s Z M%s L%s L%s Z" % (
            pt((neck[0] - 1, neck[1] + 3)), pt((neck[0] - 10, neck[1] - 9)), pt((neck[0] - 7, neck[1] + 4)),
            pt((neck[0] + 1, neck[1] + 3)), pt((neck[0] + 6, neck[1] - 6)), pt((neck[0] + 6, neck[1] + 4))),
            self.LINING, 1.3)

    def draw(self, b, p, hip, legs, neck, shoulder, arms, head):
        spread = p.extra.get("spread", 0.0)
        out = self.cape(b, p, neck, hip, spread)
        out += limb(arms[0], "#3a2d56", b.arm_w)
        for i, leg in enumerate(legs):
            out += limb(leg, "#2e2444" if i else "#241c38", b.limb_w)
            out += shape("M%s l6 0 l-1 -2.5 l-5 0 Z" % pt((leg[2][0] - 2, leg[2][1] + 1)), "#111018", 1.2)
        out += torso_shape(b, hip, p.lean, self.SUIT,
                           extra=shape("M-2 %s L0 %s L2 %s" % (f(-b.torso), f(-b.torso * 0.45), f(-b.torso)),
                                       "#f0ecf8", 1))
        if not p.headless:
            out += self.collar(neck)
            out += head_at(head, p.lean * 0.5 + p.head_tilt, self.head(b, p, b.head_r))
        out += limb(arms[1], self.SUIT, b.arm_w)
        out += circle(arms[1][2][0], arms[1][2][1], b.arm_w * 0.6, self.SKIN, 1)
        if spread > 0.3:
            out += self.cape_front(p, neck, hip, spread)
        return out

    def cape_front(self, p, neck, hip, spread):
        wave = math.sin(p.phase * 2 * math.pi)
        tip = (hip[0] + 10 + 12 * spread, hip[1] - 4 - 8 * spread + 2 * wave)
        d = "M%s Q%s %s L%s Z" % (pt((neck[0] + 3, neck[1] + 2)), pt((tip[0] + 2, neck[1] - 2)), pt(tip),
                                  pt((hip[0] + 3, hip[1] - 3)))
        return shape(d, self.CAPE, 1.6)


class Mummy:
    head_reach = (1.1, 2.0)  # the head's drawing reaches so many radii forward and back
    crown = 1.1
    WRAP, WRAP_DARK, EYE, SLIT = "#e6d7a8", "#b8a77a", "#d6ff4a", "#3a2c28"
    build = Build(7, 7, 18, 7, 7.5, 8.5, 11, 13, 4.5)

    def stripes(self, w, h, n, offset=0.0):
        out = ""
        for k in range(n):
            y = -h * (k + 0.5 + offset) / n
            out += shape("M%s %s L%s %s" % (f(-w / 2), f(y + 1.5), f(w / 2), f(y - 1.5)), "none", 1, self.WRAP_DARK)
        return out

    def head(self, b, p, r):
        out = circle(0, 0, r, self.WRAP)
        for k in range(4):
            y = -r * 0.75 + k * r * 0.5
            w = math.sqrt(max(0.0, r * r - y * y)) * 0.95
            out += shape("M%s %s L%s %s" % (f(-w), f(y + 1), f(w), f(y - 1)), "none", 1, self.WRAP_DARK)
        out += shape("M%s %s L%s %s L%s %s L%s %s Z" % (f(-r * 0.1), f(-r * 0.35), f(r * 0.98), f(-r * 0.45),
                                                       f(r * 0.98), f(r * 0.02), f(-r * 0.1), f(r * 0.05)),
                     self.SLIT, 1)
        out += circle(r * 0.3, -r * 0.16, r * 0.16, self.EYE, 0)
        out += circle(r * 0.72, -r * 0.2, r * 0.14, self.EYE, 0)
        # A loose end of bandage trailing from the back of the head.
        wave = math.sin(p.phase * 2 * math.pi) * 2
        out += shape("M%s %s Q%s %s %s %s" % (f(-r * 0.8), f(-r * 0.3), f(-r * 1.5), f(-r * 0.2 + wave),
                                             f(-r * 1.9), f(r * 0.3 - wave)), "none", 2.6)
        out += shape("M%s %s Q%s %s %s %s" % (f(-r * 0.8), f(-r * 0.3), f(-r * 1.5), f(-r * 0.2 + wave),
                                             f(-r * 1.9), f(r * 0.3 - wave)), "none", 1.2, self.WRAP)
        return out

    def draw(self, b, p, hip, legs, neck, shoulder, arms, head):
        out = limb(arms[0], self.WRAP_DARK, b.arm_w)
        for i, leg in enumerate(legs):
            out += limb(leg, self.WRAP if i else self.WRAP_DARK, b.limb_w)
        out += torso_shape(b, hip, p.lean, self.WRAP, extra=self.stripes(b.chest_w, b.torso, 5, p.phase * 0.2))
        if not p.headless:
            out += head_at(head, p.lean * 0.5 + p.head_tilt, self.head(b, p, b.head_r))
        out += limb(arms[1], self.WRAP, b.arm_w)
        # A bandage strip hanging from the front arm.
        e, h = arms[1][1], arms[1][2]
        m = ((e[0] + h[0]) / 2, (e[1] + h[1]) / 2)
        wave = math.sin(p.phase * 2 * math.pi + 1) * 2
        d = "M%s Q%s %s" % (pt(m), pt((m[0] - 2 + wave, m[1] + 5)), pt((m[0] - 4, m[1] + 9 + wave)))
        out += ('<path d="%s" fill="none" stroke="%s" stroke-width="3.6" stroke-linecap="round"/>'
                '<path d="%s" fill="none" stroke="%s" stroke-width="1.6" stroke-linecap="round"/>'
                % (d, OUTLINE, d, self.WRAP))
        return out


class Werewolf:
    head_reach = (1.9, 1.1)  # the head's drawing reaches so many radii forward and back
    crown = 1.95
    FUR, FUR_DARK, BELLY, PANTS, EYE, CLAW = "#7a5a3e", "#52391f", "#b8946a", "#5a4a8a", "#ffd23a", "#f1e3c2"
    build = Build(8.5, 9, 17, 9, 9, 10, 15, 25, 6, 6.5)

    def head(self, b, p, r):
        out = shape("M%s %s L%s %s L%s %s Z" % (f(-r * 0.7), f(-r * 0.4), f(-r * 0.6), f(-r * 1.7), f(0),
                                               f(-r * 0.8)), self.FUR_DARK, 1.5)
        out += circle(0, 0, r, self.FUR)
        jaw = 0.25 + p.mouth * 0.45
        # A long snout with a dark nose, the jaw opening below it.
        out += shape("M%s %s L%s %s Q%s %s %s %s L%s %s Z" % (
            f(r * 0.3), f(-r * 0.45), f(r * 1.55), f(-r * 0.15), f(r * 1.75), f(r * 0.1), f(r * 1.5), f(r * 0.2),
            f(r * 0.4), f(r * 0.35)), self.FUR, 1.5)
        out += shape("M%s %s L%s %s L%s %s Z" % (f(r * 0.45), f(r * 0.3), f(r * 1.4), f(r * (0.25 + jaw)),
                                                f(r * 0.3), f(r * (0.55 + jaw * 0.5))), self.FUR_DARK, 1.3)
        out += shape("M%s %s L%s %s L%s %s Z" % (f(r * 0.7), f(r * 0.3), f(r * 0.8), f(r * 0.6), f(r * 0.9),
                                                f(r * 0.28)), "#ffffff", 0.8)
        out += circle(r * 1.6, -r * 0.05, r * 0.2, "#1a1410", 0)
        out += shape("M%s %s L%s %s L%s %s Z" % (f(r * 0.6), f(r * 1.0 - r * 1.95), f(r * 0.2), f(-r * 1.9),
                                                f(r * 0.05), f(-r * 0.7)), self.FUR, 1.5)
        out += shape("M%s %s L%s %s L%s %s Z" % (f(r * 0.05), f(-r * 0.35), f(r * 0.6), f(-r * 0.35), f(r * 0.3),
                                                f(-r * 0.1)), self.EYE, 1)
        return out

    def draw(self, b, p, hip, legs, neck, shoulder, arms, head):
        out = limb(arms[0], self.FUR_DARK, b.arm_w)
        for i, leg in enumerate(legs):
            # Digitigrade legs: the shin bends back to a paw.
            h, k, ft = leg
            ankle = (ft[0] - 2.5, ft[1] - 3)
            out += limb((h, k, ankle, (ft[0] + 2, ft[1])), self.FUR if i else self.FUR_DARK, b.limb_w)
            out += limb((h, k), self.PANTS if i else "#463a70", b.limb_w + 1)
        mane = shape("M%s %s Q%s %s %s %s L%s %s Q%s %s %s %s Z" % (
            f(-b.chest_w / 2 - 2), f(-b.torso + 2), f(-b.chest_w / 2 - 4), f(-b.torso - 5), f(-2), f(-b.torso - 3),
            f(b.chest_w / 2 - 1), f(-b.torso - 2), f(b.chest_w / 2 + 3), f(-b.torso * 0.65), f(b.chest_w / 2 - 2),
            f(-b.torso * 0.5)), self.FUR_DARK, 1.5)
        belly = ellipse(2.5, -b.torso * 0.5, b.chest_w * 0.27, b.torso * 0.33, self.BELLY, 0)
        out += torso_shape(b, hip, p.lean, self.FUR, bottom_w=b.hip_w, extra=mane + belly +
                           shape("M%s -4 L%s -4 L%s 3 L%s 0 L%s 3 L%s 0 L%s 3 Z" % (
                               f(-b.hip_w / 2 - 1), f(b.hip_w / 2 + 1), f(b.hip_w / 2 + 1), f(b.hip_w / 4), f(0),
                               f(-b.hip_w / 4), f(-b.hip_w / 2 - 1)), self.PANTS, 1.5))
        if not p.headless:
            out += head_at(head, p.lean * 0.3 + p.head_tilt, self.head(b, p, b.head_r))
        out += limb(arms[1], self.FUR, b.arm_w)
        hx, hy = arms[1][2]
        out += circle(hx, hy, b.arm_w * 0.6, self.FUR, 1.2)
        out += shape("M%s L%s M%s L%s M%s L%s" % (
            pt((hx + 1, hy - 1)), pt((hx + 5, hy - 2)), pt((hx + 1.5, hy + 0.5)), pt((hx + 5.5, hy + 1)),
            pt((hx + 0.5, hy + 2)), pt((hx + 4, hy + 4))), "none", 1.4, self.CLAW)
        return out


class Yeti:
    def extras(self, b, p, hip, neck):
        lean = math.radians(p.lean)
        c = (hip[0] + math.sin(lean) * (b.torso * 0.5 - 1), hip[1] - math.cos(lean) * (b.torso * 0.5 - 1))
        return [(c, max(b.chest_w / 2, b.torso / 2 + 3) + 4)]


    head_reach = (1.1, 1.1)  # the head's drawing reaches so many radii forward and back
    crown = 1.4
    FUR, SHADE, FACE, MOUTH, EYE = "#eef4fb", "#bcd0e6", "#6f8fc4", "#2e3e70", "#ffffff"
    build = Build(8, 8, 26, 14, 13, 12, 24, 36, 8.5, 8.5)

    def head(self, b, p, r):
        out = circle(0, 0, r, self.FUR)
        out += shape("M%s %s L%s %s L%s %s L%s %s L%s %s Z" % (
            f(-r * 0.7), f(-r * 0.7), f(-r * 0.35), f(-r * 1.35), f(0), f(-r * 0.85), f(r * 0.35), f(-r * 1.3),
            f(r * 0.6), f(-r * 0.7)), self.FUR, 1.5)
        out += ellipse(r * 0.35, r * 0.15, r * 0.62, r * 0.6, self.FACE, 1.5)
        out += circle(r * 0.2, -r * 0.08, r * 0.17, self.EYE, 1)
        out += circle(r * 0.65, -r * 0.08, r * 0.17, self.EYE, 1)
        out += circle(r * 0.25, -r * 0.06, r * 0.07, OUTLINE, 0)
        out += circle(r * 0.7, -r * 0.06, r * 0.07, OUTLINE, 0)
        m = 0.15 + p.mouth * 0.3
        out += ellipse(r * 0.45, r * 0.45, r * 0.32, r * m, self.MOUTH, 1)
        out += shape("M%s %s L%s %s L%s %s Z" % (f(r * 0.25), f(r * (0.45 - m)), f(r * 0.32), f(r * 0.55),
                                                f(r * 0.4), f(r * (0.45 - m))), "#ffffff", 0.7)
        return out

    def tufts(self, w, h):
        d = "M%s 2" % f(-w / 2)
        n = 5
        for k in range(n):
            x0 = -w / 2 + w * (k + 0.5) / n
            x1 = -w / 2 + w * (k + 1) / n
            d += " L%s 6 L%s 2" % (f(x0), f(x1))
        return shape(d + " Z", self.FUR, 1.5)

    def draw(self, b, p, hip, legs, neck, shoulder, arms, head):
        out = limb(arms[0], self.SHADE, b.arm_w)
        hx, hy = arms[0][2]
        out += circle(hx, hy, b.arm_w * 0.65, self.SHADE, 1.5)
        for i, leg in enumerate(legs):
            out += limb(leg, self.FUR if i else self.SHADE, b.limb_w)
            out += ellipse(leg[2][0] + 2, leg[2][1] - 1, 4.5, 2.4, self.FACE, 1.3)
        # A round, shaggy body: a fur ball with a lighter chest and a ragged hem.
        body = ellipse(0, -b.torso * 0.5 + 1, b.chest_w / 2, b.torso / 2 + 3, self.FUR, 2)
        body += ellipse(b.chest_w * 0.12, -b.torso * 0.55, b.chest_w * 0.26, b.torso * 0.3, self.SHADE, 0)
        for k in range(6):
            a = math.radians(200 + k * 28)
            x, y = math.cos(a) * b.chest_w / 2, -b.torso * 0.5 + 1 - math.sin(a) * (b.torso / 2 + 3)
            body += shape("M%s L%s L%s" % (pt((x - 3, y - 1)), pt((x, y + 4)), pt((x + 3, y - 1))), self.FUR, 1.5)
        out += at(hip, p.lean, body)
        if not p.headless:
            out += head_at(head, p.lean * 0.3 + p.head_tilt, self.head(b, p, b.head_r))
        out += limb(arms[1], self.FUR, b.arm_w)
        hx, hy = arms[1][2]
        out += circle(hx, hy, b.arm_w * 0.65, self.FUR, 1.5)
        out += circle(hx + 1, hy, b.arm_w * 0.3, self.FACE, 0)
        return out


# ---- motion: poses by row and frame, shared by the walking figures

def walk_pose(i, arms="swing", stride=26.0, bob=1.2, lean=4.0, n=8):
    ph = 2 * math.pi * i / n
    s, c = math.sin(ph), math.cos(ph)
    front = stride * s
    back = -stride * s
    p = Pose(lean=lean, bob=abs(c) * bob, phase=i / float(n))
    p.front_leg = (front, front - 14 * max(0.0, -c))
    p.back_leg = (back, back - 14 * max(0.0, c))
    if arms == "forward":
        p.front_arm = (84 + 6 * s, 92 + 6 * s)
        p.back_arm = (76 - 6 * s, 86 - 6 * s)
    elif arms == "claws":
        p.front_arm = (55 - 25 * s, 95 - 15 * s)
        p.back_arm = (55 + 25 * s, 95 + 15 * s)
    elif arms == "cape":
        p.front_arm = (20, 70)
        p.back_arm = (-10, 10)
    else:
        p.front_arm = (-22 * s, -22 * s + 25)
        p.back_arm = (22 * s, 22 * s + 25)
    return p


def fall_pose(i, n=8):
    ph = 2 * math.pi * i / n
    s = math.sin(ph)
    return Pose(lean=-6 + 3 * s, bob=-1, front_leg=(28 + 10 * s, 5 + 10 * s), back_leg=(-24 - 10 * s, -40 - 8 * s),
                front_arm=(150 + 18 * s, 175 + 15 * s), back_arm=(-150 + 18 * s, -170 + 10 * s), mouth=1.0,
                head_tilt=-8, phase=i / float(n), head_on_top=True)


def stand_pose(i, n=8, arms=(15, 30), back=(-8, 12)):
    ph = 2 * math.pi * i / n
    s = math.sin(ph)
    return Pose(lean=2 + s, bob=0.5 * s, front_leg=(8, 4), back_leg=(-8, -4), front_arm=(arms[0] + 4 * s, arms[1] + 4 * s),
                back_arm=(back[0] - 4 * s, back[1] - 4 * s), phase=i / float(n))


def die_pose(i, reach, n=8, fade=True, headless=False):
    """Topples backwards over the first five frames and lies; reach = feet to the top of the head."""
    k = ease(i / 5.0)
    p = Pose(lean=-10 * k, rot=-92 * k, front_leg=(20 * (1 - k) + 5, 10), back_leg=(-10 * (1 - k), -5),
             front_arm=(160 * k + 20 * (1 - k), 170 * k + 30 * (1 - k)), back_arm=(-140 * k, -150 * k),
             mouth=1.0, headless=headless, phase=i / float(n))
    p.dx = max(0.0, reach + 2 - (LIMIT + 7) / 2) * k
    p.dy = -9 * k
    if fade and i >= 5:
        p.opacity = 1.0 - (i - 4) * 0.2
    return p


# ---- sheets

def sheet(cols, rows, cell, draw_cell, foot=4):
    global CELL, FOOT
    CELL, FOOT = float(cell), float(foot)
    out = []
    for r in range(rows):
        for c in range(cols):
            body = draw_cell(r, c)
            if body:
                out.append('  <g transform="translate(%s %s)">%s</g>' % (f(c * cell + cell / 2),
                                                                         f((r + 1) * cell - foot), body))
    return "\n".join(out)


def mound(width, height, colour="#6b4a2e", dark="#4a3220"):
    d = "M%s 1 Q%s %s 0 %s Q%s %s %s 1 Z" % (f(-width / 2), f(-width / 2 + 2), f(-height), f(-height),
                                             f(width / 2 - 2), f(-height), f(width / 2))
    return (shape(d, colour, 2) + circle(-width * 0.2, -height * 0.5, 1.6, dark, 0) +
            circle(width * 0.15, -height * 0.3, 1.3, dark, 0) + circle(width * 0.3, -height * 0.6, 1.1, dark, 0))


def body_row(kind, b, row, i):
    """The common rows of a walking figure: 0 walk, 1 falling, 2 demo walk, 3 dying."""
    style = {"Zombie": "forward", "Mummy": "forward", "Demon": "claws", "Vampire": "cape", "Werewolf": "claws",
             "Yeti": "claws"}[type(kind).__name__]
    if row == 0:
        return walk_pose(i, style, lean=14 if style == "forward" and isinstance(kind, Zombie) else 4)
    if row == 1:
        return fall_pose(i)
    if row == 2:
        return walk_pose(i, style, stride=18, bob=0.8, lean=2)
    if row == 3:
        return die_pose(i, reach_of(kind, b), headless=isinstance(kind, Zombie))
    return None


def zombie_cell(b, big):
    kind = Zombie()

    def draw(row, i):
        if row == 5:
            t = i / 7.0
            if i <= 1:
                # A hand clawing its way up through the earth.
                hand = (4, -6 - 6 * i)
                arm = limb(((2, -2), hand), kind.SKIN, b.arm_w) + circle(hand[0], hand[1], b.arm_w * 0.6, kind.SKIN, 1)
                return arm + mound(30 + 2 * i, 5 + i)
            # Climbing out: kneeling behind the earth, then standing up.
            k = ease((i - 2) / 5.0)
            p = Pose(lean=35 * (1 - k) + 10 * k, bob=-(b.thigh + b.shin) * 0.8 * (1 - k),
                     front_leg=(80 * (1 - k) + 8 * k, -100 * (1 - k) + 4 * k), back_leg=(60 * (1 - k) - 8 * k, -110 * (1 - k) - 4 * k),
                     front_arm=(150 - 65 * k, 160 - 70 * k), back_arm=(130 - 55 * k, 150 - 65 * k), mouth=1.0 - k)
            return figure(kind, b, p) + (mound(40 - 4 * i, 12 - 1.5 * i) if i < 7 else "")
        p = body_row(kind, b, row if row in (0, 1, 2, 3) else 0, i)
        return figure(kind, b, p)
    return draw


def demon_cell(b, big):
    kind = Demon()

    def draw(row, i):
        if row == 2:
            # Standing: a taunting bounce, claws raised, tail swishing.
            s = math.sin(2 * math.pi * i / 8)
            p = Pose(lean=-2, bob=1 + s, front_leg=(14, 0), back_leg=(-14, 0), front_arm=(110 + 15 * s, 160),
                     back_arm=(-100 - 10 * s, -150), mouth=0.5 + 0.5 * s, phase=i / 8.0)
            return figure(kind, b, p)
        if row == 4:
            # The leap out of the ground: crouch, spring, arms thrown up.
            s = math.sin(2 * math.pi * i / 8)
            p = Pose(lean=8 - 8 * s, bob=2 * s, front_leg=(30 - 20 * s, -10 + 10 * s), back_leg=(-20 + 10 * s, -45),
                     front_arm=(140 + 30 * s, 170), back_arm=(-130 - 30 * s, -160), mouth=1.0, phase=i / 8.0)
            return figure(kind, b, p)
        return figure(kind, b, body_row(kind, b, row if row in (0, 1, 3) else 0, i))
    return draw


def vampire_cell(b, big):
    kind = Vampire()

    def swoop(i, start):
        if start:
            # Unfolding from a bat-like ball into the swoop.
            t = i / 3.0
            p = Pose(lean=20 + 40 * t, rot=10 * t, front_leg=(-30 * t, -40 * t), back_leg=(-45 * t, -60 * t),
                     front_arm=(100, 140), back_arm=(-60, -30), phase=i / 4.0, sy=0.7 + 0.3 * t)
            p.extra = {"spread": 0.3 + 0.7 * t}
            return p
        s = math.sin(2 * math.pi * i / 8)
        p = Pose(lean=55, rot=15, dx=-4, dy=-6, front_leg=(-50, -60), back_leg=(-65, -75),
                 front_arm=(110 + 10 * s, 130), back_arm=(-60, -40), phase=i / 8.0, mouth=1.0)
        p.extra = {"spread": 0.85 + 0.15 * s}
        return p

    def hover(i):
        s = math.sin(2 * math.pi * i / 8)
        p = Pose(lean=6, bob=2 * s + 2, front_leg=(10, -20), back_leg=(-10, -35), front_arm=(40, 60),
                 back_arm=(-20, -10), phase=i / 8.0)
        p.extra = {"spread": 0.6 + 0.4 * s}
        return p

    def fly(i):
        s = math.sin(2 * math.pi * i / 8)
        p = Pose(lean=28, bob=3 + s, front_leg=(-15, -35), back_leg=(-30, -50), front_arm=(95, 100),
                 back_arm=(-40, -20), phase=i / 8.0, mouth=0.5)
        p.extra = {"spread": 0.7 + 0.3 * s}
        return p

    def draw(row, i):
        if row == 5:
            return figure(kind, b, swoop(i, True)) if i < 4 else ""
        if row == 4:
            return figure(kind, b, swoop(i, False))
        if big:
            if row == 0:
                return figure(kind, b, hover(i))
            if row in (1, 3):
                p = die_pose(i, reach_of(kind, b))
                p.extra = {"spread": 0.4}
                return figure(kind, b, p)
            return figure(kind, b, fly(i))
        if row == 2:
            p = stand_pose(i, arms=(40, 75), back=(-10, 5))
            p.extra = {"spread": 0.15 + 0.1 * math.sin(2 * math.pi * i / 8)}
            return figure(kind, b, p)
        p = body_row(kind, b, row if row in (0, 1, 3) else 0, i)
        if row == 1:
            p.extra = {"spread": 0.8}
        return figure(kind, b, p)
    return draw


def mummy_cell(b, big):
    kind = Mummy()

    def draw(row, i):
        if row == 0:
            return figure(kind, b, walk_pose(i, "forward", stride=16, bob=0.6, lean=2))
        if row == 2:
            p = stand_pose(i, arms=(80, 88), back=(70, 80))
            p.lean = 0
            return figure(kind, b, p)
        if row == 4:
            s = math.sin(2 * math.pi * i / 8)
            p = Pose(lean=-10, rot=-25 + 20 * s, front_leg=(35, 10), back_leg=(-25, -50),
                     front_arm=(150 + 20 * s, 120), back_arm=(-120, -90 + 20 * s), phase=i / 8.0, mouth=1.0)
            return figure(kind, b, p)
        return figure(kind, b, body_row(kind, b, row if row in (1, 3) else 0, i))
    return draw


def werewolf_cell(b, big):
    kind = Werewolf()

    def crouch(i):
        s = math.sin(2 * math.pi * i / 8)
        return Pose(lean=18, bob=-2 + 0.6 * s, front_leg=(40, -15), back_leg=(-5, -45), front_arm=(60 + 5 * s, 100),
                    back_arm=(35 - 5 * s, 80), mouth=0.4 + 0.3 * s, phase=i / 8.0)

    def draw(row, i):
        if row == 1:
            p = fall_pose(i)
            p.front_arm = (160, 175)
            p.back_arm = (-150, -170)
            return figure(kind, b, p)
        if row == 2:
            return figure(kind, b, walk_pose(i, "claws", stride=22, lean=16))
        if row == 3:
            return figure(kind, b, die_pose(i, reach_of(kind, b) * 0.9))
        if row == 4:
            s = math.sin(2 * math.pi * i / 8)
            p = Pose(lean=25, bob=-4, front_leg=(50, -10), back_leg=(-10, -60), front_arm=(150 + 25 * s, 120),
                     back_arm=(140 - 25 * s, 110), mouth=1.0, phase=i / 8.0)
            return figure(kind, b, p)
        return figure(kind, b, crouch(i))
    return draw


class Gloopling:
    GOO, GOO_DARK, SHINE, EYE = "#a6e84a", "#4e9a24", "#eaffc0", "#ffffff"

    def body(self, w, h, wobble, phase, look=1.0, mouth=0.5, burst=0.0):
        """A goo ghost floating over its tail: w x h, base at y = 0."""
        s = math.sin(2 * math.pi * phase)
        top = -h
        d = ("M%s %s Q%s %s %s %s Q%s %s %s %s" % (
            f(-w / 2), f(-h * 0.35), f(-w / 2 - 1), f(top), f(0), f(top - wobble),
            f(w / 2 + 1), f(top), f(w / 2), f(-h * 0.35)))
        # The ragged tail: three drips swaying with the phase.
        d += " Q%s %s %s %s" % (f(w / 2 - 1), f(-h * 0.05), f(w * 0.3 + 2 * s), f(-1))
        d += " Q%s %s %s %s" % (f(w * 0.15), f(-h * 0.22), f(0 - 2 * s), f(0))
        d += " Q%s %s %s %s" % (f(-w * 0.15), f(-h * 0.22), f(-w * 0.3 + 2 * s), f(-1.5))
        d += " Q%s %s %s %s Z" % (f(-w / 2 + 1), f(-h * 0.05), f(-w / 2), f(-h * 0.35))
        out = shape(d, self.GOO, 2.2)
        out += ellipse(-w * 0.18, -h * 0.72, w * 0.13, h * 0.09, self.SHINE, 0, extra=' transform="rotate(-30 %s %s)"'
                       % (f(-w * 0.18), f(-h * 0.72)))
        out += ellipse(-w * 0.24, -h * 0.22, w * 0.1, h * 0.06, self.GOO_DARK, 0)
        ex = w * 0.12 * look
        out += ellipse(ex - w * 0.02, -h * 0.62, w * 0.12, h * 0.14, self.EYE, 1.3)
        out += ellipse(ex + w * 0.24, -h * 0.6, w * 0.1, h * 0.12, self.EYE, 1.3)
        out += circle(ex + w * 0.02, -h * 0.6, w * 0.05, OUTLINE, 0)
        out += circle(ex + w * 0.27, -h * 0.58, w * 0.045, OUTLINE, 0)
        # A wide grin under the eyes, opening with the mouth value.
        mx, my, mw = ex + w * 0.11, -h * 0.42, w * 0.2
        out += shape("M%s %s Q%s %s %s %s Q%s %s %s %s Z" % (
            f(mx - mw), f(my), f(mx), f(my + h * (0.06 + 0.16 * mouth)), f(mx + mw), f(my - h * 0.02),
            f(mx), f(my + h * 0.04), f(mx - mw), f(my)), "#2e5a16", 1.2)
        if burst > 0:
            for k in range(6):
                a = math.radians(k * 60 + 20)
                r = min(w * (0.5 + burst * 0.3), 25.0)
                out += circle(math.cos(a) * r, -h * 0.5 + math.sin(a) * r * 0.45, 3.5 * (1.2 - burst), self.GOO, 1.3)
        return out


def gloopling_cell(row, i):
    g = Gloopling()
    s = math.sin(2 * math.pi * i / 8)
    if row == 1 or row == 3:
        # Bursting into goo: squashes, splits, spatters.
        t = i / 6.0
        if i >= 7:
            return ""
        op = 1.0 if i < 4 else 1.0 - (i - 3) * 0.25
        body = g.body(34 + 10 * t, 36 - 22 * t, 2 - 2 * t, i / 8.0, mouth=1.0, burst=min(1.0, t * 1.2))
        return '<g transform="translate(0 -6)" opacity="%s">%s</g>' % (f(op), body)
    if row == 4:
        # Rising out of a burst: a droplet swelling to the full ghost.
        t = (i + 1) / 8.0
        return '<g transform="translate(0 %s)">%s</g>' % (f(-6 - 4 * t), g.body(8 + 26 * t, 10 + 26 * t, 2, i / 8.0,
                                                                                   mouth=0.8))
    if row == 0:
        return '<g transform="translate(0 %s)">%s</g>' % (f(-8 - 2 * s), g.body(34, 36, 2 + s, i / 8.0, look=0.6,
                                                                               mouth=0.4 + 0.3 * s))
    # Floating forward, leaning into the motion.
    return '<g transform="translate(0 %s) rotate(8)">%s</g>' % (f(-8 - 1.5 * s), g.body(34 + s, 36 - s, 3, i / 8.0,
                                                                                       mouth=0.6))


def big(b, head=1.9, body=0.9):
    return b.scaled(body, head)


def body_sheet(name, comment, draw, cols=8, rows=8, cell=64):
    return svg(cols * cell, rows * cell, comment, sheet(cols, rows, cell, draw))


def yeti_sheet(big_head):
    global LIMIT, CELL, FOOT
    saved, LIMIT = LIMIT, 68.0
    CELL, FOOT = 80.0, 5.0
    kind = Yeti()
    b = big(kind.build, 1.9, 0.8) if big_head else kind.build

    def pose(row, i):
        if row in (0, 1, 3):
            p = body_row(kind, b, row, i)
            if row == 0:
                p.lean = 12
            return p
        s = math.sin(2 * math.pi * i / 4)
        if row == 2:
            # Standing: beating its chest, roaring.
            return Pose(lean=-4, bob=0.5 * s, front_leg=(12, 0), back_leg=(-12, 0), front_arm=(120 + 20 * s, 200),
                        back_arm=(-110 - 20 * s, -200), mouth=0.5 + 0.5 * s)
        if row == 4:
            s = math.sin(2 * math.pi * i / 8)
            return Pose(lean=5, front_leg=(35, 0), back_leg=(-30, -40), front_arm=(165 + 10 * s, 175),
                        back_arm=(-160 - 10 * s, -175), mouth=1.0)
        if row == 5:
            # In the pit, about to spring: arms up on the edge.
            return Pose(lean=0, bob=-3 + s, front_leg=(40, -30), back_leg=(-40, 30), front_arm=(160, 185 + 10 * s),
                        back_arm=(-160, -185 - 10 * s), mouth=0.3)
        if row == 6:
            # Slipping back into the pit: flailing, mouth wide.
            return Pose(lean=-12, rot=-6 * s, front_leg=(30, 10), back_leg=(-30, -10), front_arm=(130 + 30 * s, 160),
                        back_arm=(-130 + 30 * s, -160), mouth=1.0, head_tilt=-15)
        return None

    counts = {0: 8, 1: 8, 2: 4, 3: 8, 4: 8, 5: 4, 6: 4}
    cells = {}
    for row, n in counts.items():
        for i in range(n):
            if row == 0:
                cr, cc = i // 6, i % 6
            elif row == 1:
                cr, cc = (i + 2) // 6 + 1, (i + 2) % 6
            elif row == 2:
                cr, cc = (i + 4) // 6 + 2, (i + 4) % 6
            elif row == 3:
                cr, cc = (i + 2) // 6 + 3, (i + 2) % 6
            elif row == 4:
                cr, cc = (i + 4) // 6 + 4, (i + 4) % 6
            elif row == 5:
                cr, cc = 6, i
            else:
                cr, cc = i // 2 + 6, (i + 4) % 6
            cells[(cr, cc)] = figure(kind, b, pose(row, i))
    LIMIT = saved
    return svg(512, 1024, "The %syeti: six columns of 80 x 80 cells; walk, falling, standing, dying, leap and the "
               "pit's two rows follow one another cell by cell (see the yeti's drawing code)."
               % ("big-headed " if big_head else ""),
               sheet(6, 8, 80, lambda r, c: cells.get((r, c), ""), foot=5))


def monster_sheets():
    out = {}
    z, d, v, m, w = Zombie.build, Demon.build, Vampire.build, Mummy.build, Werewolf.build
    rows_common = "0 walk, 1 falling, 2 demo walk, 3 dying"
    out["zombiefull"] = body_sheet("zombiefull", "The zombie: 8 x 8 cells of 64 x 64; rows %s, 5 rising out of the "
                                   "ground, the others repeat the walk." % rows_common, zombie_cell(z, False))
    out["zombie_big"] = body_sheet("zombie_big", "The big-headed zombie: the zombie's rows.",
                                   zombie_cell(big(z), True))
    out["demon"] = body_sheet("demon", "The demon: 8 x 8 cells of 64 x 64; rows 0 walk, 1 falling, 2 standing and "
                              "demo walk, 3 dying, 4 the leap out of the ground.", demon_cell(d, False))
    out["demon_big"] = body_sheet("demon_big", "The big-headed demon: the demon's rows.", demon_cell(big(d), True))
    out["vampfull"] = body_sheet("vampfull", "The vampire: 8 x 8 cells of 64 x 64; rows 0 walk, 1 falling, 2 standing "
                                 "(landed, held, demo walk), 3 dying, 4 swoop, 5 swoop start (frames 0-3).",
                                 vampire_cell(v, False))
    out["vamp_big"] = body_sheet("vamp_big", "The big-headed, flying vampire: rows 0 hover (held), 1 and 3 dying, "
                                 "2 flying, 4 swoop, 5 swoop start (frames 0-3).", vampire_cell(big(v), True))
    out["mummyfull"] = body_sheet("mummyfull", "The mummy: 8 x 8 cells of 64 x 64; rows 0 walk, 1 falling (held, "
                                  "dropping), 2 standing and demo walk, 3 dying, 4 falling death.",
                                  mummy_cell(m, False))
    out["mummy_big"] = body_sheet("mummy_big", "The big-headed mummy: the mummy's rows.", mummy_cell(big(m), True))
    out["werewolffull"] = body_sheet("werewolffull", "The werewolf (drawn 64 x 64): 8 x 8 cells of 64 x 64; rows "
                                     "0 crouched stand, 1 falling, 2 demo walk, 3 dying, 4 clawing out, the others "
                                     "repeat the stand.", werewolf_cell(w, False))
    out["gloopling_big"] = body_sheet("gloopling_big", "The Gloopling (drawn 64 x 64): 8 x 8 cells of 64 x 64; rows "
                                      "0 hover (held, demo walk), 1 and 3 bursting, 2 floating forward, 4 rising "
                                      "out of a burst.", gloopling_cell)
    out["yeti"] = yeti_sheet(False)
    out["yeti_big"] = yeti_sheet(True)
    return out


# ---- bombs, gas and explosions

def spark(x, y, r, i):
    pts = []
    for k in range(10):
        rr = r if k % 2 == 0 else r * 0.45
        a = math.radians(k * 36 + i * 23)
        pts.append("%s,%s" % (f(x + math.cos(a) * rr), f(y + math.sin(a) * rr)))
    return ('<polygon points="%s" fill="#ffe27a" stroke="#e0501a" stroke-width="1"/>' % " ".join(pts) +
            circle(x, y, r * 0.35, "#ffffff", 0))


def bomb_cell(variant, i):
    s = math.sin(2 * math.pi * i / 8)
    squash = 1 + 0.04 * s
    fuse_len = 1.0 - i / 10.0
    if variant == 0:
        body = (circle(0, 4, 17, "#33343e", 2.5) + ellipse(-6, -3, 5, 3.5, "#6a6c7a", 0,
                                                          extra=' transform="rotate(-35 -6 -3)"') +
                '<rect x="-5" y="-16" width="10" height="6" rx="1.5" fill="#8a8c9a" stroke="%s" stroke-width="2"/>'
                % OUTLINE)
        base = (0, -16)
    elif variant == 1:
        body = ""
        for k, x in enumerate((-9, 0, 9)):
            body += ('<rect x="%s" y="-12" width="9" height="30" rx="2" fill="%s" stroke="%s" stroke-width="2"/>'
                     % (f(x - 4.5), "#d03a2a" if k != 1 else "#e85a3a", OUTLINE))
        body += '<rect x="-14" y="0" width="28" height="5" fill="#3a2c28" stroke="%s" stroke-width="1.5"/>' % OUTLINE
        base = (0, -12)
    else:
        body = ""
        for k in range(8):
            a = math.radians(k * 45 + 22.5)
            body += shape("M%s L%s L%s Z" % (pt((math.cos(a - 0.25) * 13, 4 + math.sin(a - 0.25) * 13)),
                                             pt((math.cos(a) * 21, 4 + math.sin(a) * 21)),
                                             pt((math.cos(a + 0.25) * 13, 4 + math.sin(a + 0.25) * 13))),
                          "#9aa4a8", 1.5)
        body += circle(0, 4, 14, "#4f7a3a", 2.5) + circle(0, 4, 5, "#ff4030" if i % 2 == 0 else "#a02018", 1.5)
        body += ellipse(-5, -2, 4, 2.5, "#7fae5e", 0)
        base = (0, -10)
    tip = (base[0] + 6 * fuse_len, base[1] - 8 * fuse_len)
    fuse = ('<path d="M%s Q%s %s" fill="none" stroke="%s" stroke-width="3.5" stroke-linecap="round"/>'
            '<path d="M%s Q%s %s" fill="none" stroke="#c8a060" stroke-width="1.6" stroke-linecap="round"/>'
            % (pt(base), pt((base[0] - 1, base[1] - 5 * fuse_len)), pt(tip), OUTLINE, pt(base),
               pt((base[0] - 1, base[1] - 5 * fuse_len)), pt(tip)))
    return ('<g transform="translate(0 6) scale(%s %s)">%s%s</g>' % (f(1 / squash), f(squash), body, fuse) +
            spark(tip[0], tip[1] + 6 - 2 * squash, 5 + 1.5 * (i % 3), i))


def gas_frame(i, n=16):
    """One frame of the looping poison cloud: lobes rolling around a dense core."""
    ph = 2 * math.pi * i / n
    out = ""
    for layer, (colour, alpha, scale) in enumerate((("#4e8a2a", 0.75, 1.0), ("#8ccf3a", 0.8, 0.78),
                                                     ("#c8f07a", 0.7, 0.5))):
        for k in range(7):
            a = ph * (1 if layer % 2 == 0 else -1) + k * 2 * math.pi / 7
            r = 13 * scale
            x = 32 + math.cos(a) * r
            y = 33 + math.sin(a) * r * 0.7
            rr = (11 + 3 * math.sin(ph * 2 + k * 1.7)) * scale + 2
            out += circle(x, y, rr, colour, 0, extra=' fill-opacity="%s"' % f(alpha))
    # Two sickly eyes in the cloud to tell it from smoke.
    out += ellipse(27, 30, 2.6, 3.2, "#3a5a1a", 0) + ellipse(37, 30, 2.6, 3.2, "#3a5a1a", 0)
    out += circle(27.6, 29.3, 0.9, "#f4ffc0", 0) + circle(37.6, 29.3, 0.9, "#f4ffc0", 0)
    return out


def explosion_frame(i, cx=64, cy=64, scale=1.0):
    t = i / 7.0
    out = ""
    if i <= 1:
        out += circle(cx, cy, (20 + 18 * i) * scale, "#fff6c0", 0)
    fire = max(0.0, 1.0 - t * 1.5)
    r = (20 + 30 * ease(t * 1.4)) * scale
    for k in range(9):
        a = math.radians(k * 40 + i * 9)
        out += circle(cx + math.cos(a) * r * 0.55, cy + math.sin(a) * r * 0.5, r * (0.42 + 0.08 * (k % 3)),
                      "#5a5560" if t > 0.35 else "#e0501a", 0, extra=' fill-opacity="%s"' % f(max(0.0, min(1.0, 1.3 - t * 1.25))))
    if fire > 0:
        out += circle(cx, cy, r * 0.75, "#ff9a2a", 0, extra=' fill-opacity="%s"' % f(fire))
        out += circle(cx, cy, r * 0.45, "#ffe27a", 0, extra=' fill-opacity="%s"' % f(fire))
    if i < 7:
        for k in range(6):
            a = math.radians(k * 60 + 15)
            d = (26 + 30 * t) * scale
            out += circle(cx + math.cos(a) * d, cy + math.sin(a) * d, (5 - 4 * t) * scale, "#3a2c28", 0)
    return out


def burst_frame(i, colour, dark, cx=32, cy=32, size=1.0):
    """A star-shaped burst with flying chips: grows, then breaks up."""
    t = i / 7.0
    out = ""
    r = (8 + 20 * ease(t * 1.6)) * size
    if i < 6:
        pts = []
        for k in range(16):
            rr = r if k % 2 == 0 else r * 0.5
            a = math.radians(k * 22.5 + i * 5)
            pts.append("%s,%s" % (f(cx + math.cos(a) * rr), f(cy + math.sin(a) * rr)))
        out += '<polygon points="%s" fill="%s" fill-opacity="%s" stroke="%s" stroke-width="1.5"/>' % (
            " ".join(pts), colour, f(1 - t * 0.6), dark)
    for k in range(8):
        a = math.radians(k * 45 + 20)
        d = (6 + 21 * t) * size
        out += circle(cx + math.cos(a) * d, cy + math.sin(a) * d, (4 - 3 * t) * size, colour, 1, dark)
    return out


def effects():
    out = {}
    out["bombs"] = svg(512, 256, "The bombs: 8 x 4 cells of 64 x 64; row = look (0 round bomb, 1 dynamite, 2 spiked "
                       "mine), columns the burning fuse; row 3 unused.",
                       sheet(8, 3, 64, lambda r, c: bomb_cell(r, c), foot=32))
    out["gas_loop"] = svg(512, 128, "The poison cloud: a 16-frame loop, frames 0-7 in row 0 and 8-15 in row 1, "
                          "cells of 64 x 64.",
                          "\n".join('  <g transform="translate(%d %d)">%s</g>' % ((k % 8) * 64, (k // 8) * 64,
                                                                                  gas_frame(k)) for k in range(16)))
    out["effect_genericexplosion"] = svg(1024, 128, "An explosion: 8 frames of 128 x 128, nothing left by the last.",
                                         strip(8, 128, 128, explosion_frame))
    out["snapPop"] = svg(64, 64, "The high-five pop: a white star burst, drawn at growing sizes and faded.",
                         '  <polygon points="%s" fill="#ffffff" stroke="#ffe27a" stroke-width="2"/>\n  %s' % (
                             " ".join("%s,%s" % (f(32 + math.cos(math.radians(k * 22.5)) * (30 if k % 2 == 0 else 14)),
                                                 f(32 + math.sin(math.radians(k * 22.5)) * (30 if k % 2 == 0 else 14)))
                                      for k in range(16)), circle(32, 32, 9, "#fff6c0", 0)))
    out["snapRing"] = svg(64, 64, "The high-five ring, drawn at growing sizes and faded.",
                          '  %s\n  %s' % (circle(32, 32, 28, "none", 4, "#ffffff"), circle(32, 32, 24, "none", 1.5,
                                                                                            "#ffe27a")))
    strips = "".join('<path d="M32 32 Q%s %s %s %s" fill="none" stroke="%s" stroke-width="6" stroke-linecap="round"/>'
                     '<path d="M32 32 Q%s %s %s %s" fill="none" stroke="#e6d7a8" stroke-width="3" '
                     'stroke-linecap="round"/>' % (
                         f(32 + math.cos(a) * 14 + 6), f(32 + math.sin(a) * 14 - 6), f(32 + math.cos(a) * 28),
                         f(32 + math.sin(a) * 28), OUTLINE, f(32 + math.cos(a) * 14 + 6), f(32 + math.sin(a) * 14 - 6),
                         f(32 + math.cos(a) * 28), f(32 + math.sin(a) * 28))
                     for a in (math.radians(k * 51) for k in range(7)))
    out["effect_bandageexplosion"] = svg(64, 64, "A splat of torn bandages.", "  " + strips)

    def capture(i):
        ph = i / 8.0 * 2 * math.pi
        arcs = ""
        for k in range(3):
            a0 = ph + k * 2.1
            a1 = a0 + 1.2
            arcs += ('<path d="M%s A26 26 0 0 1 %s" fill="none" stroke="#8ff0ff" stroke-width="3" '
                     'stroke-linecap="round"/>' % (pt((32 + math.cos(a0) * 26, 32 + math.sin(a0) * 26)),
                                                   pt((32 + math.cos(a1) * 26, 32 + math.sin(a1) * 26))))
        zig = " ".join(pt((32 + math.cos(ph * 2 + k * 0.9) * (18 + 5 * (k % 2)),
                           32 + math.sin(ph * 2 + k * 0.9) * (18 + 5 * (k % 2)))) for k in range(8))
        return (circle(32, 32, 28, "#3ad0ff", 0, extra=' fill-opacity="0.18"') + arcs +
                '<polyline points="%s" fill="none" stroke="#ffffff" stroke-width="1.4"/>' % zig)
    out["effect_beam_capture"] = svg(512, 64, "The beam's capture overlay: 8 frames of 64 x 64, a crackling ring.",
                                     strip(8, 64, 64, capture))

    def popup(i):
        t = i / 7.0
        o = ""
        for k in range(7):
            a = math.radians(-90 + (k - 3) * 24)
            d = 6 + 18 * ease(t * 1.3)
            y = 50 + math.sin(a) * d + 40 * t * t
            o += circle(32 + math.cos(a) * d, min(56.0, y), 4.5 - 2.5 * t, "#6b4a2e", 1.3)
        o += ellipse(32, 56, 14 + 8 * t, 5 - 2 * t, "#8a6a48", 1.5, extra=' fill-opacity="%s"' % f(1 - t * 0.7))
        for k in range(3):
            o += circle(22 + k * 10, 48 - 10 * t, 6 + 6 * t, "#c8b89a", 0,
                        extra=' fill-opacity="%s"' % f(max(0.0, 0.6 - t * 0.6)))
        return o
    out["effect_zombiepopup"] = svg(512, 64, "Earth bursting up as a zombie rises: 8 frames of 64 x 64.",
                                    strip(8, 64, 64, popup))
    out["effect_demonsurprise"] = svg(512, 64, "The burst a demon (and a Gloopling, tinted) leaps out of: 8 frames "
                                      "of 64 x 64, light so that a tint colours it.",
                                      strip(8, 64, 64, lambda i: burst_frame(i, "#fff4e0", "#7a5a4a")))
    out["effect_Werewolfsurprise"] = svg(512, 64, "The burst a werewolf claws out of: 8 frames of 64 x 64.",
                                         strip(8, 64, 64, lambda i: burst_frame(i, "#e8d0a8", "#52391f")))

    def puff(colour, dark):
        return "".join(circle(16 + math.cos(k * 2.1) * 6, 16 + math.sin(k * 2.1) * 5, 8 + (k % 2) * 2, colour, 0,
                              extra=' fill-opacity="0.85"') for k in range(5)) + circle(14, 14, 5, dark, 0,
                                                                                        extra=' fill-opacity="0.5"')
    out["effect_demondust"] = svg(32, 32, "One puff of the demon's death smoke (a particle).",
                                  "  " + puff("#8a6a8a", "#c8b0c8"))
    out["effect_Werewolfdust"] = svg(32, 32, "One puff of the werewolf's dust (a particle).",
                                     "  " + puff("#a08a6a", "#d8c8a8"))

    def bat(i):
        flap = [1.0, 0.6, 0.1, -0.5, -0.1, 0.6, 1.0, 0.6][i]
        wing = ("M16 16 Q%s %s %s %s L%s %s L%s %s Z" % (
            f(10), f(16 - 10 * flap), f(3), f(16 - 8 * flap), f(6), f(17 - 2 * flap), f(10), f(18)))
        right = ("M16 16 Q%s %s %s %s L%s %s L%s %s Z" % (
            f(22), f(16 - 10 * flap), f(29), f(16 - 8 * flap), f(26), f(17 - 2 * flap), f(22), f(18)))
        return (shape(wing, "#3a2d56", 1.3) + shape(right, "#3a2d56", 1.3) + ellipse(16, 17, 3.5, 4.5, "#2a2040", 1.3) +
                shape("M13.5 13.5 L14 10.5 L15.5 13 M18.5 13.5 L18 10.5 L16.5 13", "#2a2040", 1) +
                circle(14.8, 16, 0.8, "#ff4040", 0) + circle(17.2, 16, 0.8, "#ff4040", 0))
    out["effect_vampbat"] = svg(256, 32, "Bats: 8 frames of 32 x 32, the first six one flap (a particle's frames).",
                                strip(8, 32, 32, bat))

    def flame(i, dying):
        ph = 2 * math.pi * i / 8
        if dying:
            k = [1.0, 0.6, 0.3, 0.12, 0.0, 0.0, 0.0, 0.0][i]
            if k == 0:
                return circle(32, 58, 2, "#e0501a", 0, extra=' fill-opacity="%s"' % f(max(0.0, 0.6 - i * 0.08)))
        else:
            k = 1.0
        o = ""
        for layer, (colour, w, h) in enumerate((("#d8321a", 26, 56), ("#ff8a1a", 18, 42), ("#ffe27a", 10, 26))):
            sway = math.sin(ph + layer) * 4 * k
            hh = h * k * (0.9 + 0.1 * math.sin(ph * 2 + layer))
            ww = w * (0.6 + 0.4 * k)
            d = "M%s 62 Q%s %s %s %s Q%s %s %s 62 Z" % (f(32 - ww / 2), f(32 - ww / 2 - 2), f(62 - hh * 0.6),
                                                       f(32 + sway), f(62 - hh), f(32 + ww / 2 + 2), f(62 - hh * 0.6),
                                                       f(32 + ww / 2))
            o += '<path d="%s" fill="%s"/>' % (d, colour)
        for j in range(3):
            a = ph + j * 2.1
            o += circle(32 + math.sin(a) * 12 * k, 62 - (20 + j * 12 + 8 * math.sin(ph + j)) * k, 2.2 * k, "#ffb04a", 0)
        return o
    out["demon_fire"] = svg(512, 128, "Flames: 8 x 2 cells of 64 x 64; row 0 a burning loop, row 1 the flames dying "
                            "out (frames 0-2), then embers.",
                            strip(8, 64, 64, lambda i: flame(i, False)) + "\n" +
                            '  <g transform="translate(0 64)">%s</g>' % strip(8, 64, 64, lambda i: flame(i, True)))
    out["effect_yetijump"] = svg(512, 64, "Snow bursting from a pit as a yeti leaps: 8 frames of 64 x 64.",
                                 strip(8, 64, 64, lambda i: burst_frame(i, "#f4f8ff", "#7a9ac8", 32, 34, 0.95)))

    def scrap(i):
        a = [0, 40, 90, 140][i]
        w = [12, 8, 3, 8][i]
        return at((16, 16), a, '<rect x="%s" y="-4" width="%s" height="8" rx="1.5" fill="#e6d7a8" stroke="%s" '
                  'stroke-width="1.5"/><path d="M%s -1 L%s 1" stroke="#b8a77a" stroke-width="1"/>'
                  % (f(-w), f(2 * w), OUTLINE, f(-w + 2), f(w - 2)))
    out["effect_clothgib"] = svg(128, 32, "A mummy's cloth scrap: 4 flutter frames of 32 x 32.", strip(4, 32, 32, scrap))
    out["effect_slimetrail"] = svg(
        64, 32, "The Gloopling's slime trail: u along the trail, v across; light, so that the tint colours it.",
        '  <rect x="0" y="0" width="64" height="32" fill="url(#slime)"/>\n' +
        "".join('  %s\n' % circle(6 + k * 11, 16 + ((k * 7) % 5 - 2) * 2, 3 + (k % 3), "#ffffff", 0,
                                  extra=' fill-opacity="0.55"') for k in range(6)),
        '<linearGradient id="slime" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#ffffff" '
        'stop-opacity="0"/><stop offset="0.25" stop-color="#e8ffe0" stop-opacity="0.85"/><stop offset="0.5" '
        'stop-color="#ffffff" stop-opacity="1"/><stop offset="0.75" stop-color="#e8ffe0" stop-opacity="0.85"/>'
        '<stop offset="1" stop-color="#ffffff" stop-opacity="0"/></linearGradient>')
    return out


def main():
    content = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "content")
    textures = os.path.join(content, "art", "textures")
    written = {}
    for name, text in list(monster_sheets().items()) + list(effects().items()):
        written[os.path.join(textures, name + ".svg")] = text
    for path, text in sorted(written.items()):
        with open(path, "w") as out:
            out.write(text)
    print("%d drawings written" % len(written))


if __name__ == "__main__":
    main()
