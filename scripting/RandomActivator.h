#pragma once
// Switches on a few objects picked at random from a list, once, when it comes into being. Objects
// not picked are left as they are.

#include <gloam/script_component.h>

#include <vector>

class RandomActivator : public gloam::ScriptComponent {
public:
    void Created();

    static void describe(auto& c) {
        c.field("objectsCountToBeActivated", &RandomActivator::objectsCountToBeActivated);
        c.field("objectsToActivate", &RandomActivator::objectsToActivate);
    }

private:
    int objectsCountToBeActivated = 1;
    std::vector<gloam::Ref<gloam::SceneObject>> objectsToActivate;
};
