// PNG files through stb_image_write (the implementation is in Debian's libstb).
#include <gloam/render.h>

#include <stb_image_write.h>

namespace gloam {

bool savePng(const Image& image, const std::filesystem::path& file, std::string& error) {
    // Widened to size_t before multiplying, so large sizes do not overflow int. A 2x3 picture must
    // hold 24 bytes.
    if (image.width <= 0 || image.height <= 0 || image.rgba.size() != size_t(image.width) * size_t(image.height) * 4) {
        error = file.string() + ": no picture to write (nothing drawn yet)";
        return false;
    }
    std::error_code ec;
    // The result in ec is not looked at: a folder that could not be made shows up as a failed
    // write below.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (!stbi_write_png(file.string().c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
        error = file.string() + ": cannot write the PNG file";
        return false;
    }
    return true;
}

}  // namespace gloam
