#pragma once
// The results screen's two controls appear five seconds after it opens.

#include <gloam/script_component.h>

class END : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> BattnLogo, BattnCey;

    void FirstTick();
    gloam::Sequence taymer();

    static void describe(auto& c) {
        c.field("BattnLogo", &END::BattnLogo);
        c.field("BattnCey", &END::BattnCey);
    }
};
