#pragma once
// The options screen's "Medium" quality button.

#include "QualityButton.h"

class Medium : public QualityButton {
public:
    Medium();
};
