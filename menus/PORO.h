#pragma once
// The options screen's button for Portuguese.

#include "OptionLanguageButton.h"

class PORO : public OptionLanguageButton {
public:
    PORO();
};
