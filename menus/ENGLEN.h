#pragma once
// The first-run button for English on "Leng".

#include "FirstRunLanguageButton.h"

class ENGLEN : public FirstRunLanguageButton {
public:
    ENGLEN();
};
