#pragma once
// The options screen's "High" quality button.

#include "QualityButton.h"

class High : public QualityButton {
public:
    High();
};
