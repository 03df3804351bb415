/*
 * Re-aims the object at the target's current position on each physics step.
 */
#include "facing/Look.h"

using namespace gloam;

namespace Facing {

void Look::PhysicsTick() { transform().lookAt(playerTarget->position(), Vec3::up()); }

}  // namespace Facing
