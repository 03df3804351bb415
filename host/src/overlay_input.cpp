#include <gloam/input.h>
#include <gloam/overlay.h>

#include <algorithm>
#include <utility>

namespace gloam {

void Overlay::beginPass(OverlayPass p) {
    pass_ = p;
    lists_[int(p)].clear();  // keeps its capacity: no allocation in steady state
}

void Overlay::drawTexture(Rect r, const std::string& texture) {
    DrawCommand& c = lists_[int(pass_)].emplace_back();
    c.kind = DrawCommand::Kind::Texture;
    c.rect = r;
    c.color = color_;
    c.depth = depth_;
    c.texture = texture;
}

void Overlay::label(Rect r, const std::string& text) {
    DrawCommand& c = lists_[int(pass_)].emplace_back();
    c.kind = DrawCommand::Kind::Label;
    c.rect = r;
    c.color = color_;
    c.depth = depth_;
    c.text = text;
}

void Overlay::label(Rect r, const std::string& text, const TextStyle& style) {
    label(r, text);
    DrawCommand& c = lists_[int(pass_)].back();
    c.style = style;
    c.color = style.textColor;
}

void Overlay::debugLine(Vec3 from, Vec3 to, Rgba color) {
    DrawCommand& c = lists_[int(pass_)].emplace_back();
    c.kind = DrawCommand::Kind::Line;
    c.from = from;
    c.to = to;
    c.color = color;
}

void Overlay::debugSphere(Vec3 centre, float radius, Rgba color) {
    DrawCommand& c = lists_[int(pass_)].emplace_back();
    c.kind = DrawCommand::Kind::Sphere;
    c.from = centre;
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
    pressed_ = pointerHeld_ && !wasHeld_;
    wasHeld_ = pointerHeld_;
}

std::vector<Ref<SceneObject>> Input::takeTaps() { return std::exchange(taps_, {}); }

}  // namespace gloam
