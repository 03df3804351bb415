#pragma once
// TextLabel: a text label of the engine's user interface (a line of text on a canvas). Headless
// it is not drawn; its text is kept so tests, tools and `inspect` can read it. A `page` (a note's
// page) is drawn over the middle of the picture rather than as a line (docs/rendering.md).

#include <gloam/script_component.h>

#include <string>

namespace gloam {

class TextLabel : public ScriptComponent {
public:
    std::string text;
    bool page = false;  // drawn as a page over the picture's middle, not as a caption or HUD line

    void setText(std::string t) { text = std::move(t); }

    static void describe(auto& c) {
        c.field("text", &TextLabel::text);
        c.field("page", &TextLabel::page);
    }
};

}  // namespace gloam
