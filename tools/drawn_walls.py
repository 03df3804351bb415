#!/usr/bin/env python3
"""Writes scenes/Level1d/drawn-walls.json: walls and ceilings drawn round the floors of "Level1d"
that have none of their own (the cellar and the passages), where their edges stop the player.

    python3 tools/drawn_walls.py            (writes the file)
    python3 tools/drawn_walls.py --check    (exit 1 when the file differs from what this writes)

The open floors' edges already stop the player and keep the creatures in (docs/level.md); these
walls only show where. They are drawn only (a Renderer, no Collider): nothing meets them, so no
walk, ray, sense or path changes. Run it again after moving a passage or the cellar.

How: the walkable floors of the level's files are laid on a 0.5 m grid. Every edge of an open
floor's cell that borders no floor at all gets a wall (3.1 m high, 0.2 m thick, outside the
edge), merged into straight runs; edges of the walled rooms are left to their own walls. The open
cells that lie outside every walled room get ceilings, merged into rectangles that do not overlap,
5 cm above the rooms' own (scenes/Level1d/ceilings.json) so that where the two meet in a doorway
the room's hides the other's edge.
"""

import json
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SCENES = ROOT / "scenes"
OUT = SCENES / "Level1d" / "drawn-walls.json"
CELL = 0.5
OPEN_ROOMS = {"CellarFloor"}      # rooms without walls; everything under "Passages" is open too
WALL_HEIGHT, WALL_THICK, CEILING_Y = 3.1, 0.2, 3.15


def floors():
    """(name, open, x0, z0, x1, z1) of every walkable box floor of the level."""
    files = [SCENES / "Level1d.json"]
    level = json.loads(files[0].read_text())
    for inc in level.get("include", []):
        name = inc["file"] if isinstance(inc, dict) else inc
        if name.startswith("Level1d/"):
            files.append(SCENES / name)
    out = []

    def walk(objects, origin, under_passages):
        for o in objects:
            p = o.get("position", [0, 0, 0])
            at = [origin[i] + p[i] for i in range(3)]
            comps = o.get("components", [])
            src = [c for c in comps if c["type"] == "NavMeshSource"]
            box = [c for c in comps if c["type"] == "Collider" and c.get("shape", "box") == "box" and not c.get("isTrigger")]
            if src and src[0].get("surface", "walkable") == "walkable" and box and not o.get("rotation"):
                sx, _, sz = box[0].get("size", [1, 1, 1])
                cx, cz = at[0] + box[0].get("center", [0, 0, 0])[0], at[2] + box[0].get("center", [0, 0, 0])[2]
                out.append((o["name"], under_passages or o["name"] in OPEN_ROOMS,
                            cx - sx / 2, cz - sz / 2, cx + sx / 2, cz + sz / 2))
            walk(o.get("children", []), at, under_passages or o["name"] == "Passages")

    for f in files:
        walk(json.loads(f.read_text()).get("objects", []), [0, 0, 0], False)
    return out


def cells(x0, z0, x1, z1):
    return {(i, k) for i in range(round(x0 / CELL), round(x1 / CELL)) for k in range(round(z0 / CELL), round(z1 / CELL))}


def r(v):
    return round(v, 3)


def build():
    fl = floors()
    any_floor, open_cells, walled = set(), set(), set()
    for name, is_open, *rect in fl:
        c = cells(*rect)
        any_floor |= c
        (open_cells if is_open else walled).update(c)
    # Wall edges: (axis, line, side) -> cell indices along the line.
    runs = {}
    for (i, k) in open_cells - walled:
        for di, dk in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            if (i + di, k + dk) in any_floor:
                continue
            if di:
                runs.setdefault(("x", i + (di > 0), di), []).append(k)  # a wall along z at x line
            else:
                runs.setdefault(("z", k + (dk > 0), dk), []).append(i)  # a wall along x at z line
    walls = []
    for (axis, line, side), idx in sorted(runs.items()):
        idx.sort()
        start = prev = idx[0]
        for v in idx[1:] + [None]:
            if v is not None and v == prev + 1:
                prev = v
                continue
            a, b = start * CELL - WALL_THICK, (prev + 1) * CELL + WALL_THICK  # closes the corners
            edge = line * CELL + side * WALL_THICK / 2
            if axis == "x":
                walls.append(([r(edge), WALL_HEIGHT / 2, r((a + b) / 2)], [WALL_THICK, WALL_HEIGHT, r(b - a)]))
            else:
                walls.append(([r((a + b) / 2), WALL_HEIGHT / 2, r(edge)], [r(b - a), WALL_HEIGHT, WALL_THICK]))
            if v is not None:
                start = prev = v
    # Ceilings: rows of open cells outside the walled rooms, runs merged down the rows.
    roof = open_cells - walled
    rects, active = [], {}
    for k in sorted({k for _, k in roof}) + [None]:
        row_runs = []
        if k is not None:
            xs = sorted(i for i, kk in roof if kk == k)
            s = p = xs[0]
            for v in xs[1:] + [None]:
                if v is not None and v == p + 1:
                    p = v
                    continue
                row_runs.append((s, p + 1))
                if v is not None:
                    s = p = v
        nxt = {}
        for run in row_runs:
            if run in active and active[run][1] == k:
                nxt[run] = (active[run][0], k + 1)
            else:
                nxt[run] = (k, k + 1)
        for run, (k0, k1) in active.items():
            if nxt.get(run, (None,))[0] != k0:
                rects.append((run[0], k0, run[1], k1))
        active = nxt
    ceilings = []
    for i0, k0, i1, k1 in sorted(rects):
        x0, z0, x1, z1 = i0 * CELL, k0 * CELL, i1 * CELL, k1 * CELL
        ceilings.append(([r((x0 + x1) / 2), CEILING_Y, r((z0 + z1) / 2)], [r(x1 - x0), 0.2, r(z1 - z0)]))

    def drawn(prefix, items):
        return [{"name": f"{prefix}{n}", "position": pos,
                 "components": [{"type": "Renderer", "shape": "box", "size": size}]} for n, (pos, size) in enumerate(items, 1)]

    return {
        "comment": "Written by tools/drawn_walls.py (do not edit by hand; run it again after moving a passage or the cellar): walls drawn where the open floors' edges stop the player (the cellar and the passages have no walls of their own) and ceilings over them. Drawn only, a Renderer without a Collider: nothing meets them and the game plays as it did without them.",
        "objects": [{"name": "DrawnWalls", "children": drawn("DrawnWall", walls) + drawn("DrawnCeiling", ceilings)}],
    }


def main():
    text = json.dumps(build(), ensure_ascii=False, indent=1) + "\n"
    if "--check" in sys.argv:
        same = OUT.exists() and OUT.read_text() == text
        print("drawn-walls.json is up to date" if same else "drawn-walls.json differs: run tools/drawn_walls.py")
        return 0 if same else 1
    OUT.write_text(text)
    print(f"wrote {OUT.relative_to(ROOT)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
