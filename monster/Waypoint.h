#pragma once
// AI::Waypoint: a point of the level that monsters walk to. Every waypoint of the loaded scene is
// listed in one class-wide registry, which monsters index into when they have no route of their own
// and scan when they flee.
//
// Names: the namespace `AI` holds the monster's scripts (`AI::Waypoint`, `AI::MonsterAI`, scene
// names "AI.Waypoint" and "AI.MonsterAI"). The chaser script that scene data calls "AI" is a class
// of the creatures' subsystem and lives in `creatures::`, so the class and this namespace never
// meet in C++; in scene data the full name "AI" names the chaser, "AI.MonsterAI" the monster.

#include <gloam/script_component.h>

namespace AI {

class Waypoint : public gloam::ScriptComponent {
public:
    /// Number of waypoints in the registry. Builds the registry when there is none (every Waypoint
    /// on an active object of the loaded scene, in scene order) and drops destroyed ones first.
    static int WaypointsCount();
    /// The waypoint at `index` after the same upkeep; none when `index` is negative or not below
    /// the count.
    static gloam::Ref<Waypoint> GetWaypoint(int index);

    /// A scene finished loading: the registry is dropped, the next query rebuilds it.
    void LevelLoaded(int level);
    void Created();

};

}  // namespace AI
