#pragma once
// The same as SP: hides its monster at creation and shows it LifeTime seconds later.

#include "MonsterSpawnTimer.h"

class SP11 : public MonsterSpawnTimer {
public:
    void Created();

    static void describe(auto& c) { MonsterSpawnTimer::describe(c); }
};
