#pragma once
// One step of a level's collectables quest that the level shows: once LevelQest.mainCount is at
// `count` or below, the objects of `switchOn` are switched on and those of `switchOff` off, once
// for the life of the component. A level lays its counter display and its task texts out as
// objects and gives each count a step, the way the totem quest's display steps through its
// objects (a count passed over within one frame still takes its step, late).
//
// Put it on an object that stays on; several steps may share one object.

#include <gloam/script_component.h>

#include <vector>

class LevelQestStep : public gloam::ScriptComponent {
public:
    int count = 0;  // the countdown's value (25 before anything is found) at which it acts; 0 or less: never
    std::vector<gloam::Ref<gloam::SceneObject>> switchOn, switchOff;

    void Tick();

    static void describe(auto& c) {
        c.field("count", &LevelQestStep::count);
        c.field("switchOn", &LevelQestStep::switchOn);
        c.field("switchOff", &LevelQestStep::switchOff);
    }

private:
    bool done = false;
};
