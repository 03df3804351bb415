#pragma once
// Lowers the rendering resolution on large displays by its own fixed mapping (which differs from
// GraphicsInitializator's), keeping the display's resolution text in `rez`.

#include <gloam/script_component.h>

#include <string>

class ResolAND : public gloam::ScriptComponent {
public:
    std::string rez;  // the display resolution as text, "1920x1080"

    void Created();

    static void describe(auto& c) { c.field("rez", &ResolAND::rez); }
};
