#pragma once
// Sensor: the common base of the creature senses (damage, sight, hearing, touch).

#include <gloam/script_component.h>

// The base has no fields and no behaviour of its own (its FirstTick and Tick would do nothing,
// so it declares none and is never ticked).
class Sensor : public gloam::ScriptComponent {};
