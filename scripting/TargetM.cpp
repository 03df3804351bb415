/*
 * Sends the message and only then destroys its own object, so each instance sends once.
 */
#include "TargetM.h"

#include <gloam/engine.h>

void TargetM::FirstTick() {
    engine().sendMessage(*Target, TargetMessage, {}, gloam::MessageMode::DontRequireReceiver);
    engine().destroy(object());
}
