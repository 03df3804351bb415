#include "InteractionScripts.h"

#include "CharacteLamp.h"
#include "Flashlight.h"
#include "Lamp.h"

#include <gloam/registry.h>

void registerInteractionScripts(gloam::ScriptRegistry& registry) {
    registry.add<Flashlight>("Flashlight");
    registry.add<Lamp>("Lamp");
    registry.add<CharacteLamp>("CharacteLamp");
}
