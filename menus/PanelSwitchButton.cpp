/*
 * Switches between menu and options, deriving both panels' states from one flag.
 */
#include "PanelSwitchButton.h"

void PanelSwitchButton::Tapped() {
    Sound->clip = touchSound;
    Sound->PlayOneShot(touchSound, 1.0f);
    Menu->setActive(!showsOptions_);
    Options->setActive(showsOptions_);
}
