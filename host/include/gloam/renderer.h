#pragma once
// Renderer and Material: what draws an object, and the shader values it draws with. Headless
// nothing is drawn; the state is kept for scripts, tests and the timeline.
//
// A renderer starts with a shared material: objects copied from one template share it until a
// script asks a renderer for its own material (Renderer::material), which copies it for that
// renderer once; later calls return the same copy. Switching a renderer on or off is traced as
// "renderer" {"object", "enabled"}; a shader swap on a renderer's own material as
// "shader" {"object", "shader"}. Property values are not traced (a dissolve sets one every frame).

#include <gloam/script_component.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace gloam {

/// Named shader properties by kind. A property never set reads as the kind's zero (0, clear
/// black, no texture, offset (0, 0)), as a shader without that property would give.
class Material {
public:
    std::string name;
    std::string shader = "Standard";  // the shader's name

    /// Swaps the shader by name; traced when it changes on a renderer's own material.
    void setShader(std::string_view shaderName);

    void setFloat(std::string_view property, float value);
    float getFloat(std::string_view property) const;
    void setColor(std::string_view property, Rgba value);
    Rgba getColor(std::string_view property) const;
    /// Textures are named assets; an empty name clears the slot.
    void setTexture(std::string_view property, std::string_view texture);
    std::string getTexture(std::string_view property) const;
    void setTextureOffset(std::string_view property, Vec2 offset);
    Vec2 getTextureOffset(std::string_view property) const;

    bool hasFloat(std::string_view property) const { return floats.contains(property); }

    std::map<std::string, float, std::less<>> floats;
    std::map<std::string, Rgba, std::less<>> colors;
    std::map<std::string, std::string, std::less<>> textures;
    std::map<std::string, Vec2, std::less<>> offsets;

private:
    friend class Renderer;
    std::string owner_;  // the object whose renderer owns this copy; empty for a shared material
};

/// A renderer's hold on its material. Copying an object shares a shared material and copies an
/// own one, so a copy of a dissolving figure starts from what the original showed but changes
/// on its own.
struct MaterialSlot {
    std::shared_ptr<Material> material;
    bool own = false;  // `material` is this renderer's own copy

    MaterialSlot() = default;
    MaterialSlot(const MaterialSlot& o) { *this = o; }
    MaterialSlot& operator=(const MaterialSlot& o);
};

template <>
struct FieldCodec<MaterialSlot> : PlainCodec<MaterialSlot> {
    static bool read(const nlohmann::json& j, MaterialSlot& out, FieldContext& ctx);
    static void write(const MaterialSlot& m, nlohmann::json& out);
};

class Renderer : public ScriptComponent {
public:
    /// This renderer's own material, copied from the shared one on first access (a renderer
    /// placed without a material gets an empty "Standard" one). Never none.
    Material& material();
    /// The material as it is now without copying it: the shared one until material() was
    /// called, this renderer's own after. None when the scene gave no material and no one asked.
    const Material* sharedMaterial() const { return slot_.material.get(); }
    /// True once material() has made this renderer's own copy.
    bool hasOwnMaterial() const { return slot_.own; }

    /// Drawn: enabled on an active object.
    bool isVisible() const { return isActiveAndEnabled(); }

    /// The shape drawn: "box", "sphere", "capsule", "plane", or an OBJ file under the scenes
    /// folder ("models/doll.obj"). Empty: the object's script look or its first collider's shape.
    std::string shape;
    Vec3 size{1, 1, 1};  // local units: box edges; sphere diameter in x; capsule diameter x, height y
    Vec3 center{};       // local offset of the shape

    static void describe(auto& c) {
        c.field("material", &Renderer::slot_);
        c.field("shape", &Renderer::shape);
        c.field("size", &Renderer::size);
        c.field("center", &Renderer::center);
    }

protected:
    void enabledChanged() override;

private:
    MaterialSlot slot_;
};

}  // namespace gloam
