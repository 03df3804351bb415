#pragma once
// Picks one of three variants when it comes into being: switches it on, destroys the other two
// and then its own object. Each variant has a one-in-three chance, and the choice is final.

#include <gloam/script_component.h>

class RandomOBJ : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> c1, c2, c3;

    void Created();

    static void describe(auto& c) {
        c.field("c1", &RandomOBJ::c1);
        c.field("c2", &RandomOBJ::c2);
        c.field("c3", &RandomOBJ::c3);
    }

private:
    int random = 0;  // the variant drawn, 1 to 3
};
