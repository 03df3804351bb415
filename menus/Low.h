#pragma once
// The options screen's "Low" quality button.

#include "QualityButton.h"

class Low : public QualityButton {
public:
    Low();
};
