#pragma once
// The options screen's quality indicators: a selected and an unselected form for each of the four
// choices. The quality buttons and QallitySet share them and switch them the same way.

#include "GameSettings.h"

#include <gloam/script_component.h>

class QualityIndicators : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> LOWON, MediumON, HIGHON, ULTRAON;
    gloam::Ref<gloam::SceneObject> LOWOFF, MediumOFF, HIGHONOFF, ULTRAOFF;

    static void describe(auto& c) {
        c.field("LOWON", &QualityIndicators::LOWON);
        c.field("MediumON", &QualityIndicators::MediumON);
        c.field("HIGHON", &QualityIndicators::HIGHON);
        c.field("ULTRAON", &QualityIndicators::ULTRAON);
        c.field("LOWOFF", &QualityIndicators::LOWOFF);
        c.field("MediumOFF", &QualityIndicators::MediumOFF);
        c.field("HIGHONOFF", &QualityIndicators::HIGHONOFF);
        c.field("ULTRAOFF", &QualityIndicators::ULTRAOFF);
    }

protected:
    /// Shows `choice` as the selected one: selected forms first (Low, Medium, High, Ultra), then
    /// the unselected forms in the same order.
    void showSelected(const game::QualityChoice& choice);
};
