/*
 * Turns CGA register values and video memory into pixel values, colour numbers and RGB.
 * pixel_colours decodes the two registers into a table of four colour numbers, and a monitor table
 * such as RGBI_COLOURS turns those numbers into light. screen_rgb chains these steps for a whole
 * screen, while map_screen_area takes a ready table of 32-bit colours and converts just one
 * rectangle.
 */
#include "host/picture/palette.hpp"

#include "pc/video_buffer.hpp"

namespace host {
namespace {

constexpr uint8_t grey(uint8_t level6) {
    // The top two bits are repeated at the bottom so that the range is filled: 0x3F becomes 0xFF
    // and 0x15 becomes 0x55.
    return static_cast<uint8_t>(level6 << 2 | level6 >> 4);
}
constexpr Rgb grey_rgb(uint8_t level6) {
    return {grey(level6), grey(level6), grey(level6)};
}

constexpr int LINE_BYTES = pc::VIDEO_BYTES_PER_LINE;

}  // namespace

// The index is a set of bits: 1 blue, 2 green, 4 red, 8 intensity, which adds 0x55 to each
// channel.
const std::array<Rgb, 16> RGBI_COLOURS{{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},  // brown: the monitor halves the green of dark yellow
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// Indexed by the same colour numbers, so the greys do not rise throughout: entry 8 (0x08) is
// darker than entry 1 (0x0D).
const std::array<Rgb, 16> MONOCHROME_GREYS{{
    grey_rgb(0x00),
    grey_rgb(0x0D),
    grey_rgb(0x15),
    grey_rgb(0x18),
    grey_rgb(0x24),
    grey_rgb(0x27),
    grey_rgb(0x33),
    grey_rgb(0x37),
    grey_rgb(0x08),
    grey_rgb(0x10),
    grey_rgb(0x1C),
    grey_rgb(0x20),
    grey_rgb(0x2C),
    grey_rgb(0x2F),
    grey_rgb(0x3B),
    grey_rgb(0x3F),
}};

ColourSelect decode_colour_select(uint8_t colour_select) {
    return {static_cast<uint8_t>(colour_select & 0x0F), (colour_select & 0x10) != 0,
            static_cast<uint8_t>((colour_select >> 5) & 1)};
}

ModeControl decode_mode_control(uint8_t m) {
    // The values fill ModeControl by position and are all bool, so a changed order would still
    // compile. 0x0A gives graphics and display_enabled.
    return {(m & 0x01) != 0, (m & 0x02) != 0, (m & 0x04) != 0,
            (m & 0x08) != 0, (m & 0x10) != 0, (m & 0x20) != 0};
}

std::array<uint8_t, 4> pixel_colours(uint8_t mode_control, uint8_t colour_select) {
    ModeControl mode = decode_mode_control(mode_control);
    if (!mode.display_enabled || !mode.graphics) return {0, 0, 0, 0};
    ColourSelect select = decode_colour_select(colour_select);
    // Added to values 1 to 3 only; the background has its own intensity in bit 3 of its number.
    // With mode 0x0A, select 0x00 gives 0, 2, 4, 6 and select 0x30 gives 0, 11, 13, 15.
    uint8_t bright = select.intensity ? 8 : 0;
    // With the colour burst off the palette bit is ignored: cyan, red and light grey.
    if (mode.burst_off) {
        return {select.background, static_cast<uint8_t>(3 + bright),
                static_cast<uint8_t>(4 + bright), static_cast<uint8_t>(7 + bright)};
    }
    if (select.palette == 1) {
        return {select.background, static_cast<uint8_t>(3 + bright),
                static_cast<uint8_t>(5 + bright), static_cast<uint8_t>(7 + bright)};
    }
    return {select.background, static_cast<uint8_t>(2 + bright), static_cast<uint8_t>(4 + bright),
            static_cast<uint8_t>(6 + bright)};
}

std::vector<uint8_t> screen_pixel_values(const uint8_t* video_memory) {
    std::vector<uint8_t> pixels(SCREEN_WIDTH * SCREEN_HEIGHT);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        const uint8_t* line = video_memory + pc::scan_line_offset(static_cast<uint16_t>(y));
        uint8_t* out = &pixels[y * SCREEN_WIDTH];
        // Four pixels to a byte, leftmost in the top bits: 0x1B unpacks to 0, 1, 2, 3.
        for (int x = 0; x < LINE_BYTES; ++x) {
            uint8_t b = line[x];
            out[4 * x + 0] = b >> 6;
            out[4 * x + 1] = (b >> 4) & 3;
            out[4 * x + 2] = (b >> 2) & 3;
            out[4 * x + 3] = b & 3;
        }
    }
    return pixels;
}

void map_screen_area(const uint8_t* video_memory, PixelRect area,
                     const std::array<uint32_t, 4>& colours, uint32_t* picture) {
    // Works in whole bytes without clipping, so the area must lie inside the screen. x = 8 with
    // width 12 covers bytes 2 to 4.
    const int first_byte = area.x / 4;
    const int end_byte = (area.x + area.width) / 4;
    for (int y = area.y; y < area.y + area.height; ++y) {
        const uint8_t* line = video_memory + pc::scan_line_offset(static_cast<uint16_t>(y));
        uint32_t* out = picture + y * SCREEN_WIDTH + first_byte * 4;
        for (int x = first_byte; x < end_byte; ++x) {
            uint8_t b = line[x];
            out[0] = colours[b >> 6];
            out[1] = colours[(b >> 4) & 3];
            out[2] = colours[(b >> 2) & 3];
            out[3] = colours[b & 3];
            out += 4;
        }
    }
}

std::vector<uint8_t> screen_rgb(const uint8_t* video_memory, uint8_t mode_control,
                                uint8_t colour_select, const std::array<Rgb, 16>& monitor) {
    std::array<uint8_t, 4> colours = pixel_colours(mode_control, colour_select);
    std::vector<uint8_t> values = screen_pixel_values(video_memory);
    std::vector<uint8_t> rgb(values.size() * 3);
    for (size_t i = 0; i < values.size(); ++i) {
        // Two lookups: the pixel value picks a colour number, and that number picks the monitor's
        // colour.
        Rgb c = monitor[colours[values[i]]];
        rgb[3 * i] = c.r;
        rgb[3 * i + 1] = c.g;
        rgb[3 * i + 2] = c.b;
    }
    return rgb;
}

}  // namespace host
