#pragma once
// PNG files of the screen.
#include <array>
#include <cstdint>
#include <string>

#include "host/picture/palette.hpp"

namespace host {

// Writes 8-bit RGB triples, row by row, as a PNG file. False, with `error` set, when it cannot.
bool write_png(const std::string& path, int width, int height, const uint8_t* rgb,
               std::string& error);

// The PC's screen now, through its CGA registers and the monitor's colours, as a PNG.
bool write_screenshot(const std::string& path, const std::array<Rgb, 16>& monitor,
                      std::string& error);

}  // namespace host
