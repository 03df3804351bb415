#pragma once
// Facing::Look: keeps its object turned towards a target object, its forward axis pointing at the
// target with the world's up as up, at every physics step. Scene type "Facing.Look".
//
// Naming: the gaze script of the same name is ::Look (interaction/Look.h, scene type "Look").

#include <gloam/script_component.h>

namespace Facing {

class Look : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::TransformNode> playerTarget;

    void PhysicsTick();

    static void describe(auto& c) { c.field("playerTarget", &Look::playerTarget); }
};

}  // namespace Facing
