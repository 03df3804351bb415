#pragma once
// Light: a light source on an object. Headless nothing is lit; the switch and the brightness
// are kept. Switching a light on or off (its enabled flag) is traced as "light" {"object",
// "enabled"}; intensity changes are not traced (a flickering lamp changes it many times a second).

#include <gloam/script_component.h>

namespace gloam {

enum class LightKind { Point, Spot, Directional };

class Light : public ScriptComponent {
public:
    LightKind kind = LightKind::Point;
    float intensity = 1.0f;  // 0 gives no light; 1 is the colour at full strength
    Rgba color = Rgba::white();
    float range = 10.0f;     // metres (point and spot lights)
    float spotAngle = 30.0f; // degrees, the cone's full width (spot lights)

    /// Gives light: enabled on an active object with an intensity above 0.
    bool isLit() const { return isActiveAndEnabled() && intensity > 0; }

    static void describe(auto& c) {
        c.field("kind", &Light::kind);
        c.field("intensity", &Light::intensity);
        c.field("color", &Light::color);
        c.field("range", &Light::range);
        c.field("spotAngle", &Light::spotAngle);
    }

protected:
    void enabledChanged() override;
};

template <>
struct FieldCodec<LightKind> : PlainCodec<LightKind> {
    static bool read(const nlohmann::json& j, LightKind& out, FieldContext& ctx);
    static void write(LightKind k, nlohmann::json& out);
};

}  // namespace gloam
