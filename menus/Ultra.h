#pragma once
// The options screen's "Ultra" quality button.

#include "QualityButton.h"

class Ultra : public QualityButton {
public:
    Ultra();
};
