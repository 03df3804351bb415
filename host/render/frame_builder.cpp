#include "frame_builder.h"

#include "engine_impl.h"

#include <gloam/camera.h>
#include <gloam/camera_effects.h>
#include <gloam/collider.h>
#include <gloam/light.h>
#include <gloam/renderer.h>
#include <gloam/text_label.h>
#include <gloam/touch_button.h>

#include <algorithm>
#include <cmath>

namespace gloam::render {

namespace {

constexpr Rgba kGrey{0.55f, 0.55f, 0.55f, 1};        // the greybox
constexpr Rgba kBoardPanel{0.16f, 0.14f, 0.13f, 1};  // menu boards' panels
constexpr float kFarLimit = 200.0f;                  // nothing is seen farther in these rooms
constexpr float kAmbient = 0.012f, kFog = 0.1f;      // a lit view's light everywhere; its fog per metre
constexpr float kEyeLight = 0.18f, kEyeLightRange = 6.0f;  // the viewer's own faint light, gone at 6 m

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
Rgba saturate(Rgba c) { return {clamp01(c.r), clamp01(c.g), clamp01(c.b), clamp01(c.a)}; }

float maxAbs(Vec3 v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

// The normal matrix of rotation * scale: rotation * scale^-1.
void normalMatrix(Quat q, Vec3 s, float out[9]) {
    const Vec3 axes[3] = {q * Vec3{s.x != 0 ? 1 / s.x : 0, 0, 0}, q * Vec3{0, s.y != 0 ? 1 / s.y : 0, 0},
                          q * Vec3{0, 0, s.z != 0 ? 1 / s.z : 0}};
    for (int c = 0; c < 3; ++c) out[c * 3 + 0] = axes[c].x, out[c * 3 + 1] = axes[c].y, out[c * 3 + 2] = axes[c].z;
}

bool inSubtreeTagged(const SceneObject& o, std::string_view tag) {
    for (const SceneObject* p = &o; p; p = p->parent())
        if (p->compareTag(tag)) return true;
    return false;
}

bool hasTouchButton(const SceneObject& o) {
    for (auto& c : o.components())
        if (dynamic_cast<const TouchButton*>(c.get())) return true;
    return false;
}

bool onTouchButton(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent())
        if (hasTouchButton(*p)) return true;
    return false;
}

// The text a button shows: its first shown label (its own, else a child's, as a translated
// caption's variant sits below it), else its name.
const TextLabel* buttonLabel(const SceneObject& o) {
    if (o.isDestroyed() || !o.activeInHierarchy()) return nullptr;
    for (auto& c : o.components())
        if (auto* l = dynamic_cast<const TextLabel*>(c.get()); l && l->isActiveAndEnabled() && !l->text.empty()) return l;
    for (const SceneObject* c : o.children())
        if (const TextLabel* l = buttonLabel(*c)) return l;
    return nullptr;
}

}  // namespace

// The pause panel's own labels and buttons show while it is open, the rest of the overlay's while
// it is closed.
bool FrameBuilder::shownInOverlay(const SceneObject& o) const {
    const SceneObject* panel = pausePanel_.get();
    if (!panel) return true;
    bool under = false;
    for (const SceneObject* p = &o; p && !under; p = p->parent()) under = p == panel;
    return under == pausePanelOpen_;
}

void FrameBuilder::setLook(std::string_view className, RenderLook look) {
    looks_[std::string(className)] = std::move(look);
    lookOf_.clear();
}

const RenderLook* FrameBuilder::lookOfObject(const SceneObject& o) {
    for (auto& c : o.components()) {
        const ClassInfo* info = &c->classInfo();
        auto it = lookOf_.find(info);
        if (it == lookOf_.end()) {
            auto l = looks_.find(info->name);
            it = lookOf_.emplace(info, l == looks_.end() ? nullptr : &l->second).first;
        }
        if (it->second) return it->second;
    }
    return nullptr;
}

bool FrameBuilder::followsCamera(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent())
        if (const RenderLook* l = lookOfObject(*p); l && l->lightsFollowCamera) return true;
    return false;
}

void FrameBuilder::warnOnce(const std::string& key, const std::string& message) {
    if (warned_.emplace(key, true).second) engine_.log().warning("{}", message);
}

bool FrameBuilder::visible(Vec3 c, float r) const {
    for (const auto& p : planes_)
        if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -r) return false;
    return true;
}

bool FrameBuilder::shapeMesh(std::string_view shape, Vec3 size, uint32_t& mesh, Vec3& scale) {
    scale = size;
    if (shape == "box") mesh = MeshLibrary::kBox;
    else if (shape == "sphere") mesh = MeshLibrary::kSphere, scale = Vec3{size.x, size.x, size.x};
    else if (shape == "plane") mesh = MeshLibrary::kPlane;
    else if (shape == "capsule") mesh = meshes_.capsule(size.x * 0.5f, size.y), scale = Vec3::one();
    else {
        std::string error;
        if (!meshes_.model(engine_.config().scenesDir / std::filesystem::path(std::string(shape)), mesh, error)) {
            warnOnce(std::string(shape), "renderer: " + error + "; drawn as a box");
            mesh = MeshLibrary::kBox;
        }
    }
    return true;
}

void FrameBuilder::addShape(uint32_t mesh, const Mat4& world, Vec3 scale, Quat rotation, const Rgba& color, float glow,
                            const Renderer* renderer, FrameDesc& out) {
    const Vec3 centre = transformPoint(world, {});
    const float radius = meshes_.mesh(mesh).radius * maxAbs(scale);
    if (!visible(centre, radius)) {
        ++out.culled;
        return;
    }
    DrawItem& d = out.items.emplace_back();
    d.mesh = mesh;
    d.model = world;
    normalMatrix(rotation, scale, d.normal);
    d.color = saturate(color);
    d.glow = glow;
    d.dissolve = -1;
    if (renderer) {
        if (const Material* m = renderer->sharedMaterial();
            m && m->shader.find("Dissolve") != std::string::npos && m->hasFloat("_DissolvePower")) {
            // The scripts run the power down from 0.65 (whole) and stop below 0.2 (gone).
            d.dissolve = clamp01((0.65f - m->getFloat("_DissolvePower")) / 0.45f);
            d.edgeColor = saturate(m->getColor("_DissolveEmissionColor"));
            d.noiseOffset = m->getTextureOffset("_DissolveTex");
        }
    }
}

void FrameBuilder::addCollider(const Collider& c, const Mat4& objectWorld, Vec3 scale, Quat rotation, const Rgba& color,
                               float glow, const Renderer* renderer, FrameDesc& out) {
    uint32_t mesh = MeshLibrary::kBox;
    Vec3 local = c.size;
    switch (c.shape) {
        case ColliderShape::Box: break;
        case ColliderShape::Sphere: mesh = MeshLibrary::kSphere, local = Vec3::one() * (2 * c.radius); break;
        case ColliderShape::Capsule: mesh = meshes_.capsule(c.radius, c.height), local = Vec3::one(); break;
        case ColliderShape::Mesh:
            if (c.vertices.empty() || c.triangles.size() < 3) return;
            mesh = meshes_.colliderMesh(c.slot(), c.vertices, c.triangles), local = Vec3::one();
            break;
    }
    const Mat4 world = objectWorld * trs(c.center, {}, local);
    addShape(mesh, world, {scale.x * local.x, scale.y * local.y, scale.z * local.z}, rotation, color, glow, renderer, out);
}

void FrameBuilder::boardBounds(const SceneObject& o, Bounds& b) const {
    if (o.isDestroyed() || !o.activeInHierarchy()) return;
    for (auto& c : o.components())
        if (dynamic_cast<const Collider*>(c.get()) || dynamic_cast<const TextLabel*>(c.get()) ||
            dynamic_cast<const Renderer*>(c.get())) {
            const Vec3 p = o.transform().position();
            b.lo = {std::min(b.lo.x, p.x), std::min(b.lo.y, p.y), std::min(b.lo.z, p.z)};
            b.hi = {std::max(b.hi.x, p.x), std::max(b.hi.y, p.y), std::max(b.hi.z, p.z)};
            b.any = true;
            break;
        }
    for (const SceneObject* c : o.children()) boardBounds(*c, b);
}

void FrameBuilder::walk(SceneObject& o, FrameDesc& out) {
    if (o.isDestroyed()) return;
    addObject(o, out);
    for (SceneObject* c : o.children()) walk(*c, out);
}

void FrameBuilder::addObject(SceneObject& o, FrameDesc& out) {
    if (!o.activeInHierarchy()) return;
    const RenderLook* look = nullptr;
    const Renderer* renderer = nullptr;
    const Collider* firstCollider = nullptr;
    const Light* ownLight = nullptr;
    bool anyShape = false;
    for (auto& c : o.components()) {
        ScriptComponent* s = c.get();
        if (auto* r = dynamic_cast<Renderer*>(s)) {
            if (!renderer) renderer = r;
        } else if (auto* col = dynamic_cast<Collider*>(s)) {
            if (!firstCollider) firstCollider = col;
            anyShape = true;
        } else if (auto* light = dynamic_cast<Light*>(s)) {
            if (!ownLight) ownLight = light;
            if (!light->isLit() || lightScratch_.size() >= 256) continue;
            LightItem& l = lightScratch_.emplace_back();
            l.type = light->kind == LightKind::Spot ? LightType::Spot
                     : light->kind == LightKind::Directional ? LightType::Directional : LightType::Point;
            if (followsCamera(o)) {
                // The torch: from just below the eye, along the view.
                l.position = eye_ + (eyeRotation_ * Vec3{0.1f, -0.15f, 0});
                l.direction = eyeRotation_ * Vec3::forward();
            } else {
                l.position = o.transform().position();
                l.direction = o.transform().forward();
            }
            l.color = Vec3{light->color.r, light->color.g, light->color.b} * light->intensity;
            l.range = std::max(light->range, 0.01f);
            const float half = std::clamp(light->spotAngle, 1.0f, 179.0f) * 0.5f * kDegToRad;
            l.cosOuter = std::cos(half);
            l.cosInner = std::cos(half * 0.75f);
        } else if (auto* label = dynamic_cast<TextLabel*>(s)) {
            if (label->isActiveAndEnabled() && !label->text.empty()) {
                const bool hud = inSubtreeTagged(o, "OVLY");
                captions_.push_back({label, hud, hud && onTouchButton(o), o.transform().position()});
            }
        } else if (auto* button = dynamic_cast<TouchButton*>(s)) {
            if (button->isActiveAndEnabled() && inSubtreeTagged(o, "OVLY")) buttons_.push_back(&o);
        }
    }
    if (o.compareTag("OVLY")) touchControls_ = true;
    look = lookOfObject(o);
    if (ownLight && ownLight->isLit() && ownLight->kind != LightKind::Directional && !anyShape && !renderer &&
        !(look && look->shape != RenderShape::None) && !followsCamera(o)) {
        // A light shows where it is: a small bulb glowing as bright as the light is now.
        const float k = std::min(1.0f, ownLight->intensity);
        const Rgba c{ownLight->color.r * k, ownLight->color.g * k, ownLight->color.b * k, 1};
        const Vec3 at = o.transform().position();
        addShape(MeshLibrary::kSphere, trs(at, {}, Vec3::one() * 0.15f), Vec3::one() * 0.15f, {}, c, 1, nullptr, out);
    }
    // The eye sits inside the first-person body: the drawing camera's object and its ancestors
    // show nothing of themselves.
    for (const SceneObject* p = eyeObject_; p; p = p->parent())
        if (p == &o) return;
    // The overlay's controls are drawn as controls, not as things in the room; a board (a menu)
    // shows its buttons where they are. A touch target in the room (a handle, a totem, a note)
    // is a thing in the room.
    if (!board_ && inSubtreeTagged(o, "OVLY")) return;
    if (!renderer && !anyShape && !(look && look->shape != RenderShape::None)) return;
    if (renderer && !renderer->isVisible()) return;  // a switched-off renderer hides its object

    const TransformNode& t = o.transform();
    const Vec3 scale = t.lossyScale();
    const Quat rotation = t.rotation();
    const Mat4 world = trs(t.position(), rotation, scale);
    // A part without a look of its own (a totem's lying form, a drawer's handle) takes the colour
    // of the nearest holder whose look is a colour alone.
    const RenderLook* tint = look;
    for (const SceneObject* p = o.parent(); !tint && p; p = p->parent())
        if (const RenderLook* l = lookOfObject(*p)) {
            if (l->shape != RenderShape::None || l->lightsFollowCamera) break;  // a figure's part keeps its own
            tint = l;
        }
    Rgba color = tint ? tint->color : board_ ? kBoardPanel : kGrey;
    const float glow = look && look->glows ? 1.0f : 0.0f;
    if (renderer)
        if (const Material* m = renderer->sharedMaterial(); m && m->colors.contains("_Color")) color = m->getColor("_Color");

    auto drawLook = [&](RenderShape shape, Vec3 size, Vec3 center, const std::string& model) {
        static constexpr std::string_view names[] = {"", "box", "sphere", "capsule", "plane"};
        uint32_t mesh;
        Vec3 meshScale;
        shapeMesh(shape == RenderShape::Model ? std::string_view(model) : names[int(shape)], size, mesh, meshScale);
        const Mat4 w = world * trs(center, {}, meshScale);
        addShape(mesh, w, {scale.x * meshScale.x, scale.y * meshScale.y, scale.z * meshScale.z}, rotation, color, glow,
                 renderer, out);
    };
    if (renderer && !renderer->shape.empty()) {
        uint32_t mesh;
        Vec3 meshScale;
        shapeMesh(renderer->shape, renderer->size, mesh, meshScale);
        const Mat4 w = world * trs(renderer->center, {}, meshScale);
        addShape(mesh, w, {scale.x * meshScale.x, scale.y * meshScale.y, scale.z * meshScale.z}, rotation, color, glow,
                 renderer, out);
    } else if (look && look->shape != RenderShape::None) {
        drawLook(look->shape, look->size, look->center, look->model);
    } else if (renderer) {
        if (firstCollider) addCollider(*firstCollider, world, scale, rotation, color, glow, renderer, out);
        else drawLook(RenderShape::Box, Vec3::one(), {}, {});
    } else {
        for (auto& c : o.components())
            if (auto* col = dynamic_cast<const Collider*>(c.get()); col && col->participates() && !col->isTrigger)
                addCollider(*col, world, scale, rotation, color, glow, nullptr, out);
    }
}

void FrameBuilder::build(int width, int height, FrameDesc& out) {
    width_ = width, height_ = height;
    out.items.clear();
    out.lights.clear();
    out.overlay.clear();
    out.buttons.clear();
    out.stick = out.look = {};
    out.culled = 0;
    out.post = {};
    captions_.clear();
    buttons_.clear();
    lightScratch_.clear();
    touchControls_ = false;
    out.time = float(engine_.clock().unscaledTime());
    const float aspect = float(width) / float(std::max(height, 1));

    // The view: the drawing camera, or with none (menus, captions) a board seen from the front
    // that frames every active shape and label.
    Ref<Camera> camRef = Camera::drawing();
    const Camera* cam = camRef.get();
    board_ = cam == nullptr;
    eyeObject_ = cam ? &cam->object() : nullptr;
    float fov = 60, nearClip = 0.3f, farClip = kFarLimit;
    if (cam) {
        eye_ = cam->transform().position();
        eyeRotation_ = cam->transform().rotation();
        fov = std::clamp(cam->fieldOfView, 1.0f, 179.0f);
        nearClip = std::max(cam->nearClipPlane, 0.01f);
        farClip = std::clamp(cam->farClipPlane, nearClip + 0.1f, kFarLimit);
        // Dark rooms a player can still find the way in on a phone: a little ambient light, the
        // viewer's own faint light that shows the shape of what is within a few metres, fog
        // towards black, and the picture encoded for the screen (without it the dark is crushed
        // to black). Drawing only: nothing the game simulates depends on it.
        out.ambient = kAmbient;
        out.fogDensity = kFog;
        out.eyeLight = kEyeLight, out.eyeLightRange = kEyeLightRange;
        out.encode = 1 / 2.2f;
    } else {
        Bounds b;
        for (SceneObject* root : engine_.impl().roots) boardBounds(*root, b);
        Vec3 lo = b.lo, hi = b.hi;
        const bool any = b.any;
        if (!any) lo = hi = Vec3{};
        const Vec3 c = (lo + hi) * 0.5f;
        const float t = std::tan(30 * kDegToRad);
        const float halfH = (hi.y - lo.y) * 0.5f + 1, halfW = (hi.x - lo.x) * 0.5f + 2;
        const float dist = std::max(halfH / t, halfW / (t * aspect)) * 1.1f;
        eye_ = {c.x, c.y, lo.z - dist};
        eyeRotation_ = {};
        farClip = dist + (hi.z - lo.z) + 20;
        out.ambient = 0.9f;
        out.fogDensity = 0;
        out.eyeLight = 0, out.encode = 1;
    }
    out.eye = eye_;
    out.from = {board_, {eye_, eyeRotation_, fov, nearClip, aspect}, farClip};
    out.view = viewMatrix(eye_, eyeRotation_);
    out.projection = perspective(fov, aspect, nearClip, farClip);
    // Frustum planes of projection * view (pointing inwards).
    const Mat4 vp = out.projection * out.view;
    for (int i = 0; i < 6; ++i) {
        const int row = i / 2;
        const float sign = i % 2 == 0 ? 1.0f : -1.0f;
        float len = 0;
        for (int k = 0; k < 4; ++k) {
            planes_[i][k] = vp.at(3, k) + sign * vp.at(row, k);
            if (k < 3) len += planes_[i][k] * planes_[i][k];
        }
        len = std::sqrt(len);
        for (float& v : planes_[i]) v /= len > 0 ? len : 1;
    }

    // The scene's own root list, walked in place: Engine::forEachObject copies it (an allocation
    // a frame), and nothing changes the scene while a frame is drawn.
    for (SceneObject* root : engine_.impl().roots) walk(*root, out);

    // The lights that reach the view, nearest first when there are more than the shader takes.
    for (const LightItem& l : lightScratch_)
        if (l.type == LightType::Directional || visible(l.position, l.range)) out.lights.push_back(l);
    if (int(out.lights.size()) > kMaxLights) {
        std::partial_sort(out.lights.begin(), out.lights.begin() + kMaxLights, out.lights.end(),
                          [&](const LightItem& a, const LightItem& b) {
                              const float da = a.type == LightType::Directional ? 0 : (a.position - eye_).lengthSquared() - a.range * a.range;
                              const float db = b.type == LightType::Directional ? 0 : (b.position - eye_).lengthSquared() - b.range * b.range;
                              return da < db;
                          });
        out.lights.resize(kMaxLights);
    }

    if (cam) {
        for (auto& c : cam->object().components()) {
            if (!c->isActiveAndEnabled()) continue;
            if (auto* v = dynamic_cast<const VhsTrackingEffect*>(c.get())) out.post.vhs = clamp01(v->strength);
            else if (auto* tv = dynamic_cast<const TvArtefactEffect*>(c.get())) out.post.tv = clamp01(tv->strength);
            else if (auto* f = dynamic_cast<const FilmNoiseEffect*>(c.get()))
                out.post.grain = clamp01(f->grain), out.post.scratches = clamp01(f->scratches);
        }
    }
    buildOverlay(width, height, out);
}

int FrameBuilder::text(std::string_view s, int px, float x, float y, TextAnchor anchor, float maxWidth, Rgba color,
                       FrameDesc& out) {
    // Lines broken at spaces to fit maxWidth; (x, y) is the anchor point of the whole block.
    const float lineHeight = float(px) * 1.25f;
    int lines = 0;
    auto eachLine = [&](auto&& fn) {
        size_t start = 0;
        while (start < s.size()) {
            size_t end = s.size(), lastSpace = std::string_view::npos;
            float w = 0;
            for (size_t i = start; i < s.size();) {
                const size_t at = i;
                if (s[i] == '\n') {
                    end = at;
                    break;
                }
                const uint32_t cp = nextCodepoint(s, i);
                if (cp == ' ') lastSpace = at;
                w = font_.measure(s.substr(start, i - start), px);
                if (w > maxWidth && lastSpace != std::string_view::npos && lastSpace > start) {
                    end = lastSpace;
                    break;
                }
            }
            fn(s.substr(start, end - start));
            start = end < s.size() ? end + 1 : end;
        }
    };
    eachLine([&](std::string_view) { ++lines; });
    const int col = int(anchor) % 3, row = int(anchor) / 3;
    float top = y - (row == 0 ? 0 : row == 1 ? 0.5f : 1.0f) * lineHeight * float(lines);
    eachLine([&](std::string_view line) {
        const float w = font_.measure(line, px);
        const float left = x - (col == 0 ? 0 : col == 1 ? 0.5f : 1.0f) * w;
        font_.layout(line, px, std::round(left), std::round(top + float(px)), color, out.overlay);
        top += lineHeight;
    });
    return lines;
}

void FrameBuilder::buildOverlay(int width, int height, FrameDesc& out) {
    const float W = float(width), H = float(height);
    auto solid = [&](float x0, float y0, float x1, float y1, Rgba c) {
        out.overlay.push_back(OverlayQuad{x0, y0, x1, y1, 0, 0, 0, 0, saturate(c), false});
    };
    auto frameRect = [&](float x0, float y0, float x1, float y1, float t, Rgba c) {
        solid(x0, y0, x1, y0 + t, c), solid(x0, y1 - t, x1, y1, c);
        solid(x0, y0 + t, x0 + t, y1 - t, c), solid(x1 - t, y0 + t, x1, y1 - t, c);
    };

    // The UI's labels: on a board at their place in it; over a camera's picture as captions from
    // the lower middle upwards, the overlay's own (the HUD) down the upper left.
    const int captionPx = std::max(8, height / 30), hudPx = std::max(8, height / 34);
    const Mat4 vp = out.projection * out.view;
    float captionY = H * 0.92f, hudY = H * 0.04f;
    for (auto it = captions_.rbegin(); it != captions_.rend(); ++it) {
        const Caption& c = *it;
        if (board_) {
            const Vec3 p = transformPoint(vp, c.at);
            const float w = vp.at(3, 0) * c.at.x + vp.at(3, 1) * c.at.y + vp.at(3, 2) * c.at.z + vp.at(3, 3);
            if (w <= 0) continue;
            text(c.label->text, captionPx, (p.x / w * 0.5f + 0.5f) * W, (0.5f - p.y / w * 0.5f) * H,
                 TextAnchor::MiddleCenter, W * 0.9f, Rgba::white(), out);
        } else if (!c.hud && !c.label->page) {
            const int lines = text(c.label->text, captionPx, W * 0.5f, captionY, TextAnchor::LowerCenter, W * 0.8f,
                                   {0.95f, 0.93f, 0.88f, 1}, out);
            captionY -= float(captionPx) * (1.25f * float(lines) + 0.35f);
        }
    }
    auto hudLabels = [&] {
        for (const Caption& c : captions_)
            if (!board_ && c.hud && !c.onButton && !c.label->page && shownInOverlay(c.label->object())) {
                const int lines = text(c.label->text, hudPx, W * 0.03f, hudY, TextAnchor::UpperLeft, W * 0.4f, {0.9f, 0.9f, 0.9f, 1}, out);
                hudY += float(hudPx) * (1.25f * float(lines) + 0.15f);
            }
    };
    const bool panelOpen = pausePanel_ && pausePanelOpen_;
    if (!panelOpen) hudLabels();

    // A window's banner (its pause): the picture dimmed and a line over its middle, under the
    // touch controls, whose buttons stay bright to be pressed, and the pause panel's labels.
    if (!banner_.empty()) {
        solid(0, 0, W, H, {0, 0, 0, 0.6f});
        text(banner_, std::max(8, height / 14), W * 0.5f, H * 0.5f, TextAnchor::MiddleCenter, W * 0.9f, Rgba::white(), out);
    }
    if (panelOpen) hudLabels();

    // Pages (a note taken up): a sheet over the picture's middle, the picture dimmed around it,
    // under the touch controls (the page's close control among the buttons).
    for (const Caption& c : captions_) {
        if (board_ || !c.label->page || (c.hud && !shownInOverlay(c.label->object()))) continue;
        solid(0, 0, W, H, {0, 0, 0, 0.5f});
        solid(W * 0.2f, H * 0.18f, W * 0.8f, H * 0.78f, {0.86f, 0.82f, 0.72f, 0.96f});
        text(c.label->text, std::max(8, height / 22), W * 0.5f, H * 0.48f, TextAnchor::MiddleCenter, W * 0.52f,
             {0.12f, 0.1f, 0.08f, 1}, out);
    }

    // The touch controls of the overlay tagged "OVLY": the walking stick at the lower left, the
    // look area over the right half, the overlay's buttons down the upper right.
    if (touchControls_) {
        const float r = H * 0.13f, cx = W * 0.14f, cy = H * 0.78f;
        const Rgba ring{1, 1, 1, 0.22f};
        frameRect(cx - r, cy - r, cx + r, cy + r, std::max(1.0f, H / 180), ring);
        solid(cx - r * 0.35f, cy - r * 0.35f, cx + r * 0.35f, cy + r * 0.35f, {1, 1, 1, 0.3f});
        out.stick = {(cx - r) / W, (cy - r) / H, (cx + r) / W, (cy + r) / H};
        // The look area starts below the buttons, so that none of them stands in it.
        int shown = 0;
        for (const SceneObject* b : buttons_) shown += shownInOverlay(*b);
        const float lookTop = std::max(0.25f, 0.04f + 0.104f * float(shown) + 0.02f);
        frameRect(W * 0.55f, H * lookTop, W * 0.98f, H * 0.95f, std::max(1.0f, H / 360), {1, 1, 1, 0.08f});
        out.look = {0.55f, lookTop, 0.98f, 0.95f};
        float by = H * 0.04f;
        for (const SceneObject* b : buttons_) {
            if (!shownInOverlay(*b)) continue;
            const float bw = W * 0.12f, bh = H * 0.08f;
            solid(W * 0.97f - bw, by, W * 0.97f, by + bh, {1, 1, 1, 0.18f});
            out.buttons.push_back({Ref<SceneObject>(const_cast<SceneObject*>(b)), (W * 0.97f - bw) / W, by / H, 0.97f, (by + bh) / H});
            const TextLabel* label = buttonLabel(*b);
            text(label ? std::string_view(label->text) : std::string_view(b->name()), std::max(8, height / 40), W * 0.97f - bw * 0.5f, by + bh * 0.5f, TextAnchor::MiddleCenter, bw,
                 {1, 1, 1, 0.7f}, out);
            by += bh * 1.3f;
        }
    }

    // The overlay's paint pass of this frame, deepest first (a lower depth draws on top).
    const Screen& screen = engine_.screen();
    const float sx = W / float(std::max(screen.width, 1)), sy = H / float(std::max(screen.height, 1));
    auto cmds = engine_.overlay().commands(OverlayPass::Paint);
    order_.clear();
    for (uint32_t i = 0; i < cmds.size(); ++i) order_.push_back(i);
    // Deepest first, in call order within a depth (std::sort with the index as tie-break: a
    // stable sort would take a buffer each frame).
    std::sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) {
        return cmds[a].depth != cmds[b].depth ? cmds[a].depth > cmds[b].depth : a < b;
    });
    for (uint32_t i : order_) {
        const DrawCommand& d = cmds[i];
        const float x0 = d.rect.x * sx, y0 = d.rect.y * sy, x1 = (d.rect.x + d.rect.width) * sx,
                    y1 = (d.rect.y + d.rect.height) * sy;
        if (d.kind == DrawCommand::Kind::Texture) {
            if (d.texture == "black") solid(x0, y0, x1, y1, {0, 0, 0, d.color.a});
            else if (d.texture == "white" || d.texture.empty()) solid(x0, y0, x1, y1, d.color);
            else {
                // No image files: a named texture shows as its frame and a centre mark.
                const float t = std::max(1.0f, std::min(x1 - x0, y1 - y0) * 0.08f);
                frameRect(x0, y0, x1, y1, t, d.color);
                const float mx = (x0 + x1) * 0.5f, my = (y0 + y1) * 0.5f;
                solid(mx - t, my - t, mx + t, my + t, d.color);
            }
        } else if (d.kind == DrawCommand::Kind::Label) {
            const int px = d.style.fontSize > 0 ? std::max(6, int(float(d.style.fontSize) * sy)) : std::max(8, height / 36);
            const int col = int(d.style.alignment) % 3, row = int(d.style.alignment) / 3;
            const float ax = col == 0 ? x0 : col == 1 ? (x0 + x1) * 0.5f : x1;
            const float ay = row == 0 ? y0 : row == 1 ? (y0 + y1) * 0.5f : y1;
            text(d.text, px, ax, ay, d.style.alignment, std::max(x1 - x0, float(px) * 4), d.color, out);
        }
        // World-space debug lines and spheres (sensor gizmos) are not drawn.
    }
}

}  // namespace gloam::render
