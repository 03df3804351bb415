#pragma once
// The options screen's button for Russian.

#include "OptionLanguageButton.h"

class RUSO : public OptionLanguageButton {
public:
    RUSO();
};
