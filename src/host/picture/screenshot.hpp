#pragma once
// PNG files of the screen.
#include <array>
#include <cstdint>
#include <string>

#include "host/options.hpp"
#include "host/picture/palette.hpp"

namespace host {

// Writes 8-bit RGB triples, row by row, as a PNG file. False, with `error` set, when it cannot.
bool write_png(const std::string& path, int width, int height, const uint8_t* rgb,
               std::string& error);

// The PC's screen now, through its CGA registers and the monitor's colours, as a PNG.
bool write_screenshot(const std::string& path, const std::array<Rgb, 16>& monitor,
                      std::string& error);

// Where F12 saves when no folder is chosen: $XDG_DATA_HOME/formation/screenshots (when that is
// an absolute path), else $HOME/.local/share/formation/screenshots; "" when neither is set.
std::string default_screenshot_folder();

// F12: the screen now, twice, under the next number free in `folder` (made if missing):
// formation-NNN.png as the window shows it, `shown_width` x `shown_height`, scaled in `mode`, on
// a 4:3 canvas at least 1280 x 960 (filled, or in integer mode the picture at its own size in the
// middle); and formation-NNN-320x200.png, the exact screen as --screenshot writes it.
// `shown_path` names the first. False, with `error` set, when either cannot be written.
bool save_screenshots(const std::string& folder, int shown_width, int shown_height, Scaling mode,
                      const std::array<Rgb, 16>& monitor, std::string& shown_path,
                      std::string& error);

}  // namespace host
