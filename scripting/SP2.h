#pragma once
// Shows its monster LifeTime seconds of game time after its first frame; it does not hide the
// monster first (the scene places it switched off).

#include "MonsterSpawnTimer.h"

class SP2 : public MonsterSpawnTimer {
public:
    static void describe(auto& c) { MonsterSpawnTimer::describe(c); }
};
