// Texture's scene data: "name" or {"name", "width", "height"}.
#include <gloam/texture.h>

#include <nlohmann/json.hpp>

namespace gloam {

// Null gives an empty texture and a bare string a name with size 0 by 0. In the object form a
// missing width or height stays 0.
bool FieldCodec<Texture>::read(const nlohmann::json& j, Texture& out, FieldContext& ctx) {
    if (j.is_null()) return out = {}, true;
    if (j.is_string()) return out = {j.get<std::string>(), 0, 0}, true;
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string())
        return ctx.fail("expected a texture: \"name\" or {\"name\", \"width\", \"height\"}, got " + jsonTypeName(j)), false;
    // Filled aside, so a bad width or height leaves out as it was.
    Texture t{j["name"].get<std::string>(), 0, 0};
    for (const char* key : {"width", "height"}) {
        if (!j.contains(key)) continue;
        const auto& v = j[key];
        if (!v.is_number_integer() || v.get<int>() < 0)
            return ctx.fail(std::string("a texture's \"") + key + "\" must be a whole number of pixels, 0 or more"), false;
        (key[0] == 'w' ? t.width : t.height) = v.get<int>();
    }
    out = std::move(t);
    return true;
}

// Writes the object form even for a texture read from a bare name: "wood" becomes name "wood",
// width 0, height 0.
void FieldCodec<Texture>::write(const Texture& t, nlohmann::json& out) {
    out = {{"name", t.name}, {"width", t.width}, {"height", t.height}};
}

}  // namespace gloam
