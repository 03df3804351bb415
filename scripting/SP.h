#pragma once
// Hides its monster when it comes into being and shows it LifeTime seconds of game time later.

#include "MonsterSpawnTimer.h"

class SP : public MonsterSpawnTimer {
public:
    void Created();

    static void describe(auto& c) { MonsterSpawnTimer::describe(c); }
};
