#!/usr/bin/env python3
"""The beats of a run of "Level1d": what the player hears, is scared by and is hunted by, and the
gaps between, from the event log of `gloam run --events FILE`.

    python3 tools/beats.py EVENTS.jsonl [--all] [--markdown] [--max-gap 30]

A beat is a sound of the level starting (a relic's pickup sound is the player's own and counts as
quest progress, not as a beat), a scare (a camera effect, a figure dissolving, a teleport, one of
the level's staged scares switched on) or a threat (a creature chasing, striking or biting, the
player hurt). Gaps are measured from the hand-over (the touch controls coming on) to the end of
the route (an ending beginning, the player's death or the next scene). Rows of one source that
follow each other within 5 s are told as one (--all: every event). After a death the time until
the player has the controls again is measured too, when the log goes on that far.

Exit status: 0, or 1 when a gap on the route is longer than --max-gap seconds (2 for a file that
cannot be read)."""

import argparse
import json
import sys

# The level's staged scares: objects whose coming on is the scare, with what the player meets.
SCARES = {
    "Apparition": "the ghost girl in the hall",
    "ScareCue": "the ghost girl's scare on the camera",
    "Vision": "the vision at the hall's west end",
    "ShelfProps": "the workshop's shelf falls",
    "WingGhost": "the workshop ghost",
    "WingRadioStart": "the workshop's radio",
    "TvScreen": "the television comes on",
    "VaultWhisper": "the vault note's whisper",
    "AtticLife": "the attic comes alive",
    "KavethGhost": "the ghost girl in the quest wing",
    "KavethPortal": "the ghost girl's portal",
    "GhoulHowl": "the ghoul's howl",
    "SealedDoorNote": "the sealed door's scrawl",
}
# Scares told by other events: a door that slams by itself, a lamp that goes out on the player.
SCARE_DOORS = {"CryptHatch": "the crypt hatch slams open"}
SCARES_OFF = {"StrongroomLamp": "the strongroom's lamp goes out", "VaultLamp": "the vault's lamp goes dark"}
SCARE_ITEMS = {"Portrait": "the vault portrait's ghost comes out"}
THREAT_ACTIONS = {"chase", "strike", "bite", "attack", "pursuit", "investigate"}
ENDINGS = {"TheENDKaveth", "Konec"}
QUEST_CLIPS = {"relic_pickup"}


def classify(ev):
    """(kind, source, what) of a beat, or None."""
    t = ev.get("type")
    if t == "sound":
        clip, obj = ev.get("clip", ""), ev.get("object") or "(at a point)"
        if clip in QUEST_CLIPS:
            return ("quest", obj, clip)
        return ("sound", obj, clip)
    if t == "ai" and ev.get("action") in THREAT_ACTIONS:
        return ("threat", ev.get("object", ""), f"{ev['action']}: {ev.get('detail', '')}")
    if t == "damage":
        return ("threat", ev.get("object", ""), f"hurt by {ev.get('amount')}, health {ev.get('health')}")
    if t == "effect" and ev.get("enabled", True):
        return ("scare", ev.get("object", ""), f"camera effect {ev.get('effect', '')}".strip())
    if t == "dissolve" and ev.get("state") == "started":
        return ("scare", ev.get("object", ""), "dissolves")
    if t == "teleport":
        return ("scare", ev.get("object", ""), f"teleport to {ev.get('to', '')}")
    if t == "active" and ev.get("active") and ev.get("object") in SCARES:
        return ("scare", ev["object"], SCARES[ev["object"]])
    if t == "door" and ev.get("state") == "opening" and ev.get("object") in SCARE_DOORS:
        return ("scare", ev["object"], SCARE_DOORS[ev["object"]])
    if t == "active" and not ev.get("active") and ev.get("object") in SCARES_OFF:
        return ("scare", ev["object"], SCARES_OFF[ev["object"]])
    if t == "item" and ev.get("state") == "activated" and ev.get("object") in SCARE_ITEMS:
        return ("scare", ev["object"], SCARE_ITEMS[ev["object"]])
    if t == "quest":
        return ("quest", ev.get("object", ""), f"{ev.get('counter')} = {ev.get('count')}")
    return None


def load(path):
    events = []
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.strip()
            if not line:
                continue
            try:
                events.append(json.loads(line))
            except json.JSONDecodeError as e:
                raise ValueError(f"{path}:{n}: not a JSON event: {e}") from e
    return events


def handovers(events):
    return [ev["t"] for ev in events if ev.get("type") == "active" and ev.get("object") == "OVLY" and ev.get("active")]


def route_end(events, start):
    """Time and reason the route after `start` ends."""
    for ev in events:
        if ev["t"] <= start:
            continue
        t = ev.get("type")
        if t == "active" and ev.get("active") and ev.get("object") in ENDINGS:
            return ev["t"], f"ending ({ev['object']})"
        if t == "death":
            return ev["t"], "death"
        if t == "scene":
            return ev["t"], f"scene {ev.get('name')}"
    return (events[-1]["t"] if events else start), "end of the log"


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("events")
    ap.add_argument("--all", action="store_true", help="one row per event")
    ap.add_argument("--markdown", action="store_true", help="the table as Markdown (for docs/level.md)")
    ap.add_argument("--max-gap", type=float, default=30.0)
    a = ap.parse_args(argv)
    try:
        events = load(a.events)
    except (OSError, ValueError) as e:
        print(f"beats: {e}", file=sys.stderr)
        return 2
    ho = handovers(events)
    if not ho:
        print(f"beats: {a.events}: no hand-over (the overlay \"OVLY\" never came on): not a run of the level", file=sys.stderr)
        return 2
    start = ho[0]
    end, why = route_end(events, start)

    rows = []  # [first t, last t, kind, source, what, count]
    latest = {}  # (kind, source) -> its latest row
    for ev in events:
        if ev["t"] < start or ev["t"] > end or ev.get("type") == "quest":
            continue
        c = classify(ev)
        if not c:
            continue
        kind, source, what = c
        last = latest.get((kind, source))
        if not a.all and last and ev["t"] - last[1] < 5:
            last[1], last[5] = ev["t"], last[5] + 1
            continue
        rows.append([ev["t"], ev["t"], kind, source, what, 1])
        latest[(kind, source)] = rows[-1]

    print(f"beats of {a.events}: hand-over at {start:.1f} s, route ends at {end:.1f} s ({why})")
    if a.markdown:
        print("\n| time (s) | after the hand-over | kind | source | what |\n|---|---|---|---|---|")
    else:
        print(f"{'time':>7} {'+':>6}  {'kind':<7}{'source':<22}what")
    for first, lastt, kind, source, what, n in rows:
        more = f"  (x{n} to {lastt:.1f})" if n > 1 else ""
        if a.markdown:
            print(f"| {first:.1f} | {first - start:.1f} | {kind} | {source} | {what}{more} |")
        else:
            print(f"{first:7.1f} {first - start:6.1f}  {kind:<7}{source[:21]:<22}{what}{more}")

    # Gaps between beats (quest progress does not fill one).
    times = [start]
    for ev in events:
        if start <= ev["t"] <= end:
            c = classify(ev)
            if c and c[0] != "quest":
                times.append(ev["t"])
    times.append(end)
    gaps = sorted(((b - a_, a_, b) for a_, b in zip(times, times[1:])), reverse=True)
    longest = gaps[0] if gaps else (0, start, start)
    print(f"\nlongest gap: {longest[0]:.1f} s ({longest[1]:.1f} to {longest[2]:.1f})")
    over = [g for g in gaps if g[0] > a.max_gap]
    for g, x, y in sorted(over, key=lambda g: g[1]):
        print(f"gap over {a.max_gap:g} s: {g:.1f} s from {x:.1f} to {y:.1f}")
    if not over:
        print(f"no gap over {a.max_gap:g} s")

    hunts = [ev for ev in events if ev.get("type") == "ai" and ev.get("action") == "chase" and start <= ev["t"] <= end]
    if hunts:
        h = hunts[0]
        print(f"first hunt: {h['object']} at {h['t']:.1f} s, {h['t'] - start:.1f} s after the hand-over")
    else:
        print("first hunt: none on the route")
    scares = [r for r in rows if r[2] == "scare"]
    print(f"scares met: {len(scares)}; threats: {sum(1 for r in rows if r[2] == 'threat')} rows")

    for ev in events:
        if ev.get("type") != "death":
            continue
        back = [t for t in ho if t > ev["t"]]
        if back:
            print(f"death at {ev['t']:.1f} s: the controls back at {back[0]:.1f} s, {back[0] - ev['t']:.1f} s later")
        else:
            print(f"death at {ev['t']:.1f} s: the controls do not come back within the log")
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
