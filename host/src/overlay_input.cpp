/*
 * Collects overlay draw commands per pass into lists whose entries are reused, and turns raw input
 * into state that holds still for a frame. A draw method takes a blank command from next, in the
 * pass beginPass chose last, and fills in its own fields. Input is double-buffered: what gathered
 * in slot 1 is read from slot 0 after beginFrame.
 */
#include <gloam/input.h>
#include <gloam/overlay.h>

#include <algorithm>
#include <utility>

namespace gloam {

void Overlay::beginPass(OverlayPass p) {
    pass_ = p;
    // Only the count goes back to zero; the old commands stay in the list for next to reuse.
    counts_[int(p)] = 0;
}

DrawCommand& Overlay::next(DrawCommand::Kind kind) {
    auto& list = lists_[int(pass_)];
    size_t& n = counts_[int(pass_)];
    if (n == list.size()) list.emplace_back();
    DrawCommand& c = list[n++];
    c.kind = kind;
    c.rect = {};
    c.color = color_;
    c.depth = depth_;
    c.texture.clear();
    c.text.clear();
    c.style = {};
    c.from = c.to = {};
    return c;
}

void Overlay::drawTexture(Rect r, const std::string& texture) {
    DrawCommand& c = next(DrawCommand::Kind::Texture);
    c.rect = r;
    c.texture = texture;
}

void Overlay::label(Rect r, const std::string& text) {
    DrawCommand& c = next(DrawCommand::Kind::Label);
    c.rect = r;
    c.text = text;
}

void Overlay::label(Rect r, const std::string& text, const TextStyle& style) {
    DrawCommand& c = next(DrawCommand::Kind::Label);
    c.rect = r;
    c.text = text;
    c.style = style;
    c.color = style.textColor;
}

void Overlay::debugLine(Vec3 from, Vec3 to, Rgba color) {
    DrawCommand& c = next(DrawCommand::Kind::Line);
    c.from = from;
    c.to = to;
    c.color = color;
}

void Overlay::debugSphere(Vec3 centre, float radius, Rgba color) {
    DrawCommand& c = next(DrawCommand::Kind::Sphere);
    c.from = centre;
    // The radius travels in to.x, so a radius of 2 gives {2, 0, 0}.
    c.to = {radius, 0, 0};
    c.color = color;
}

bool Input::keyDown(std::string_view key) const {
    return std::find(keys_[0].begin(), keys_[0].end(), key) != keys_[0].end();
}

void Input::beginFrame() {
    keys_[0].clear();
    std::swap(keys_[0], keys_[1]);
    accel_[0].clear();
    std::swap(accel_[0], accel_[1]);
    // Held now but not at the last call means pressed, so wasHeld_ must be updated after both
    // tests.
    pressed_ = pointerHeld_ && !wasHeld_;
    released_ = !pointerHeld_ && wasHeld_;
    wasHeld_ = pointerHeld_;
}

std::vector<Input::Message> Input::takeMessages() { return std::exchange(messages_, {}); }

std::vector<Ref<SceneObject>> Input::takeTaps() { return std::exchange(taps_, {}); }

}  // namespace gloam
