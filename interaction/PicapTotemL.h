#pragma once
// The totem quest: a class-wide countdown from 9 that each PicapTotem lowers by one. Looked at
// once per frame, each count's step runs once: the on-screen totem display moves on, with four
// totems the three doors open and the ghost girl appears, with seven the blocking door opens and
// her portal shows, with eight the task texts change and the teleport out of the level is armed.
//
// Like LevelQest's, the counter is one per program and outlives scene loads; each PicapTotemL
// resets it when it comes into being.

#include <gloam/script_component.h>
#include <gloam/state_hash.h>
#include <gloam/sound.h>

class PicapTotemL : public gloam::ScriptComponent {
public:
    static constexpr int kStartCount = 9;
    /// Totems still to find, plus one. Lowered by PicapTotem.Picap; may go below 1.
    static int mainCount;

    // Per count: true while the step of that count has not run.
    bool mainCount9 = true, mainCount8 = true, mainCount7 = true, mainCount6 = true, mainCount5 = true,
         mainCount4 = true, mainCount3 = true, mainCount2 = true, mainCount1 = true;
    gloam::SoundClip finalSound;               // played when the last totem is found
    gloam::Ref<gloam::SoundEmitter> audioEnter;  // plays it
    gloam::Ref<gloam::SceneObject> DoorBlocDoom1CLOSE, DoorBlocDoom1OPEN;  // the blocking door, shut and open
    gloam::Ref<gloam::SceneObject> TriggerTeleport;  // the volume with the way out of the level
    gloam::Ref<gloam::SceneObject> TotemEffect;
    gloam::Ref<gloam::SceneObject> KavethPortal;     // the ghost girl's portal
    // The totem display's steps, shown one at a time in this order.
    gloam::Ref<gloam::SceneObject> Namber0, Namber7, Namber6, Namber5, Namber4, Namber3, Namber2, Namber1, NamberWin;
    // Three doors, each as an open (O) and a closed (C) version.
    gloam::Ref<gloam::SceneObject> DoorO1, DoorC1, DoorO2, DoorC2, DoorO3, DoorC3;
    gloam::Ref<gloam::SceneObject> KavethV;          // the ghost girl
    gloam::Ref<gloam::SceneObject> Zadanie2;         // the second task
    gloam::Ref<gloam::SceneObject> TextPauseRUS, TextPauseENG, TextPausePOR;           // pause-screen task, after
    gloam::Ref<gloam::SceneObject> TextPauseRUSOFF, TextPauseENGOFF, TextPausePOROFF;  // and before

    void Created();
    void Tick();
    /// A step still to run needs the objects it switches; a step the scene has switched off
    /// (its flag false) needs none. The references are optional to the loader for that reason.
    void CheckScene(gloam::SceneCheck& check) const;

    /// The counter as the program starts.
    static void resetClassValues() { mainCount = kStartCount; }

    /// The class-wide values are part of the state.
    void hashState(gloam::StateHasher& h) const override { h.addInt(mainCount); }

    static void describe(auto& c) {
        c.field("mainCount9", &PicapTotemL::mainCount9);
        c.field("mainCount8", &PicapTotemL::mainCount8);
        c.field("mainCount7", &PicapTotemL::mainCount7);
        c.field("mainCount6", &PicapTotemL::mainCount6);
        c.field("mainCount5", &PicapTotemL::mainCount5);
        c.field("mainCount4", &PicapTotemL::mainCount4);
        c.field("mainCount3", &PicapTotemL::mainCount3);
        c.field("mainCount2", &PicapTotemL::mainCount2);
        c.field("mainCount1", &PicapTotemL::mainCount1);
        c.field("finalSound", &PicapTotemL::finalSound);
        c.field("audioEnter", &PicapTotemL::audioEnter).optional();
        c.field("DoorBlocDoom1CLOSE", &PicapTotemL::DoorBlocDoom1CLOSE).optional();
        c.field("DoorBlocDoom1OPEN", &PicapTotemL::DoorBlocDoom1OPEN).optional();
        c.field("TriggerTeleport", &PicapTotemL::TriggerTeleport).optional();
        c.field("TotemEffect", &PicapTotemL::TotemEffect).optional();
        c.field("KavethPortal", &PicapTotemL::KavethPortal).optional();
        c.field("Namber0", &PicapTotemL::Namber0).optional();
        c.field("Namber7", &PicapTotemL::Namber7).optional();
        c.field("Namber6", &PicapTotemL::Namber6).optional();
        c.field("Namber5", &PicapTotemL::Namber5).optional();
        c.field("Namber4", &PicapTotemL::Namber4).optional();
        c.field("Namber3", &PicapTotemL::Namber3).optional();
        c.field("Namber2", &PicapTotemL::Namber2).optional();
        c.field("Namber1", &PicapTotemL::Namber1).optional();
        c.field("NamberWin", &PicapTotemL::NamberWin).optional();
        c.field("DoorO1", &PicapTotemL::DoorO1).optional();
        c.field("DoorC1", &PicapTotemL::DoorC1).optional();
        c.field("DoorO2", &PicapTotemL::DoorO2).optional();
        c.field("DoorC2", &PicapTotemL::DoorC2).optional();
        c.field("DoorO3", &PicapTotemL::DoorO3).optional();
        c.field("DoorC3", &PicapTotemL::DoorC3).optional();
        c.field("KavethV", &PicapTotemL::KavethV).optional();
        c.field("Zadanie2", &PicapTotemL::Zadanie2).optional();
        c.field("TextPauseRUS", &PicapTotemL::TextPauseRUS).optional();
        c.field("TextPauseENG", &PicapTotemL::TextPauseENG).optional();
        c.field("TextPausePOR", &PicapTotemL::TextPausePOR).optional();
        c.field("TextPauseRUSOFF", &PicapTotemL::TextPauseRUSOFF).optional();
        c.field("TextPauseENGOFF", &PicapTotemL::TextPauseENGOFF).optional();
        c.field("TextPausePOROFF", &PicapTotemL::TextPausePOROFF).optional();
    }

private:
    /// Runs the step of count `n` (9 down to 1), which clears `pending` as its table says.
    void runStep(int n, bool& pending);
};
