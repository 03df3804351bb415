#pragma once
// Registers the world-interaction scripts (doors, drawers, openings, keys, notes, quests, gaze
// items, the torch and the lamps) with a registry.

namespace gloam {
class ScriptRegistry;
}

void registerInteractionScripts(gloam::ScriptRegistry& registry);

/// Puts the quest counters (LevelQest.mainCount, PicapTotemL.mainCount) back at their start
/// values, as at program start. The program calls it once per run; tests before each test.
void resetQuestCounters();
