#pragma once
// Texture: an image asset as scripts see it, a name and its size in pixels. Headless nothing is
// drawn; the overlay records the name, and scripts that lay images out by their size read it here.
// Scene data: "name" (a size of 0 x 0) or {"name": "crosshair", "width": 32, "height": 32}.

#include <gloam/field_codec.h>

#include <string>

namespace gloam {

struct Texture {
    std::string name;
    int width = 0, height = 0;  // pixels
    bool empty() const { return name.empty(); }
    bool operator==(const Texture&) const = default;
};

template <>
struct FieldCodec<Texture> : PlainCodec<Texture> {
    static bool read(const nlohmann::json& j, Texture& out, FieldContext& ctx);
    static void write(const Texture& t, nlohmann::json& out);
};

}  // namespace gloam
