#pragma once
// Restores the quality indicators from the stored choice when the options screen opens. It leaves
// the engine's level and the store alone.

#include "QualityIndicators.h"

class QallitySet : public QualityIndicators {
public:
    void FirstTick();

    static void describe(auto& c) { QualityIndicators::describe(c); }
};
