/*
 * Reports to the engine trace when a camera effect is switched on or off.
 */
#include <gloam/camera_effects.h>
#include <gloam/engine.h>

namespace gloam {

void CameraEffect::enabledChanged() {
    Engine& e = engine();
    if (e.tracing())
        e.trace("effect", {{"object", object().name()}, {"effect", classInfo().name}, {"enabled", enabled()}});
}

}  // namespace gloam
