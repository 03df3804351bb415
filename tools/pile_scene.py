#!/usr/bin/env python3
"""Writes a scenes folder with one scene, "Pile": a 40 m floor and N boxes of 0.3 m with bodies,
all created at one point 1 m above it, the heaviest heap a level can make.

    python3 tools/pile_scene.py 2000 /tmp/pile2000
    /usr/bin/time -v build/app/gloam run --scenes /tmp/pile2000 --data /tmp/pile-data --seconds 4 >/dev/null
"""
import json
import os
import sys

n, folder = int(sys.argv[1]), sys.argv[2]
os.makedirs(folder, exist_ok=True)
with open(os.path.join(folder, "build.json"), "w") as f:
    json.dump({"scenes": ["Pile"]}, f)
objects = [{"name": "Floor", "position": [0, -0.1, 0], "components": [{"type": "Collider", "size": [40, 0.2, 40]}]}]
for i in range(n):
    objects.append({"name": f"B{i}", "position": [0, 1, 0],
                    "components": [{"type": "Collider", "size": [0.3, 0.3, 0.3]}, {"type": "Rigidbody"}]})
with open(os.path.join(folder, "Pile.json"), "w") as f:
    json.dump({"objects": objects}, f)
