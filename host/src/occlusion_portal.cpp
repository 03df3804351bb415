/*
 * Keeps a portal's open flag and traces real changes only, when tracing is on.
 */
#include <gloam/engine.h>
#include <gloam/occlusion_portal.h>

namespace gloam {

void OcclusionPortal::setOpen(bool open) {
    if (open_ == open) return;
    open_ = open;
    Engine& e = engine();
    if (e.tracing()) e.trace("portal", {{"object", object().name()}, {"open", open_}});
}

}  // namespace gloam
