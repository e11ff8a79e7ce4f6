#pragma once
// The CGA's 320 x 200 picture: which of the 16 RGBI colours each pixel value shows under the
// mode control and colour select registers, and how a monitor turns them into light.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 200;

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// The 16 RGBI colours as an RGB monitor shows them.
extern const std::array<Rgb, 16> RGBI_COLOURS;
// The same colours as a monochrome monitor shows their luminance (6-bit levels, widened).
extern const std::array<Rgb, 16> MONOCHROME_GREYS;

// The RGBI colour of each pixel value 0..3. A disabled display or a text mode shows black
// everywhere (colour 0).
std::array<uint8_t, 4> pixel_colours(uint8_t mode_control, uint8_t colour_select);

// What the registers say, decoded.
struct ColourSelect {
    uint8_t background;  // bits 0-3
    bool intensity;      // bit 4
    uint8_t palette;     // bit 5
};
ColourSelect decode_colour_select(uint8_t colour_select);

struct ModeControl {
    bool high_resolution_text;  // bit 0
    bool graphics;              // bit 1
    bool burst_off;             // bit 2: black and white
    bool display_enabled;       // bit 3
    bool high_resolution;       // bit 4: 640 x 200
    bool blink;                 // bit 5
};
ModeControl decode_mode_control(uint8_t mode_control);

// The pixel values 0..3 of the whole screen, row by row, from the interleaved video buffer
// (scan lines where pc::scan_line_offset puts them, leftmost pixel in the top bits).
std::vector<uint8_t> screen_pixel_values(const uint8_t* video_memory);

struct PixelRect {
    int x, y, width, height;
    bool operator==(const PixelRect&) const = default;
};

// The pixels of `area` (x and width multiples of 4: whole bytes), each pixel value through
// `colours`, into the same place of `picture` (SCREEN_WIDTH x SCREEN_HEIGHT pixels, row by row).
void map_screen_area(const uint8_t* video_memory, PixelRect area,
                     const std::array<uint32_t, 4>& colours, uint32_t* picture);

// The screen as 8-bit RGB triples, row by row, through the registers and a monitor's colours.
std::vector<uint8_t> screen_rgb(const uint8_t* video_memory, uint8_t mode_control,
                                uint8_t colour_select, const std::array<Rgb, 16>& monitor);

}  // namespace host
