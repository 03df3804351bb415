#pragma once
// The first-run button for Russian on "Leng".

#include "FirstRunLanguageButton.h"

class RUSLEN : public FirstRunLanguageButton {
public:
    RUSLEN();
};
