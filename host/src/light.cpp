/*
 * Traces a light being switched on or off, and converts LightKind to and from its lower-case JSON
 * name.
 */
#include <gloam/engine.h>
#include <gloam/light.h>

#include <map>
#include <nlohmann/json.hpp>

namespace gloam {

void Light::enabledChanged() {
    Engine& e = engine();
    if (e.tracing()) e.trace("light", {{"object", object().name()}, {"enabled", enabled()}});
}

bool FieldCodec<LightKind>::read(const nlohmann::json& j, LightKind& out, FieldContext& ctx) {
    static const std::map<std::string, LightKind> names{
        {"point", LightKind::Point}, {"spot", LightKind::Spot}, {"directional", LightKind::Directional}};
    // An unknown name falls through to the same failure as a value that is no string.
    if (j.is_string())
        if (auto it = names.find(j.get<std::string>()); it != names.end()) return out = it->second, true;
    ctx.fail("expected \"point\", \"spot\" or \"directional\", got " + jsonTypeName(j));
    return false;
}

void FieldCodec<LightKind>::write(LightKind k, nlohmann::json& out) {
    // Indexed by the enumerator's value, so the order must match LightKind's.
    static const char* names[] = {"point", "spot", "directional"};
    out = names[int(k)];
}

}  // namespace gloam
