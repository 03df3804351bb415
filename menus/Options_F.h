#pragma once
// The main menu's options button: hides the menu panel and shows the options panel.

#include "PanelSwitchButton.h"

class Options_F : public PanelSwitchButton {
public:
    Options_F() : PanelSwitchButton(true) {}
};
