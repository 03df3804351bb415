#pragma once
// Font: text set from a TrueType font through FreeType into an 8-bit coverage atlas, which the
// GL side keeps as a texture. Glyphs are rasterised on first use per pixel size and then kept;
// drawing the same texts again allocates nothing.

#include "../frame_desc.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gloam::render {

class Font {
public:
    static constexpr int kAtlasSize = 1024;

    /// Opens the font file; false with `error` when FreeType cannot read it.
    bool open(const std::filesystem::path& file, std::string& error);
    ~Font();

    /// The first font file found of the usual Debian ones (DejaVu Sans), or empty.
    static std::filesystem::path defaultFile();

    /// Width in pixels of `text` (UTF-8) at `pixelSize`, one line.
    float measure(std::string_view text, int pixelSize);
    /// Appends glyph quads for one line of `text` with its pen starting at (x, baseline y).
    void layout(std::string_view text, int pixelSize, float x, float baseline, Rgba color, std::vector<OverlayQuad>& out);
    /// Characters of `text` the font has no glyph for (0 for none).
    int missingGlyphs(std::string_view text);

    const std::vector<uint8_t>& atlas() const { return atlas_; }
    /// Counts changes to the atlas, so the GL side uploads it again.
    uint32_t atlasVersion() const { return version_; }
    bool isOpen() const { return face_ != nullptr; }

private:
    struct Glyph {
        float advance = 0;
        int left = 0, top = 0, width = 0, height = 0;  // bitmap placement from the pen
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    };
    const Glyph& glyph(uint32_t codepoint, int pixelSize);

    void* library_ = nullptr;  // FT_Library
    void* face_ = nullptr;     // FT_Face
    std::unordered_map<uint64_t, Glyph> glyphs_;
    std::vector<uint8_t> atlas_;
    int shelfX_ = 1, shelfY_ = 1, shelfHeight_ = 0;
    uint32_t version_ = 0;
};

/// The next code point of UTF-8 `text` from `i` (advanced); U+FFFD for a broken sequence.
uint32_t nextCodepoint(std::string_view text, size_t& i);

}  // namespace gloam::render
