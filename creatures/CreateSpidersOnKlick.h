#pragma once
// CreateSpidersOnKlick: while the pointer (or a finger) is held down, creates a copy of
// `ObjectToCreate` every tick where the main camera's ray through the pointer meets a collider.
//
// Each copy is traced as "spider" {"object", "action": "created", "detail"}.

#include <gloam/script_component.h>

class CreateSpidersOnKlick : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> ObjectToCreate;  // what to create (a template)

    void Tick();

    static void describe(auto& c) { c.field("ObjectToCreate", &CreateSpidersOnKlick::ObjectToCreate); }

private:
    bool reported = false;  // a missing template or camera was logged
    void reportOnce(const char* what);
};
