/*
 * Sets all eight indicator objects from one choice, matched by its stored seting value, not its
 * engine level. A value matching none of the four would show every unselected form.
 */
#include "QualityIndicators.h"

void QualityIndicators::showSelected(const game::QualityChoice& choice) {
    const bool low = choice.seting == game::Quality::Low.seting;
    const bool medium = choice.seting == game::Quality::Medium.seting;
    const bool high = choice.seting == game::Quality::High.seting;
    const bool ultra = choice.seting == game::Quality::Ultra.seting;
    LOWON->setActive(low);
    MediumON->setActive(medium);
    HIGHON->setActive(high);
    ULTRAON->setActive(ultra);
    LOWOFF->setActive(!low);
    MediumOFF->setActive(!medium);
    HIGHONOFF->setActive(!high);
    ULTRAOFF->setActive(!ultra);
}
