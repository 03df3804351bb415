#pragma once
// On every translated text: shows the stored language's variant when the text's object starts.

#include <gloam/script_component.h>

class RUSENG : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> thisObjectENG;
    gloam::Ref<gloam::SceneObject> thisObjectRU;
    gloam::Ref<gloam::SceneObject> thisObjectPOR;

    void FirstTick();

    static void describe(auto& c) {
        c.field("thisObjectENG", &RUSENG::thisObjectENG);
        c.field("thisObjectRU", &RUSENG::thisObjectRU);
        c.field("thisObjectPOR", &RUSENG::thisObjectPOR);
    }
};
