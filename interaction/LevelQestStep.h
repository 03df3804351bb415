#pragma once
// One step of a level's quest that the level shows: once the quest's countdown (`counter`:
// "LevelQest.mainCount", the collectables, or "PicapTotemL.mainCount", the totems) is at `count`
// or below, the objects of `switchOn` are switched on and those of `switchOff` off, once for the
// life of the component. A level lays its counter display and its task texts out as objects and
// gives each count a step, the way the totem quest's display steps through its objects (a count
// passed over within one frame still takes its step, late). An unknown counter is reported once
// and the step never acts.
//
// Put it on an object that stays on; several steps may share one object.

#include <gloam/script_component.h>

#include <string>
#include <vector>

class LevelQestStep : public gloam::ScriptComponent {
public:
    std::string counter = "LevelQest.mainCount";
    int count = 0;  // the countdown's value (25, 9 before anything is found) at which it acts; 0 or less: never
    std::vector<gloam::Ref<gloam::SceneObject>> switchOn, switchOff;

    void Tick();

    static void describe(auto& c) {
        c.field("counter", &LevelQestStep::counter);
        c.field("count", &LevelQestStep::count);
        c.field("switchOn", &LevelQestStep::switchOn);
        c.field("switchOff", &LevelQestStep::switchOff);
    }

private:
    [[gnu::noinline]] void lookUpCounter();
    [[gnu::noinline]] void act();

    bool done = false;
    bool looked = false;              // `counter` was looked up (at the first tick that reads it)
    const int* countdown = nullptr;   // what it names; null for an unknown one, logged once
};
