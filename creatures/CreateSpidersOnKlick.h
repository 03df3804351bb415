#pragma once
// CreateSpidersOnKlick: while the pointer (or a finger) is held down, creates a copy of
// `ObjectToCreate` every tick where the main camera's ray through the pointer meets a collider.
//
// `MaxLiveCopies` (0: no limit) bounds what a held finger can make: while that many of its copies
// are still in the scene it makes no more, so a finger held for minutes cannot fill a level (the
// nest has `MaxSpiderAmount` for the same reason). Each copy is traced as "spider" {"object",
// "action": "created", "detail"}; the limit, once it is reached, as a plain log line.

#include <gloam/script_component.h>

#include <vector>

class CreateSpidersOnKlick : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> ObjectToCreate;  // what to create (a template)
    int MaxLiveCopies = 0;                           // copies alive at once; 0 or less: no limit

    void Tick();

    static void describe(auto& c) {
        c.field("ObjectToCreate", &CreateSpidersOnKlick::ObjectToCreate);
        c.field("MaxLiveCopies", &CreateSpidersOnKlick::MaxLiveCopies);
    }

private:
    bool reported = false;      // a missing template or camera was logged
    bool limitTold = false;     // the limit was logged since the last copy
    std::vector<gloam::Ref<gloam::SceneObject>> copies;  // this clicker's copies still alive
    bool atLimit();
    void reportOnce(const char* what);
};
