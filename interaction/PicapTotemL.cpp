/*
 * Drives a level's staged changes from one class-wide countdown. Created puts the counter back to
 * its start value; on each Tick the current count picks a flag, and while that flag is true
 * runStep switches the scene objects of that count and clears it, so the step does not repeat.
 * Nothing here lowers the counter: Tick only reacts to the value it finds. CheckScene mirrors the
 * steps of runStep as a table and reports the references a pending step would need but the scene
 * has not set.
 */
#include "PicapTotemL.h"

#include <gloam/scene_check.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>
#include <utility>

// The value is nine minus the totems found: 5 means four found, 1 means all eight. Starting at 9
// rather than 8 gives the state before the first totem a step of its own.
int PicapTotemL::mainCount = PicapTotemL::kStartCount;

// As for LevelQest: reset with the component, before any FirstTick or touch of its level's first
// frame can count a totem.
void PicapTotemL::Created() { mainCount = kStartCount; }

void PicapTotemL::Tick() {
    // Indexed by the count itself, so slot 0 is only a filler; the loop ends before n reaches it.
    static constexpr std::array<bool PicapTotemL::*, kStartCount + 1> flags{
        nullptr, &PicapTotemL::mainCount1, &PicapTotemL::mainCount2, &PicapTotemL::mainCount3,
        &PicapTotemL::mainCount4, &PicapTotemL::mainCount5, &PicapTotemL::mainCount6,
        &PicapTotemL::mainCount7, &PicapTotemL::mainCount8, &PicapTotemL::mainCount9};
    // As the collectables' countdown (LevelQest::Tick): from the step of the count now, handing
    // over to the step of a count a step's switching moved on to.
    for (int n = mainCount <= kStartCount ? mainCount : 0; n >= 1; n = mainCount < n ? mainCount : 0) {
        // A reference, so runStep clears the member flag itself. If the step for 5 leads to the
        // count dropping to 4, the loop goes on with 4 in this same tick; n strictly falls, so the
        // loop ends.
        bool& pending = this->*flags[size_t(n)];
        if (pending) runStep(n, pending);
    }
}

// From 8 down, each case hides the display object that the count before it showed and then shows
// its own: 8 swaps Namber0 for Namber7, 7 swaps Namber7 for Namber6. Changing the object shown in
// one case therefore means changing the one hidden in the next.
void PicapTotemL::runStep(int n, bool& pending) {
    switch (n) {
        case 9:  // no totem yet
            Namber0->setActive(true);
            pending = false;
            break;
        case 8:
            Namber0->setActive(false);
            Namber7->setActive(true);
            pending = false;
            break;
        case 7:
            Namber7->setActive(false);
            Namber6->setActive(true);
            pending = false;
            break;
        case 6:
            Namber6->setActive(false);
            Namber5->setActive(true);
            pending = false;
            break;
        case 5:  // four totems: the doors open and the ghost girl appears
            Namber5->setActive(false);
            Namber4->setActive(true);
            pending = false;
            DoorO1->setActive(true);
            DoorO2->setActive(true);
            DoorO3->setActive(true);
            DoorC1->setActive(false);
            DoorC2->setActive(false);
            DoorC3->setActive(false);
            KavethV->setActive(true);
            break;
        case 4:
            Namber4->setActive(false);
            Namber3->setActive(true);
            pending = false;
            break;
        case 3:
            Namber3->setActive(false);
            Namber2->setActive(true);
            pending = false;
            break;
        case 2:  // seven totems: the blocking door opens, the portal shows
            Namber2->setActive(false);
            Namber1->setActive(true);
            TotemEffect->setActive(true);
            DoorBlocDoom1CLOSE->setActive(false);
            DoorBlocDoom1OPEN->setActive(true);
            KavethPortal->setActive(true);
            pending = false;
            break;
        case 1:  // eight totems: the new task and the way out
            Namber1->setActive(false);
            NamberWin->setActive(true);
            Zadanie2->setActive(true);
            TextPauseENG->setActive(true);
            TextPausePOR->setActive(true);
            TextPauseRUS->setActive(true);
            TextPauseENGOFF->setActive(false);
            TextPauseRUSOFF->setActive(false);
            TextPausePOROFF->setActive(false);
            TriggerTeleport->setActive(true);
            // Play takes no clip, so the emitter has to be given its clip first.
            audioEnter->clip = finalSound;
            audioEnter->Play();
            pending = false;
            break;
    }
}

void PicapTotemL::CheckScene(gloam::SceneCheck& check) const {
    using Refs = std::vector<std::pair<const char*, const gloam::Ref<gloam::SceneObject>*>>;
    // Must list the same objects as the cases of runStep, since an object missing here would go
    // unreported. The rows run from 9 down to 1 because the count in the message is derived from
    // their position.
    const std::pair<bool PicapTotemL::*, Refs> steps[] = {
        {&PicapTotemL::mainCount9, {{"Namber0", &Namber0}}},
        {&PicapTotemL::mainCount8, {{"Namber0", &Namber0}, {"Namber7", &Namber7}}},
        {&PicapTotemL::mainCount7, {{"Namber7", &Namber7}, {"Namber6", &Namber6}}},
        {&PicapTotemL::mainCount6, {{"Namber6", &Namber6}, {"Namber5", &Namber5}}},
        {&PicapTotemL::mainCount5,
         {{"Namber5", &Namber5}, {"Namber4", &Namber4}, {"DoorO1", &DoorO1}, {"DoorO2", &DoorO2}, {"DoorO3", &DoorO3},
          {"DoorC1", &DoorC1}, {"DoorC2", &DoorC2}, {"DoorC3", &DoorC3}, {"KavethV", &KavethV}}},
        {&PicapTotemL::mainCount4, {{"Namber4", &Namber4}, {"Namber3", &Namber3}}},
        {&PicapTotemL::mainCount3, {{"Namber3", &Namber3}, {"Namber2", &Namber2}}},
        {&PicapTotemL::mainCount2,
         {{"Namber2", &Namber2}, {"Namber1", &Namber1}, {"TotemEffect", &TotemEffect},
          {"DoorBlocDoom1CLOSE", &DoorBlocDoom1CLOSE}, {"DoorBlocDoom1OPEN", &DoorBlocDoom1OPEN}, {"KavethPortal", &KavethPortal}}},
        {&PicapTotemL::mainCount1,
         {{"Namber1", &Namber1}, {"NamberWin", &NamberWin}, {"Zadanie2", &Zadanie2}, {"TextPauseENG", &TextPauseENG},
          {"TextPausePOR", &TextPausePOR}, {"TextPauseRUS", &TextPauseRUS}, {"TextPauseENGOFF", &TextPauseENGOFF},
          {"TextPauseRUSOFF", &TextPauseRUSOFF}, {"TextPausePOROFF", &TextPausePOROFF}, {"TriggerTeleport", &TriggerTeleport}}},
    };
    int count = kStartCount;
    std::vector<std::string> told;
    for (auto& [flag, refs] : steps) {
        // A step whose flag is already false will not run, so its references may stay empty.
        if (this->*flag)
            for (auto& [name, ref] : refs)
                if (!*ref && std::find(told.begin(), told.end(), name) == told.end()) {
                    // Neighbouring steps share display objects, so each name is reported once, at
                    // the highest pending count that uses it: an unset Namber0 is told at 9 and
                    // not again at 8.
                    told.push_back(name);
                    check.error(*this, name,
                                fmt::format("not set, and the step at count {} switches it (set \"mainCount{}\": false if "
                                            "the level never gets there)",
                                            count, count));
                }
        // Lowered for skipped rows too, otherwise the later messages would name the wrong count.
        --count;
    }
    // Checked apart from the table, which holds only SceneObject references.
    if (mainCount1 && !audioEnter) check.error(*this, "audioEnter", "not set, and the last step plays its sound on it");
}
