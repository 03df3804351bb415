#pragma once
// KeyScript: a key lying in the level. When an object tagged PlayerTag walks into the key's trigger
// volume, the key unlocks the key lock of the door package's door on `Door` and removes itself.
//
// The field `Door` is the door package's door object, unrelated to the hinged ::Door script.

#include <gloam/collider.h>
#include <gloam/script_component.h>

#include <string>

class KeyScript : public gloam::ScriptComponent {
public:
    std::string PlayerTag = "Player";
    gloam::Ref<gloam::SceneObject> Door;  // carries the door package's KeyedDoor

    void VolumeEntered(gloam::Collider& other);

    static void describe(auto& c) {
        c.field("PlayerTag", &KeyScript::PlayerTag);
        c.field("Door", &KeyScript::Door);
    }

private:
    void GetKey();
};
