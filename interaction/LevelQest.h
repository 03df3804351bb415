#pragma once
// A level's quest of collectables: a class-wide countdown from 25 that every LevelPicap lowers
// by one. Looked at once per frame: at 14 the first blocking door goes, at 2 the second, at 1
// the level's win objects are switched on. Each count's action runs once per quest script.
//
// The counter is one per program, like the class-wide values of the fader: it outlives scene
// loads, and each LevelQest resets it when it comes into being, so a level's quest starts from 25
// whatever earlier levels or attempts left behind.

#include <gloam/script_component.h>
#include <gloam/state_hash.h>

class LevelQest : public gloam::ScriptComponent {
public:
    static constexpr int kStartCount = 25;
    /// Collectables still to find, plus one. Lowered by LevelPicap; may go below 1.
    static int mainCount;

    // Per count: true while the action of that count has not run.
    bool mainCount25 = true, mainCount24 = true, mainCount23 = true, mainCount22 = true, mainCount21 = true,
         mainCount20 = true, mainCount19 = true, mainCount18 = true, mainCount17 = true, mainCount16 = true,
         mainCount15 = true, mainCount14 = true, mainCount13 = true, mainCount12 = true, mainCount11 = true,
         mainCount10 = true, mainCount9 = true, mainCount8 = true, mainCount7 = true, mainCount6 = true,
         mainCount5 = true, mainCount4 = true, mainCount3 = true, mainCount2 = true, mainCount1 = true;
    gloam::Ref<gloam::SceneObject> LevelWin1, LevelWin;          // switched on at the end
    gloam::Ref<gloam::SceneObject> DoorBlocDoom1, DoorBlocDoom2;  // switched off at 14 and at 2

    void Created();
    void Tick();

    /// The counter as the program starts.
    static void resetClassValues() { mainCount = kStartCount; }

    /// The class-wide values are part of the state.
    void hashState(gloam::StateHasher& h) const override { h.addInt(mainCount); }

    static void describe(auto& c) {
        for (int n = kStartCount; n >= 1; --n) c.field(flagName(n), flag(n));
        c.field("LevelWin1", &LevelQest::LevelWin1);
        c.field("LevelWin", &LevelQest::LevelWin);
        c.field("DoorBlocDoom1", &LevelQest::DoorBlocDoom1);
        c.field("DoorBlocDoom2", &LevelQest::DoorBlocDoom2);
    }

private:
    /// The flag of count `n` (1 to 25) and its field name ("mainCount25" ...).
    static bool LevelQest::*flag(int n);
    static const char* flagName(int n);
};
