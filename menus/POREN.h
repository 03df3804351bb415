#pragma once
// The first-run button for Portuguese on "Leng".

#include "FirstRunLanguageButton.h"

class POREN : public FirstRunLanguageButton {
public:
    POREN();
};
