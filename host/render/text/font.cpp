/*
 * Turns UTF-8 text into textured quads, rasterising glyphs with FreeType into one atlas. Text is
 * decoded a code point at a time, and each glyph is looked up by code point and pixel size, being
 * drawn into the atlas on its first use. Glyphs are packed left to right on shelves and never
 * move, so texture coordinates given out earlier stay valid while the atlas fills. Without an
 * opened face, measuring gives 0 and layout adds nothing.
 */
#include "font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace gloam::render {

// Needs i < s.size(). The lead byte gives the number of continuation bytes, and the mask keeps its
// payload bits: E2 82 AC starts with 2, becomes 0x82, then 0x20AC.
uint32_t nextCodepoint(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return uint8_t(s[k]); };
    const uint8_t b = byte(i++);
    if (b < 0x80) return b;
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    uint32_t cp = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so the next call starts on it and one broken
        // sequence does not swallow the character after it.
        if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    return cp;
}

Font::~Font() {
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
    if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

std::filesystem::path Font::defaultFile() {
    for (const char* f : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/TTF/DejaVuSans.ttf",
                          "/usr/share/fonts/dejavu/DejaVuSans.ttf"}) {
        std::error_code ec;
        if (std::filesystem::exists(f, ec)) return f;
    }
    return {};
}

bool Font::open(const std::filesystem::path& file, std::string& error) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        error = "FreeType did not start";
        return false;
    }
    library_ = lib;
    FT_Face face = nullptr;
    if (file.empty() || FT_New_Face(lib, file.string().c_str(), 0, &face) != 0) {
        error = file.empty() ? "no font file (install fonts-dejavu-core)" : file.string() + ": FreeType cannot read this font";
        return false;
    }
    face_ = face;
    atlas_.assign(size_t(kAtlasSize) * kAtlasSize, 0);
    return true;
}

// Failures are cached too, as an empty glyph, so they are not tried again. The returned reference
// survives later insertions, as unordered_map does not move its elements.
const Font::Glyph& Font::glyph(uint32_t codepoint, int pixelSize) {
    const uint64_t key = (uint64_t(pixelSize) << 32) | codepoint;
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    Glyph g;
    auto face = static_cast<FT_Face>(face_);
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize));
    if (FT_Load_Char(face, codepoint, FT_LOAD_RENDER) == 0) {
        const FT_Bitmap& bm = face->glyph->bitmap;
        // FreeType gives the advance in 64ths of a pixel: 640 is 10 pixels.
        g.advance = float(face->glyph->advance.x) / 64.0f;
        g.left = face->glyph->bitmap_left;
        g.top = face->glyph->bitmap_top;
        const int w = int(bm.width), h = int(bm.rows);
        // No room left on this shelf: start a new one below its tallest glyph, with an empty pixel
        // between.
        if (shelfX_ + w + 1 >= kAtlasSize) {
            shelfX_ = 1;
            shelfY_ += shelfHeight_ + 1;
            shelfHeight_ = 0;
        }
        // Blank glyphs such as the space, and those that no longer fit, keep width 0 but have
        // their advance, so the pen still moves past them.
        if (w > 0 && h > 0 && shelfY_ + h + 1 < kAtlasSize) {
            for (int y = 0; y < h; ++y)
                std::copy_n(bm.buffer + y * bm.pitch, w, &atlas_[size_t(shelfY_ + y) * kAtlasSize + size_t(shelfX_)]);
            g.width = w;
            g.height = h;
            g.u0 = float(shelfX_) / kAtlasSize;
            g.v0 = float(shelfY_) / kAtlasSize;
            g.u1 = float(shelfX_ + w) / kAtlasSize;
            g.v1 = float(shelfY_ + h) / kAtlasSize;
            shelfX_ += w + 1;
            shelfHeight_ = std::max(shelfHeight_, h);
            ++version_;
        }
    }
    return glyphs_.emplace(key, g).first->second;
}

float Font::measure(std::string_view text, int pixelSize) {
    if (!face_) return 0;
    float w = 0;
    for (size_t i = 0; i < text.size();) w += glyph(nextCodepoint(text, i), pixelSize).advance;
    return w;
}

void Font::layout(std::string_view text, int pixelSize, float x, float baseline, Rgba color, std::vector<OverlayQuad>& out) {
    if (!face_) return;
    for (size_t i = 0; i < text.size();) {
        const Glyph& g = glyph(nextCodepoint(text, i), pixelSize);
        if (g.width > 0) {
            OverlayQuad q{x + float(g.left), baseline - float(g.top), x + float(g.left + g.width),
                          baseline - float(g.top) + float(g.height), g.u0, g.v0, g.u1, g.v1, color, true};
            out.push_back(q);
        }
        x += g.advance;
    }
}

int Font::missingGlyphs(std::string_view text) {
    if (!face_) return int(text.size());
    int missing = 0;
    auto face = static_cast<FT_Face>(face_);
    for (size_t i = 0; i < text.size();)
        if (FT_Get_Char_Index(face, nextCodepoint(text, i)) == 0) ++missing;
    return missing;
}

}  // namespace gloam::render
