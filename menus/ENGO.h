#pragma once
// The options screen's button for English.

#include "OptionLanguageButton.h"

class ENGO : public OptionLanguageButton {
public:
    ENGO();
};
