/*
 * Holds material properties in maps by name and gives a renderer a material of its own only when
 * it is asked for. A slot read from a scene shares its Material; Renderer::material() swaps in a
 * private copy and sets own, and from then on assigning the slot clones the material as well. The
 * codec goes on after an error so that further ones are reported too, and it does not write the
 * own flag. Shader changes and enabledChanged go to the trace.
 */
#include <gloam/engine.h>
#include <gloam/renderer.h>
#include <nlohmann/json.hpp>

namespace gloam {

namespace {
template <class M, class V>
V lookup(const M& map, std::string_view key, V none) {
    // Searching with a string_view works only if the map's lookup accepts one directly; a std::map
    // with the plain std::less<std::string> would not compile. The result is a copy, and a missing
    // key looks the same as a stored value equal to none.
    auto it = map.find(key);
    return it == map.end() ? none : it->second;
}
// Scripts set the same properties every frame: an existing entry is updated without making a key.
template <class M, class V>
void store(M& map, std::string_view key, V&& value) {
    if (auto it = map.find(key); it != map.end()) it->second = std::forward<V>(value);
    else map.emplace(std::string(key), std::forward<V>(value));
}
}  // namespace

void Material::setShader(std::string_view shaderName) {
    if (shader == shaderName) return;
    shader = std::string(shaderName);
    // owner_ is filled in by Renderer::material(). Without it there is no object to name, so the
    // change is not traced.
    if (owner_.empty()) return;
    if (Engine* e = Engine::current(); e && e->tracing()) e->trace("shader", {{"object", owner_}, {"shader", shader}});
}

void Material::setFloat(std::string_view p, float v) { store(floats, p, v); }
float Material::getFloat(std::string_view p) const { return lookup(floats, p, 0.0f); }
void Material::setColor(std::string_view p, Rgba v) { store(colors, p, v); }
Rgba Material::getColor(std::string_view p) const { return lookup(colors, p, Rgba{0, 0, 0, 0}); }
void Material::setTexture(std::string_view p, std::string_view t) {
    // An empty name removes the entry, so getTexture gives an empty string and the codec does not
    // list the property.
    if (t.empty()) {
        if (auto it = textures.find(p); it != textures.end()) textures.erase(it);
    } else {
        store(textures, p, std::string(t));
    }
}
std::string Material::getTexture(std::string_view p) const { return lookup(textures, p, std::string()); }
void Material::setTextureOffset(std::string_view p, Vec2 v) { store(offsets, p, v); }
Vec2 Material::getTextureOffset(std::string_view p) const { return lookup(offsets, p, Vec2{}); }

// A private material is cloned, so changing the copy's colour leaves the original alone; a shared
// one stays shared through the same pointer. The clone still carries the old owner_, which
// material() corrects when it is next called.
MaterialSlot& MaterialSlot::operator=(const MaterialSlot& o) {
    if (this == &o) return *this;
    own = o.own;
    material = o.own && o.material ? std::make_shared<Material>(*o.material) : o.material;
    return *this;
}

Material& Renderer::material() {
    // The first call clones the shared material, or makes a new one if the slot is empty, even if
    // the caller only wants to read. Later calls return the same private copy.
    if (!slot_.own) {
        slot_.material = slot_.material ? std::make_shared<Material>(*slot_.material) : std::make_shared<Material>();
        slot_.own = true;
    }
    // Kept up to date for the shader trace (a copy of the object brings the original's name).
    if (slot_.material->owner_ != object().name()) slot_.material->owner_ = object().name();
    return *slot_.material;
}

void Renderer::enabledChanged() {
    Engine& e = engine();
    if (e.tracing()) e.trace("renderer", {{"object", object().name()}, {"enabled", enabled()}});
}

// ---------------------------------------------------------------- scene data

namespace {
// A plain string sets only the name. In the object form an error clears ok but reading goes on, so
// several mistakes show up in one load. m may then be partly filled, and the caller drops it.
bool readMaterial(const nlohmann::json& j, Material& m, FieldContext& ctx) {
    if (j.is_string()) {
        m.name = j.get<std::string>();
        return true;
    }
    if (!j.is_object())
        return ctx.fail("expected a material: \"name\" or {\"name\", \"shader\", \"floats\", \"colors\", \"textures\", "
                        "\"offsets\"}, got " + jsonTypeName(j)),
               false;
    bool ok = true;
    // Runs readOne for each property of one table. A missing table is fine. readOne reports its
    // own errors; its false only clears ok.
    auto table = [&](const char* key, auto&& readOne) {
        auto it = j.find(key);
        if (it == j.end()) return;
        if (!it->is_object()) {
            ctx.fail(std::string("a material's \"") + key + "\" maps property names to values, got " + jsonTypeName(*it));
            ok = false;
            return;
        }
        for (auto& [property, value] : it->items())
            if (!readOne(property, value)) ok = false;
    };
    for (auto& [key, value] : j.items()) {
        if (key == "name" || key == "shader") {
            if (!value.is_string()) {
                ctx.fail("a material's \"" + key + "\" is text, got " + jsonTypeName(value));
                ok = false;
            } else {
                (key == "name" ? m.name : m.shader) = value.get<std::string>();
            }
        } else if (key != "floats" && key != "colors" && key != "textures" && key != "offsets") {
            ctx.fail("a material has no \"" + key + "\" (it has name, shader, floats, colors, textures, offsets)");
            ok = false;
        }
    }
    table("floats", [&](const std::string& p, const nlohmann::json& v) {
        float f = 0;
        if (!FieldCodec<float>::read(v, f, ctx)) return false;
        m.setFloat(p, f);
        return true;
    });
    table("colors", [&](const std::string& p, const nlohmann::json& v) {
        Rgba c;
        if (!FieldCodec<Rgba>::read(v, c, ctx)) return false;
        m.setColor(p, c);
        return true;
    });
    table("textures", [&](const std::string& p, const nlohmann::json& v) {
        std::string t;
        if (!FieldCodec<std::string>::read(v, t, ctx)) return false;
        m.setTexture(p, t);
        return true;
    });
    table("offsets", [&](const std::string& p, const nlohmann::json& v) {
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
            return ctx.fail("a texture offset is [x, y], got " + jsonTypeName(v)), false;
        m.setTextureOffset(p, {v[0].get<float>(), v[1].get<float>()});
        return true;
    });
    return ok;
}
}  // namespace

bool FieldCodec<MaterialSlot>::read(const nlohmann::json& j, MaterialSlot& out, FieldContext& ctx) {
    // null empties the slot and counts as success. Otherwise out is changed only after the whole
    // material has been read.
    if (j.is_null()) return out = MaterialSlot{}, true;
    auto m = std::make_shared<Material>();
    if (!readMaterial(j, *m, ctx)) return false;
    out.material = std::move(m);
    // Not private yet: copies of this slot point to the same Material until material() is called
    // on one of them.
    out.own = false;
    return true;
}

void FieldCodec<MaterialSlot>::write(const MaterialSlot& slot, nlohmann::json& out) {
    if (!slot.material) {
        out = nullptr;
        return;
    }
    const Material& m = *slot.material;
    out = {{"name", m.name}, {"shader", m.shader}};
    nlohmann::json floats = nlohmann::json::object(), colors = nlohmann::json::object(),
                   textures = nlohmann::json::object(), offsets = nlohmann::json::object();
    for (auto& [p, v] : m.floats) floats[p] = v;
    for (auto& [p, v] : m.colors) FieldCodec<Rgba>::write(v, colors[p]);
    for (auto& [p, v] : m.textures) textures[p] = v;
    // Two numbers in braces become the list [x, y], the form readMaterial expects.
    for (auto& [p, v] : m.offsets) offsets[p] = {v.x, v.y};
    out["floats"] = std::move(floats);
    out["colors"] = std::move(colors);
    out["textures"] = std::move(textures);
    out["offsets"] = std::move(offsets);
}

}  // namespace gloam
