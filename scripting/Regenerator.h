#pragma once
// Heals the Destructable on its own object by `amount` health per second of game time. A thing at
// zero health stays dead; any health above zero regrows up to full.

#include "Destructable.h"

#include <gloam/script_component.h>

class Regenerator : public gloam::ScriptComponent {
public:
    void Activated();
    void Tick();

    static void describe(auto& c) { c.field("amount", &Regenerator::amount); }

private:
    float amount = 1;  // health per second
    gloam::Ref<Decorations::Destructable> destructable;
    bool reportedMissing_ = false;
};
