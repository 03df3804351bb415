/*
 * Holds the GLSL sources that GlRenderer::init() compiles, so a mistake in them shows when the
 * renderer starts, not when it is built. The scene pair lights and dissolves meshes, the
 * fullscreen pair turns the resulting picture into the finished frame, and the overlay pair blends
 * quads over that. Uniforms are looked up by their names, and the attribute locations and the
 * light cap are repeated as numbers in the renderer, so a change here needs the same change there.
 * Scene colours are raised to the power uEncode before they are stored, so the later passes work
 * on encoded values.
 */
#pragma once
// The renderer's GLSL programs (GLSL 3.30 core).

namespace gloam::render::shaders {

// Gives the fragment shader both the world position, for lights, fog and the eye, and the
// untouched mesh position. The dissolve noise is sampled from the latter, so its pattern sticks to
// the object while it moves or turns. Normals use their own matrix, because uModel would tilt them
// under uneven scaling and would add its translation if treated like a point. They are not brought
// to length 1 here: interpolation between vertices shortens them anyway, so the fragment shader
// does it per pixel. A round shape's normals thus vary smoothly over a face.
inline constexpr const char* kSceneVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormal;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vLocal;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = uNormal * aNormal;
    vLocal = aPos;
    gl_Position = uViewProj * w;
}
)";

// Per-pixel lighting from up to 32 lights with a smooth falloff to zero at each light's range,
// a little ambient light, fog towards black; the dissolve cut-out with a glowing noise edge.
inline constexpr const char* kSceneFragment = R"(#version 330 core
#define MAX_LIGHTS 32
in vec3 vWorld;
in vec3 vNormal;
in vec3 vLocal;
uniform vec4 uColor;
uniform float uGlow;
uniform float uDissolve;
uniform vec4 uEdge;
uniform vec2 uNoiseOffset;
uniform vec3 uEye;
uniform float uAmbient;
uniform float uFog;
uniform vec2 uEyeLight;  // intensity, range
uniform float uEncode;
uniform int uLightCount;
uniform vec4 uLightPos[MAX_LIGHTS];
uniform vec4 uLightDir[MAX_LIGHTS];
uniform vec4 uLightColor[MAX_LIGHTS];
uniform vec2 uLightCone[MAX_LIGHTS];
out vec4 fragColor;

float hash(vec3 p) {
    p = fract(p * 0.3183099 + 0.1);
    p *= 17.0;
    return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}
float noise(vec3 x) {
    vec3 i = floor(x);
    vec3 f = fract(x);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(mix(hash(i), hash(i + vec3(1, 0, 0)), f.x), mix(hash(i + vec3(0, 1, 0)), hash(i + vec3(1, 1, 0)), f.x), f.y),
               mix(mix(hash(i + vec3(0, 0, 1)), hash(i + vec3(1, 0, 1)), f.x), mix(hash(i + vec3(0, 1, 1)), hash(i + vec3(1, 1, 1)), f.x), f.y),
               f.z);
}

void main() {
    bool edge = false;
    if (uDissolve >= 0.0) {
        vec3 q = vLocal * 5.0 + vec3(uNoiseOffset, 0.0);
        float n = 0.55 * noise(q) + 0.3 * noise(q * 2.7 + 3.1) + 0.15 * noise(q * 6.3 + 7.7);
        float cut = uDissolve * 1.2 - 0.1;
        if (n < cut) discard;
        edge = uDissolve > 0.0 && n < cut + 0.05;
    }
    vec3 n = normalize(vNormal);
    vec3 toEye = uEye - vWorld;
    float eyeDist = length(toEye);
    vec3 v = toEye / max(eyeDist, 1e-4);
    if (dot(n, v) < 0.0) n = -n;
    // Ambient a little stronger from above than from below, so floors, walls and ceilings part.
    vec3 light = vec3(uAmbient * (1.0 + 0.3 * n.y));
    if (uEyeLight.x > 0.0) {
        float x = clamp(eyeDist / uEyeLight.y, 0.0, 1.0);
        float att = (1.0 - x * x);
        light += vec3(uEyeLight.x * att * att * max(dot(n, v), 0.0));
    }
    for (int i = 0; i < uLightCount; ++i) {
        int type = int(uLightDir[i].w);
        vec3 L;
        float att = 1.0;
        if (type == 2) {
            L = -uLightDir[i].xyz;
        } else {
            vec3 d = uLightPos[i].xyz - vWorld;
            float dist = length(d);
            L = d / max(dist, 1e-4);
            float x = clamp(dist / uLightPos[i].w, 0.0, 1.0);
            att = (1.0 - x * x);
            att *= att;
            if (type == 1) att *= smoothstep(uLightCone[i].x, uLightCone[i].y, dot(-L, uLightDir[i].xyz));
        }
        float diff = max(dot(n, L), 0.0);
        vec3 h = normalize(L + v);
        float spec = pow(max(dot(n, h), 0.0), 32.0) * 0.12;
        light += uLightColor[i].rgb * att * (diff + spec);
    }
    vec3 col = mix(uColor.rgb * light, uColor.rgb, uGlow);
    col *= exp(-uFog * eyeDist);
    if (edge) col = uEdge.rgb * 1.5;
    fragColor = vec4(pow(max(col, vec3(0.0)), vec3(uEncode)), 1.0);
}
)";

// A triangle covering the screen.
inline constexpr const char* kFullscreenVertex = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The camera effects: VHS tracking (rolling tear, line jitter, colour bleed), TV artefacts
// (scanlines, snow, a rolling bar) and old film (grain, scratches, faded colour, vignette).
inline constexpr const char* kPostFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uScene;
uniform vec4 uFx;  // vhs, tv, grain, scratches
uniform float uTime;
uniform vec2 uSize;
out vec4 fragColor;
float rand(vec2 co) { return fract(sin(dot(co, vec2(12.9898, 78.233))) * 43758.5453); }
void main() {
    vec2 uv = vUv;
    float vhs = uFx.x, tv = uFx.y, grain = uFx.z, scratches = uFx.w;
    if (vhs > 0.0) {
        float line = floor(uv.y * uSize.y / 2.0);
        uv.x += vhs * 0.004 * sin(uv.y * 180.0 + uTime * 25.0);
        float tear = step(0.93, fract(uv.y * 0.7 - uTime * 0.23));
        uv.x += vhs * tear * (0.04 * rand(vec2(line, floor(uTime * 30.0))) - 0.01);
        uv.y = fract(uv.y + vhs * 0.02 * step(0.97, rand(vec2(floor(uTime * 4.0), 3.0))));
    }
    float shift = 0.004 * (vhs + 0.5 * tv);
    vec3 col = vec3(texture(uScene, uv + vec2(shift, 0.0)).r, texture(uScene, uv).g, texture(uScene, uv - vec2(shift, 0.0)).b);
    if (vhs > 0.0) {
        float noiseBand = step(0.96, fract(uv.y * 0.7 - uTime * 0.23));
        col = mix(col, vec3(rand(uv * uSize + uTime)), 0.5 * vhs * noiseBand);
    }
    if (tv > 0.0) {
        float scan = 0.5 + 0.5 * sin(uv.y * uSize.y * 3.14159);
        col *= mix(1.0, 0.65 + 0.35 * scan, tv);
        float snow = rand(floor(uv * uSize) + fract(uTime) * 91.7);
        col = mix(col, vec3(snow), 0.22 * tv);
        float bar = smoothstep(0.0, 0.08, abs(fract(uv.y - uTime * 0.3) - 0.5));
        col *= mix(1.0, 0.6 + 0.4 * bar, tv);
    }
    if (grain > 0.0) {
        float g = rand(floor(uv * uSize) + fract(uTime * 7.13) * 53.0) - 0.5;
        col += g * 0.3 * grain;
        float lum = dot(col, vec3(0.3, 0.59, 0.11));
        col = mix(col, vec3(lum) * vec3(1.0, 0.9, 0.75), 0.6 * grain);
        vec2 d = uv - 0.5;
        col *= 1.0 - grain * 1.2 * dot(d, d);
    }
    if (scratches > 0.0) {
        float t = floor(uTime * 12.0);
        for (int k = 0; k < 2; ++k) {
            float x = rand(vec2(t, 1.0 + float(k)));
            float on = step(0.35, rand(vec2(t, 5.0 + float(k))));
            float s = 1.0 - smoothstep(0.0, 1.5 / uSize.x, abs(uv.x - x));
            col += s * on * 0.45 * scratches;
        }
    }
    fragColor = vec4(clamp(col, 0.0, 1.0), 1.0);
}
)";

// Overlay quads in frame pixels from the top left: solid, or coverage from the font atlas.
inline constexpr const char* kOverlayVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec3 aUv;  // u, v, glyph (1) or solid (0)
layout(location = 2) in vec4 aColor;
uniform vec2 uSize;
out vec3 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos.x / uSize.x * 2.0 - 1.0, 1.0 - aPos.y / uSize.y * 2.0, 0.0, 1.0);
}
)";

// Scales the quad's alpha by the glyph's coverage and leaves the colour alone, which fits the
// source-alpha blending set in draw(). With a colour alpha of 0.8 and a coverage of 0.5 the result
// is 0.4: four tenths quad, six tenths frame. The glyph flag is the same at a quad's six vertices,
// so it arrives as 0 or 1, and comparing with 0.5 leaves room for rounding. A solid quad takes a
// coverage of 1, so its texture coordinates do not matter. Coverage is in the red channel, the
// only one the atlas has.
inline constexpr const char* kOverlayFragment = R"(#version 330 core
in vec3 vUv;
in vec4 vColor;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
    float a = vUv.z > 0.5 ? texture(uAtlas, vUv.xy).r : 1.0;
    fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";

}  // namespace gloam::render::shaders
