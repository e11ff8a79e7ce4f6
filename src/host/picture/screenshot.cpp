#include "host/picture/screenshot.hpp"

#include <png.h>

#include <cstring>
#include <vector>

#include "pc/pc.hpp"

namespace host {

bool write_png(const std::string& path, int width, int height, const uint8_t* rgb,
               std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    if (png_image_write_to_file(&image, path.c_str(), 0, rgb, width * 3, nullptr) == 0) {
        error = "cannot write " + path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

bool write_screenshot(const std::string& path, const std::array<Rgb, 16>& monitor,
                      std::string& error) {
    std::vector<uint8_t> rgb =
        screen_rgb(pc::video_memory(), pc::cga_mode_control(), pc::cga_colour_select(), monitor);
    return write_png(path, SCREEN_WIDTH, SCREEN_HEIGHT, rgb.data(), error);
}

}  // namespace host
