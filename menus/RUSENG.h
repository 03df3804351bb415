#pragma once
// On every translated text: shows the stored language's variant when the text's object starts.

#include <gloam/script_component.h>

namespace gloam {
class SceneCheck;
}

class RUSENG : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> thisObjectENG;
    gloam::Ref<gloam::SceneObject> thisObjectRU;
    gloam::Ref<gloam::SceneObject> thisObjectPOR;

    void FirstTick();
    /// A text whose variants are placed switched on together shows them all at once until a
    /// language is stored (and for ever with none stored).
    void CheckScene(gloam::SceneCheck& check) const;

    static void describe(auto& c) {
        c.field("thisObjectENG", &RUSENG::thisObjectENG);
        c.field("thisObjectRU", &RUSENG::thisObjectRU);
        c.field("thisObjectPOR", &RUSENG::thisObjectPOR);
    }
};
