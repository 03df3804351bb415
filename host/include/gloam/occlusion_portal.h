#pragma once
// OcclusionPortal: a visibility gate in a doorway for occlusion culling. Open, the renderer sees
// through the doorway; shut, what lies behind it is culled. Headless only the flag is kept; each
// change is traced as "portal" {"object", "open"}.

#include <gloam/script_component.h>

namespace gloam {

class OcclusionPortal : public ScriptComponent {
public:
    bool open() const { return open_; }
    /// Opens or shuts the gate; setting the flag it already has does nothing.
    void setOpen(bool open);

    static void describe(auto& c) { c.field("open", &OcclusionPortal::open_); }

private:
    bool open_ = true;
};

}  // namespace gloam
