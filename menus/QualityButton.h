#pragma once
// What the four quality buttons share: a click, the engine's quality level switched, the choice
// stored under "seting" and the indicators switched. Low, Medium, High and Ultra differ only in
// their choice.

#include "QualityIndicators.h"

#include <gloam/sound.h>

class QualityButton : public QualityIndicators {
public:
    gloam::SoundClip touchSound;
    gloam::Ref<gloam::SoundEmitter> Sound;

    void Tapped();

    static void describe(auto& c) {
        QualityIndicators::describe(c);
        c.field("touchSound", &QualityButton::touchSound);
        c.field("Sound", &QualityButton::Sound);
    }

protected:
    explicit QualityButton(const game::QualityChoice& choice) : choice_(choice) {}

private:
    game::QualityChoice choice_;
};
