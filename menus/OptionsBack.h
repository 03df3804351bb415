#pragma once
// The options screen's back button: shows the menu panel and hides the options panel.

#include "PanelSwitchButton.h"

class OptionsBack : public PanelSwitchButton {
public:
    OptionsBack() : PanelSwitchButton(false) {}
};
