#pragma once
// TextLabel: a text label of the engine's user interface (a line of text on a canvas). Headless
// it is not drawn; its text is kept so tests, tools and `inspect` can read it.

#include <gloam/script_component.h>

#include <string>

namespace gloam {

class TextLabel : public ScriptComponent {
public:
    std::string text;

    void setText(std::string t) { text = std::move(t); }

    static void describe(auto& c) { c.field("text", &TextLabel::text); }
};

}  // namespace gloam
