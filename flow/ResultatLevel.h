#pragma once
// The results screen ("Rezultat"): a first panel, a fade over which it is hidden, then one of four
// rating displays chosen by the stored shake count.

#include <gloam/script_component.h>

class ResultatLevel : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> Konec;  // shown for the first three seconds
    gloam::Ref<gloam::SceneObject> REZ1, REZ2, REZ3, REZ4;  // calmest to most frightened

    /// Upper bounds (exclusive) of the counts rated REZ1, REZ2 and REZ3; the rest is REZ4.
    static constexpr int kCalmBelow = 5, kUneasyBelow = 9, kScaredBelow = 16;

    void FirstTick();
    gloam::Sequence RES();
    /// Shows the display for the stored "AccelerationCounter" (absent: 0).
    void RES2();

    static void describe(auto& c) {
        c.field("Konec", &ResultatLevel::Konec);
        c.field("REZ1", &ResultatLevel::REZ1);
        c.field("REZ2", &ResultatLevel::REZ2);
        c.field("REZ3", &ResultatLevel::REZ3);
        c.field("REZ4", &ResultatLevel::REZ4);
        c.operation("RES2", &ResultatLevel::RES2);
    }
};
