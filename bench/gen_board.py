#!/usr/bin/env python3
"""Writes a synthetic IDF 3.0 board (.emn) and its library (.emp).

The board is a rounded rectangle with a rectangular and a round cut-out, holes (1 mm) and
vias (0.3 mm) on a grid clear of the cut-outs, placements of a few library outlines on both
sides at several rotations, and a few other outlines.

  gen_board.py OUT_BASE --holes N --comps C [--outlines K] [--others O] [--width W --height H]
                [--defect NAME]
  gen_board.py OUT_BASE --trigger NAME [--apart]
  gen_board.py OUT_BASE --preset demo

--defect adds one realistic fault of real exports to the board (see DEFECTS).
--trigger writes a board whose holes touch in the ways that once sent a layer to the
three full passes or to a slow repair (see TRIGGERS); with --apart the same holes, as
many and of as many sides, are moved so that none touches: its comparison board.
"""
import argparse
import math
import sys

HEADER_DATE = "2026/12/20.00:00:00"


def loop_records(index, points):
    """points: list of (x, y, angle); the first angle is 0."""
    return ["%d %.5f %.5f %.3f" % (index, x, y, a) for (x, y, a) in points]


def rounded_rect(x0, y0, w, h, r):
    # Counter-clockwise, starting after the lower-left corner's arc.
    pts = [(x0 + r, y0, 0.0), (x0 + w - r, y0, 0.0), (x0 + w, y0 + r, 90.0),
           (x0 + w, y0 + h - r, 0.0), (x0 + w - r, y0 + h, 90.0), (x0 + r, y0 + h, 0.0),
           (x0, y0 + h - r, 90.0), (x0, y0 + r, 0.0), (x0 + r, y0, 90.0)]
    return pts


def rect_cw(x0, y0, x1, y1):
    return [(x0, y0, 0.0), (x0, y1, 0.0), (x1, y1, 0.0), (x1, y0, 0.0), (x0, y0, 0.0)]


def rect_ccw(x0, y0, x1, y1):
    return [(x0, y0, 0.0), (x1, y0, 0.0), (x1, y1, 0.0), (x0, y1, 0.0), (x0, y0, 0.0)]


class Board:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.corner = min(width, height) * 0.05
        # Cut-outs: one rectangle, one circle, near the right edge.
        self.cut_rect = (width * 0.80, height * 0.15, width * 0.90, height * 0.35)
        self.cut_circle = (width * 0.85, height * 0.75, min(width, height) * 0.06)
        self.holes = []        # (diameter, x, y, plating, ref, kind)
        self.placements = []   # (geom, part, ref, x, y, z, rot, side)
        self.others = []       # (ident, thickness, side, points)
        self.reserved = []     # (x0, y0, x1, y1): kept clear of the hole grid

    def blocked(self, x, y, clearance):
        x0, y0, x1, y1 = self.cut_rect
        if x0 - clearance <= x <= x1 + clearance and y0 - clearance <= y <= y1 + clearance:
            return True
        cx, cy, r = self.cut_circle
        if math.hypot(x - cx, y - cy) <= r + clearance:
            return True
        for rx0, ry0, rx1, ry1 in self.reserved:
            if rx0 - clearance <= x <= rx1 + clearance and ry0 - clearance <= y <= ry1 + clearance:
                return True
        return False

    def add_hole_grid(self, count):
        """Grid of holes and vias: one 1 mm hole per 2 x 2 cell block, vias elsewhere."""
        if count <= 0:
            return
        margin = self.corner + 1.0
        area = (self.width - 2 * margin) * (self.height - 2 * margin) * 0.92
        pitch = max(0.75, math.sqrt(area / count))
        nx = int((self.width - 2 * margin) / pitch)
        ny = int((self.height - 2 * margin) / pitch)
        made = 0
        for j in range(ny + 1):
            for i in range(nx + 1):
                if made >= count:
                    return
                x = margin + i * pitch
                y = margin + j * pitch
                big = (i % 2 == 0 and j % 2 == 0)
                d = 1.0 if big else 0.3
                if self.blocked(x, y, d):
                    continue
                if big:
                    self.holes.append((d, x, y, "PTH", "BOARD", "PIN"))
                else:
                    self.holes.append((d, x, y, "PTH", "BOARD", "VIA"))
                made += 1
        if made < count:
            sys.exit("board too small for %d holes (placed %d)" % (count, made))

    def write_emn(self, path, name):
        out = []
        out.append(".HEADER")
        out.append('BOARD_FILE 3.0 "bench generator" %s 1' % HEADER_DATE)
        out.append('"%s" MM' % name)
        out.append(".END_HEADER")
        out.append(".BOARD_OUTLINE ECAD")
        out.append("1.60000")
        out += loop_records(0, rounded_rect(0.0, 0.0, self.width, self.height, self.corner))
        out += loop_records(1, rect_cw(*self.cut_rect))
        cx, cy, r = self.cut_circle
        out += loop_records(2, [(cx, cy, 0.0), (cx + r, cy, 360.0)])
        out.append(".END_BOARD_OUTLINE")
        for ident, thick, side, pts in self.others:
            out.append(".OTHER_OUTLINE ECAD")
            out.append('"%s" %.5f %s' % (ident, thick, side))
            out += loop_records(0, pts)
            out.append(".END_OTHER_OUTLINE")
        if self.holes:
            out.append(".DRILLED_HOLES")
            for d, x, y, plating, ref, kind in self.holes:
                out.append("%.3f %.5f %.5f %s %s %s ECAD" % (d, x, y, plating, ref, kind))
            out.append(".END_DRILLED_HOLES")
        out.append(".PLACEMENT")
        for geom, part, ref, x, y, z, rot, side in self.placements:
            out.append('"%s" "%s" %s' % (geom, part, ref))
            out.append("%.5f %.5f %.5f %.3f %s PLACED" % (x, y, z, rot, side))
        out.append(".END_PLACEMENT")
        with open(path, "w") as f:
            f.write("\n".join(out) + "\n")


# One fault each, as real exports have them; all lie clear of the hole grid (in the margin
# along the left edge, on the bottom edge, or in the rectangular cut-out).
DEFECTS = {
    "repeated-drill": "a drill repeated at the same place",
    "slot": "a slot drawn as two 1 mm holes 0.6 mm apart",
    "hole-across-edge": "a hole crossing the board edge",
    "hole-tangent-edge": "a hole tangent to the board edge",
    "hole-in-cutout": "a hole inside a cut-out",
    "via-tangent-mtg": "a via tangent to a 3.2 mm mounting hole",
    "via-overlap-mtg": "a via overlapping a 3.2 mm mounting hole by 0.05 mm",
}


def add_defect(board, name):
    mid_y = board.height * 0.5
    if name == "repeated-drill":
        board.holes.append(board.holes[len(board.holes) // 2])
    elif name == "slot":
        board.holes.append((1.0, 5.0, mid_y, "NPTH", "BOARD", "OTHER"))
        board.holes.append((1.0, 5.6, mid_y, "NPTH", "BOARD", "OTHER"))
    elif name == "hole-across-edge":
        board.holes.append((1.0, board.width * 0.5, 0.0, "NPTH", "BOARD", "OTHER"))
    elif name == "hole-tangent-edge":
        # A 1 mm drill is a polygon of 32 sides: one corner lies on the edge.
        board.holes.append((1.0, board.width * 0.5, 0.5, "NPTH", "BOARD", "OTHER"))
    elif name == "hole-in-cutout":
        x0, y0, x1, y1 = board.cut_rect
        board.holes.append((1.0, (x0 + x1) * 0.5, (y0 + y1) * 0.5, "NPTH", "BOARD", "OTHER"))
    elif name in ("via-tangent-mtg", "via-overlap-mtg"):
        # Polygons of 20 and 10 sides: tangent, the via's corner meets the hole's.
        board.holes.append((3.2, 5.0, mid_y, "NPTH", "BOARD", "MTG"))
        d = 1.75 if name == "via-tangent-mtg" else 1.70
        board.holes.append((0.3, 5.0 + d, mid_y, "PTH", "BOARD", "VIA"))
    else:
        sys.exit("unknown defect %s (one of %s)" % (name, ", ".join(sorted(DEFECTS))))


# Boards whose holes touch in larger groups, each beside a comparison board (--apart) of the
# same size with the same holes, none touching. (name: (what it shows, the base board's holes
# and components, the board's width and height))
TRIGGERS = {
    "via-ring": ("a ring of 40 overlapping 0.3 mm vias round a 1 mm pad hole: they enclose an "
                 "island", 64000, 10000, 300.0, 200.0),
    "hole-grid": ("64k 1 mm holes at 0.88 mm pitch: every hole overlaps its four neighbours "
                  "and each cell between them is an island", 0, 1000, 300.0, 200.0),
    "comb-20": ("a comb of overlapping vias holding a fifth of the slab's vertices", 12000, 2000,
                300.0, 200.0),
    "comb-35": ("the same comb holding over a third of the slab's vertices", 10000, 2000, 300.0,
                200.0),
    "tiny-holes": ("64k holes of 0.04 mm at 0.1 mm pitch in a 25 mm square", 0, 1000, 300.0, 200.0),
    "dense-patch": ("16k holes at 0.5 mm pitch in a 64 mm patch of a 990 x 660 mm board", 0, 1000,
                    990.0, 660.0),
    "tangent-point": ("the L board with one hole tangent to the edge", 64000, 10000, 300.0, 200.0),
}


def add_comb(board, vias, apart):
    """A comb of 0.3 mm vias at 0.25 mm pitch in the lower left of the board: a spine along
    x and teeth every 1.2 mm up to 60 mm long. Apart: the same vias at 0.45 mm pitch over a
    rectangle of the same teeth count."""
    pitch = 0.45 if apart else 0.25
    x0, y0 = 15.0, 15.0
    tooth_len = 240          # vias in a tooth
    step = 1.2 if not apart else 0.45
    teeth = max(1, (vias + tooth_len - 1) // tooth_len)
    made = 0
    placed = []
    if not apart:
        spine = int(teeth * step / pitch) + 1
        for i in range(spine):
            placed.append((x0 + i * pitch, y0))
    for t in range(teeth):
        for j in range(1, tooth_len + 1):
            placed.append((x0 + t * step, y0 + j * pitch))
    for x, y in placed[:vias]:
        board.holes.append((0.3, x, y, "PTH", "BOARD", "VIA"))
        made += 1
    xs = [p[0] for p in placed]
    ys = [p[1] for p in placed]
    board.reserved.append((min(xs) - 1.0, min(ys) - 1.0, max(xs) + 1.0, max(ys) + 1.0))
    return made


def add_trigger(board, name, apart):
    """Holes that touch (or, apart, the same holes clear of each other), before the grid."""
    mid_y = board.height * 0.5
    if name == "via-ring":
        # The pad hole in the middle of the island; the vias 0.25 mm apart, or 0.35 apart.
        r = (1.6 if not apart else 2.25)
        board.holes.append((1.0, 5.5, mid_y, "PTH", "BOARD", "PIN"))
        for k in range(40):
            a = 2.0 * math.pi * k / 40
            board.holes.append((0.3, 5.5 + r * math.cos(a), mid_y + r * math.sin(a), "PTH",
                                "BOARD", "VIA"))
    elif name == "hole-grid":
        # Apart: 0.86 mm holes at the same places (28 sides each against 32).
        d = 0.86 if apart else 1.0
        pitch = 0.88
        margin = board.corner + 1.0
        nx = int((board.width - 2 * margin) / pitch)
        ny = int((board.height - 2 * margin) / pitch)
        for j in range(ny + 1):
            for i in range(nx + 1):
                x = margin + i * pitch
                y = margin + j * pitch
                if not board.blocked(x, y, 1.0):
                    board.holes.append((d, x, y, "NPTH", "BOARD", "OTHER"))
    elif name in ("comb-20", "comb-35"):
        # Vias of 10 sides against the grid's mix: the share of the slab's vertices is
        # about vias * 10 / (vias * 10 + the grid's vertices).
        add_comb(board, 5000 if name == "comb-20" else 8000, apart)
    elif name == "tiny-holes":
        pitch = 0.1 if not apart else 0.6
        n = 253
        x0 = 20.0
        y0 = 20.0
        for j in range(n):
            for i in range(n):
                board.holes.append((0.04, x0 + i * pitch, y0 + j * pitch, "PTH", "BOARD", "VIA"))
    elif name == "dense-patch":
        n = 128
        if apart:
            px = (board.width - 80.0) / n
            py = (board.height - 80.0) / n
            x0, y0 = 40.0, 40.0
        else:
            px = py = 0.5
            x0, y0 = 200.0, 200.0
        for j in range(n):
            for i in range(n):
                board.holes.append((0.3, x0 + i * px, y0 + j * py, "PTH", "BOARD", "VIA"))
    elif name == "tangent-point":
        if not apart:
            # A 1 mm drill is a polygon of 32 sides: one corner lies on the edge.
            board.holes.append((1.0, board.width * 0.5, 0.5, "NPTH", "BOARD", "OTHER"))
        else:
            board.holes.append((1.0, board.width * 0.5, 0.6, "NPTH", "BOARD", "OTHER"))
    else:
        sys.exit("unknown trigger %s (one of %s)" % (name, ", ".join(sorted(TRIGGERS))))


def library_outlines(count, size=1.0):
    """(geometry, part, height, loop points) in millimetres, centred on the origin."""
    shapes = []
    for k in range(count):
        kind = k % 4
        w = (2.0 + (k % 5) * 1.5) * size
        h = (1.2 + (k % 3) * 1.0) * size
        height = (0.8 + (k % 6) * 0.7) * min(size, 2.0)
        geom = "GEOM_%d" % k
        part = "PN-%d" % k
        if kind == 0:
            pts = rect_ccw(-w / 2, -h / 2, w / 2, h / 2)
        elif kind == 1:
            r = w / 2
            pts = [(0.0, 0.0, 0.0), (r, 0.0, 360.0)]
        elif kind == 2:
            r = h / 2
            pts = [(-w / 2 + r, -h / 2, 0.0), (w / 2 - r, -h / 2, 0.0), (w / 2 - r, h / 2, 180.0),
                   (-w / 2 + r, h / 2, 0.0), (-w / 2 + r, -h / 2, 180.0)]
        else:
            # An L-shaped body.
            pts = [(-w / 2, -h / 2, 0.0), (w / 2, -h / 2, 0.0), (w / 2, 0.0, 0.0),
                   (0.0, 0.0, 0.0), (0.0, h / 2, 0.0), (-w / 2, h / 2, 0.0),
                   (-w / 2, -h / 2, 0.0)]
        shapes.append((geom, part, height, pts))
    return shapes


def write_emp(path, shapes):
    out = [".HEADER", 'LIBRARY_FILE 3.0 "bench generator" %s 1' % HEADER_DATE, ".END_HEADER"]
    for geom, part, height, pts in shapes:
        out.append(".ELECTRICAL")
        out.append('"%s" "%s" MM %.5f' % (geom, part, height))
        out += loop_records(0, pts)
        out.append(".END_ELECTRICAL")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def place_components(board, shapes, count, names=None):
    if count <= 0:
        return
    rotations = [0.0, 90.0, 180.0, 270.0, 45.0, 30.0]
    cols = max(1, int(math.sqrt(count * board.width / board.height)))
    rows = (count + cols - 1) // cols
    dx = (board.width * 0.7) / cols
    dy = (board.height * 0.8) / max(1, rows)
    for n in range(count):
        geom, part = names[n % len(names)] if names else shapes[n % len(shapes)][:2]
        x = board.width * 0.05 + (n % cols + 0.5) * dx
        y = board.height * 0.1 + (n // cols + 0.5) * dy
        side = "BOTTOM" if n % 4 == 3 else "TOP"
        z = 0.0 if n % 7 else 0.5
        board.placements.append((geom, part, "U%d" % (n + 1), x, y, z,
                                 rotations[n % len(rotations)], side))


def add_others(board, count):
    for n in range(count):
        x0 = board.width * (0.1 + 0.15 * n)
        y0 = board.height * 0.9 - 6.0
        side = "TOP" if n % 2 == 0 else "BOTTOM"
        board.others.append(("OTHER_%d" % n, 0.2 + 0.1 * n, side,
                             rect_ccw(x0, y0, x0 + 10.0, y0 + 4.0)))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("out_base")
    ap.add_argument("--preset", choices=["demo"])
    ap.add_argument("--holes", type=int, default=1000)
    ap.add_argument("--comps", type=int, default=100)
    ap.add_argument("--outlines", type=int, default=8)
    ap.add_argument("--others", type=int, default=3)
    ap.add_argument("--width", type=float, default=300.0)
    ap.add_argument("--height", type=float, default=200.0)
    ap.add_argument("--defect", choices=sorted(DEFECTS))
    ap.add_argument("--trigger", choices=sorted(TRIGGERS))
    ap.add_argument("--apart", action="store_true")
    a = ap.parse_args()

    if a.trigger:
        _, holes, comps, width, height = TRIGGERS[a.trigger]
        board = Board(width, height)
        shapes = library_outlines(a.outlines)
        add_trigger(board, a.trigger, a.apart)
        if holes:
            # The grid keeps clear of the margin where via-ring and tangent-point put theirs.
            board.add_hole_grid(holes)
        place_components(board, shapes, comps)
        add_others(board, a.others)
        board.write_emn(a.out_base + ".emn", "bench %s%s" % (a.trigger, " apart" if a.apart else ""))
        write_emp(a.out_base + ".emp", shapes)
        return

    if a.preset == "demo":
        board = Board(100.0, 80.0)
        shapes = library_outlines(4, 3.0)
        names = [s[:2] for s in shapes] + [("MISSING_GEOM", "NOT-IN-LIBRARY")]
        board.add_hole_grid(0)
        for k in range(6):
            board.holes.append((3.2 if k < 4 else 1.0, 6.0 + k * 17.0 if k < 4 else 50.0 + (k - 4) * 2.54,
                                6.0 if k < 4 else 74.0, "NPTH" if k < 4 else "PTH", "BOARD",
                                "MTG" if k < 4 else "PIN"))
        for k in range(24):
            board.holes.append((0.4, 12.0 + 3.0 * k, 68.0, "PTH", "BOARD", "VIA"))
        place_components(board, shapes, 12, names)
        add_others(board, 1)
        board.write_emn(a.out_base + ".emn", "demo board")
        write_emp(a.out_base + ".emp", shapes)
        return

    board = Board(a.width, a.height)
    shapes = library_outlines(a.outlines)
    board.add_hole_grid(a.holes)
    if a.defect:
        add_defect(board, a.defect)
    place_components(board, shapes, a.comps)
    add_others(board, a.others)
    board.write_emn(a.out_base + ".emn", "bench %d holes" % a.holes)
    write_emp(a.out_base + ".emp", shapes)


if __name__ == "__main__":
    main()
