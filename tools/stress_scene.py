#!/usr/bin/env python3
"""Writes the stress level, bench/stress: 20 monsters, 200 spiders, 100 gaze items, 50 lamps.

    python3 tools/stress_scene.py [FOLDER]      (default bench/stress)
    python3 tools/stress_scene.py --check       (exit 1 when bench/stress differs from what this writes)

The output is the same on every run (a fixed seed, rounded numbers): the level is checked in and
this is how it was made. Layout: a 60 m x 60 m square of nine 20 m rooms. The player stands in the
middle room, shut in (its walls on the "Walls" layer block the monsters' sight), with the 200 spiders
crawling over its floor, walls, crates and ceiling and 100 relics on its shelves (gaze items, out of
the player's reach so looking at them changes nothing). The 20 monsters patrol the eight rooms
around it through their doorways; 50 flickering lamps hang in all nine rooms.
"""

import json
import random
import sys
from pathlib import Path

ROOM = 20.0        # m, a room's side
HEIGHT = 3.0       # m, walls and the middle room's ceiling
DOOR = 3.0         # m, a doorway between two ring rooms
MONSTERS, SPIDERS, RELICS, LAMPS = 20, 200, 100, 50


def r2(v):
    return round(v, 2)


def box(name, pos, size, layer=None, nav=None, extra=None):
    o = {"name": name, "position": [r2(p) for p in pos],
         "components": [{"type": "Collider", "size": [r2(s) for s in size]}]}
    if layer:
        o["layer"] = layer
    if nav:
        o["components"].append({"type": "NavMeshSource", "surface": nav} if nav != "walkable" else {"type": "NavMeshSource"})
    if extra:
        o["components"] += extra
    return o


def wall_x(name, x0, x1, z, doors=()):
    """Pieces of a wall along x at z from x0 to x1, leaving each doorway (its centre x) open."""
    out, lo, k = [], x0, 0
    for d in sorted(doors) + [None]:
        hi = x1 if d is None else d - DOOR / 2
        if hi - lo > 0.01:
            out.append(box(f"{name}{k}", ((lo + hi) / 2, HEIGHT / 2, z), (hi - lo, HEIGHT, 0.4), "Walls", "obstacle"))
            k += 1
        if d is not None:
            lo = d + DOOR / 2
    return out


def wall_z(name, z0, z1, x, doors=()):
    out, lo, k = [], z0, 0
    for d in sorted(doors) + [None]:
        hi = z1 if d is None else d - DOOR / 2
        if hi - lo > 0.01:
            out.append(box(f"{name}{k}", (x, HEIGHT / 2, (lo + hi) / 2), (0.4, HEIGHT, hi - lo), "Walls", "obstacle"))
            k += 1
        if d is not None:
            lo = d + DOOR / 2
    return out


def level():
    """The floor and walls. Rooms (i, j), i along x and j along z, 0..2; (1, 1) is the player's."""
    objs = [box("Floor", (30, -0.1, 30), (60, 0.2, 60), nav="walkable")]
    walls = []
    walls += wall_x("SouthWall", -0.2, 60.2, -0.2) + wall_x("NorthWall", -0.2, 60.2, 60.2)
    walls += wall_z("WestWall", 0, 60, -0.2) + wall_z("EastWall", 0, 60, 60.2)
    # Inner walls at 20 and 40: a doorway between each pair of ring rooms, none into the middle.
    for c in (20.0, 40.0):
        # Along x at z = c: pieces for rooms i = 0, 1, 2; the middle piece (i = 1) is shut.
        walls += wall_x(f"WallZ{int(c)}a", 0, 20, c, [10]) + wall_x(f"WallZ{int(c)}b", 20, 40, c)
        walls += wall_x(f"WallZ{int(c)}c", 40, 60, c, [50])
        walls += wall_z(f"WallX{int(c)}a", 0, 20, c, [10]) + wall_z(f"WallX{int(c)}b", 20, 40, c)
        walls += wall_z(f"WallX{int(c)}c", 40, 60, c, [50])
    objs.append({"name": "Walls", "comment": "layer Walls blocks the monsters' sight", "children": walls})
    objs.append(box("Ceiling", (30, HEIGHT + 0.1, 30), (20, 0.2, 20)))
    objs.append({"name": "Crates", "comment": "for the spiders to climb", "children": [
        box(f"Crate{k}", (23 + 2.0 * k, 0.5, 23 + 1.5 * ((k * 3) % 8)), (1, 1, 1)) for k in range(8)]})
    return objs


RING = [(i, j) for j in range(3) for i in range(3) if (i, j) != (1, 1)]


def waypoints():
    """Two in each ring room, away from the walls."""
    out = []
    for n, (i, j) in enumerate(RING):
        for k, (dx, dz) in enumerate(((6, 6), (14, 14))):
            out.append({"name": f"WP{n}{k}", "position": [i * ROOM + dx, 0, j * ROOM + dz],
                        "components": [{"type": "AI.Waypoint"}]})
    return out


def monster(n, pos, yaw):
    name = f"Monster{n:02d}"
    p = f"Monsters/{name}"
    return {
        "name": name, "tag": "Monstri", "position": pos, "rotation": [0, yaw, 0],
        "components": [
            {"type": "NavAgent", "speed": 1, "angularSpeed": 360},
            {"type": "Decorations.Destructable", "maxHealth": 100,
             "onDamage": [{"target": f"{p}:Sensors.DamageSensor", "operation": "HandleDamage", "argument": {"object": "Player"}}]},
            {"type": "Sensors.DamageSensor"},
            {"type": "SoundEmitter", "clip": {"name": "monster-strike", "length": 0.8}},
            {"type": "AI.MonsterAI", "movementType": 0, "damage": 25, "presuitAdditionalSpeed": 1.5,
             "onHit": [{"target": f"{p}/Body", "operation": "SetTrigger", "argument": "Attack"},
                       {"target": f"{p}:SoundEmitter", "operation": "Play"}],
             "onChase": [{"target": f"{p}/Sting", "operation": "Play"}]},
            {"type": "MonsterAnimatorController"}],
        "children": [
            {"name": "Body", "components": [{"type": "PoseAnimator", "controller": {
                "parameters": {"Velocity": 0, "Attack": "trigger"},
                "default": "Idle",
                "states": ["Idle", {"name": "Walk", "length": 1.2, "loop": True}, {"name": "Run", "length": 0.7, "loop": True},
                           {"name": "Attack", "length": 0.8}],
                "transitions": [
                    {"to": "Attack", "when": ["Attack"], "duration": 0.1},
                    {"from": "Attack", "to": "Idle", "exitTime": 1, "duration": 0.1},
                    {"from": "Idle", "to": "Walk", "when": [["Velocity", ">", 0.1]], "duration": 0.2},
                    {"from": "Walk", "to": "Idle", "when": [["Velocity", "<", 0.1]], "duration": 0.2},
                    {"from": "Walk", "to": "Run", "when": [["Velocity", ">", 3]], "duration": 0.2},
                    {"from": "Run", "to": "Walk", "when": [["Velocity", "<", 3]], "duration": 0.2}]}}]},
            {"name": "Breath", "position": [0, 1.6, 0],
             "components": [{"type": "SoundEmitter", "clip": {"name": "monster_breath", "length": 4}, "loop": True, "playOnAwake": True, "volume": 0.7}]},
            {"name": "Sting", "components": [{"type": "SoundEmitter", "clip": {"name": "monster_sting", "length": 1.5}}]},
            {"name": "Eyes", "position": [0, 1.6, 0],
             "components": [{"type": "Collider", "size": [12, 4, 16], "center": [0, 0, 8], "isTrigger": True},
                            {"type": "Sensors.VisualSensor", "visibilityBlockers": ["Walls"]}]},
            {"name": "Ears", "position": [0, 1, -3.5],
             "components": [{"type": "Collider", "size": [8, 3, 6], "isTrigger": True}, {"type": "Sensors.AudioSensor"}]},
            {"name": "Skin", "position": [0, 1, 0],
             "components": [{"type": "Collider", "shape": "sphere", "radius": 0.3, "isTrigger": True}, {"type": "Sensors.TouchSensor"}]}]}


def monsters(rnd):
    out = []
    for n in range(MONSTERS):
        i, j = RING[n % len(RING)]
        pos = [r2(i * ROOM + rnd.uniform(3, 17)), 0, r2(j * ROOM + rnd.uniform(3, 17))]
        out.append(monster(n, pos, rnd.randrange(0, 360, 15)))
    return out


def spider(n, pos, yaw):
    name = f"Spider{n:03d}"
    p = f"Spiders/{name}"
    return {
        "name": name, "tag": "Spider", "position": pos, "rotation": [0, yaw, 0],
        "components": [
            {"type": "Collider", "size": [0.16, 0.08, 0.24]},
            {"type": "Rigidbody", "mass": 0.2, "constraints": 56},
            {"type": "SpiderMove", "SpiderModel": f"{p}/Model", "CheckFront": f"{p}/Front", "CheckFrontBelow": f"{p}/FrontBelow",
             "CheckBelow": f"{p}/Below", "CheckBackBelow": f"{p}/BackBelow", "MaxSize": 1.5}],
        "children": [
            {"name": "Model", "components": [{"type": "ClipPlayer", "clip": {"name": "Walk", "length": 0.6, "wrapMode": "loop"},
                                              "clips": [{"name": "Descent", "length": 1, "wrapMode": "loop"}]}]},
            {"name": "Front", "position": [0, 0, 0.08]},
            {"name": "FrontBelow", "position": [0, 0, 0.08], "rotation": [90, 0, 0]},
            {"name": "Below", "rotation": [90, 0, 0]},
            {"name": "BackBelow", "position": [0, 0, -0.08], "rotation": [90, 0, 0]}]}


def spiders(rnd):
    out = []
    for n in range(SPIDERS):
        x, z = rnd.uniform(21, 39), rnd.uniform(21, 39)
        out.append(spider(n, [r2(x), 0.05, r2(z)], rnd.randrange(0, 360, 5)))
    return out


def relics():
    """On shelves along the middle room's four walls, 25 a wall, 1.6 m up."""
    out = []
    for n in range(RELICS):
        side, k = divmod(n, 25)
        t = 20.8 + 18.4 * k / 24
        pos = [(t, 1.3, 20.3), (39.7, 1.3, t), (60 - t, 1.3, 39.7), (20.3, 1.3, 60 - t)][side]
        out.append({"name": f"Relic{n:03d}", "position": [r2(c) for c in pos],
                    "components": [{"type": "Collider", "center": [0, 0.3, 0], "size": [0.3, 0.3, 0.3]},
                                   {"type": "InteractiveItem", "actionType": 5, "activateDistance": 1, "selfDestroy": False}]})
    return out


def lamps(rnd):
    """Two in the middle room, six in each ring room, 2.5 m up; the default quick flicker."""
    spots = [(25, 25), (35, 35)]
    for i, j in RING:
        spots += [(i * ROOM + 4 + 6 * (k % 3), j * ROOM + (6 if k < 3 else 14)) for k in range(6)]
    out = []
    for n, (x, z) in enumerate(spots[:LAMPS]):
        out.append({"name": f"Lamp{n:02d}", "position": [x, 2.5, z],
                    "components": [{"type": "Light", "range": 6, "intensity": r2(rnd.uniform(0.6, 1))}, {"type": "Lamp"}]})
    return out


def player():
    return {
        "name": "Player", "tag": "Player", "position": [30, 0, 30], "rotation": [0, 30, 0],
        "comment": "stands in the middle room, looking at the relics on the north-east shelves",
        "components": [
            {"type": "CharacterController", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
            {"type": "Collider", "shape": "capsule", "center": [0, 0.9, 0], "radius": 0.4, "height": 1.8},
            {"type": "FirstPersonKit", "walkSpeed": 3, "camera": "Player/PlayerCamera"},
            {"type": "PlayerDamageReceiver", "health": 100, "activateOnDeath": ["DeadLevel"]},
            {"type": "TouchLook"},
            {"type": "Sensors.VisualSensorDataProvider", "visibilityPoints": [[0, 1.6, 0]]},
            {"type": "Sensors.PlayerAudioSensorDataProvider", "runVolumeBySpeed": [[0, 0], [3, 30]]},
            {"type": "Sensors.TouchSensorDataProvider"},
            {"type": "Sensors.DamageSensorDataProvider"},
            {"type": "Look", "m_camera": "Player/PlayerCamera", "distanceOfSight": 20}],
        "children": [{"name": "PlayerCamera", "tag": "MainCamera", "position": [0, 1.6, 0], "components": [{"type": "Camera"}]}]}


GROUPS = {"Level", "Walls", "Crates", "Waypoints", "Monsters", "Spiders", "Relics", "Lamps"}


def dump_objects(objs, indent):
    """A group (a parent that only gathers others) opens up; every other object takes one line."""
    pad, lines = " " * indent, []
    for o in objs:
        if o.get("name") in GROUPS and "children" in o:
            head = ", ".join(f"{json.dumps(k)}: {json.dumps(v, ensure_ascii=False)}" for k, v in o.items() if k != "children")
            lines.append(pad + "{" + head + ', "children": [\n' + dump_objects(o["children"], indent + 2) + "\n" + pad + "]}")
        else:
            lines.append(pad + json.dumps(o, ensure_ascii=False))
    return ",\n".join(lines)


def dump(doc):
    head = "".join(f"  {json.dumps(k)}: {json.dumps(v, ensure_ascii=False)},\n" for k, v in doc.items() if k != "objects")
    if "objects" not in doc:
        return json.dumps(doc, indent=2, ensure_ascii=False) + "\n"
    return "{\n" + head + '  "objects": [\n' + dump_objects(doc["objects"], 4) + "\n  ]\n}\n"


def files():
    rnd = random.Random(15)
    return {
        "build.json": {
            "comment": "The stress level of the benchmarks (bench/stress_bench.cpp), written by tools/stress_scene.py: gloam run --scenes bench/stress",
            "scenes": ["Stress"], "layers": {"Walls": 8}},
        "Stress.json": {
            "comment": "20 monsters, 200 spiders, 100 gaze items and 50 lamps, all awake; written by tools/stress_scene.py",
            "include": ["Stress/monsters.json", "Stress/spiders.json", "Stress/relics.json", "Stress/lamps.json"],
            "objects": [
                {"name": "Fader", "components": [{"type": "FadeInOut", "fadeOutTexture": "black"}]},
                {"name": "Nav", "components": [{"type": "NavMeshSettings", "agentRadius": 0.4}]},
                {"name": "Level", "children": level()},
                {"name": "Waypoints", "children": waypoints()},
                player(),
                {"name": "DeadLevel", "active": False, "components": [{"type": "DeadLevel"}]}]},
        "Stress/monsters.json": {"objects": [{"name": "Monsters", "children": monsters(rnd)}]},
        "Stress/spiders.json": {"objects": [{"name": "Spiders", "children": spiders(rnd)}]},
        "Stress/relics.json": {"objects": [{"name": "Relics", "children": relics()}]},
        "Stress/lamps.json": {"objects": [{"name": "Lamps", "children": lamps(rnd)}]},
    }


def main(argv):
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    root = Path(args[0]) if args else Path(__file__).resolve().parent.parent / "bench" / "stress"
    differ = []
    for rel, obj in files().items():
        path = root / rel
        text = dump(obj)
        if check:
            if not path.is_file() or path.read_text(encoding="utf-8") != text:
                differ.append(str(path))
            continue
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")
    if differ:
        print("stress_scene.py: these differ from what the tool writes:", *differ, sep="\n  ")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
