/*
 * Checks the path from CGA video bytes and two register values to pixels and RGB. The first tests
 * take the stages apart: the four colours the registers select, the decoded register fields, and
 * the colour tables of the two monitors. The later ones send a 16384-byte video buffer through
 * unpacking, through the whole chain, and through a redraw of one area. Each test builds its own
 * buffers, so their order does not matter.
 */
#include "host/picture/palette.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Colours = std::array<uint8_t, 4>;

TEST(Palette, RegistersPickTheColours) {
    struct Case {
        uint8_t mode_control;
        uint8_t colour_select;
        Colours colours;
    };
    // In the colour select value, bits 0 to 3 are the background, bit 4 adds 8 to the other three
    // colours and bit 5 picks the palette. So 0x30 turns 3, 5, 7 into 11, 13, 15 over background
    // 0.
    constexpr Case cases[] = {
        {0x2A, 0x30, {0, 11, 13, 15}},  // mode 4 after the BIOS set: palette 1, intensity
        {0x2A, 0x20, {0, 3, 5, 7}},     // palette 1
        {0x2A, 0x00, {0, 2, 4, 6}},     // palette 0: green, red, brown
        {0x2A, 0x10, {0, 10, 12, 14}},  // palette 0, intensity
        {0x2A, 0x21, {1, 3, 5, 7}},     // a blue background
        {0x2A, 0x0F, {15, 2, 4, 6}},    // the background may be any of 16
        {0x2E, 0x30, {0, 11, 12, 15}},  // mode 5: burst off, palette bit ignored
        {0x2E, 0x00, {0, 3, 4, 7}},    {0x2E, 0x14, {4, 11, 12, 15}},
        {0x22, 0x30, {0, 0, 0, 0}},  // display disabled: blank
        {0x29, 0x30, {0, 0, 0, 0}},  // a text mode: not drawn here
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::pixel_colours(c.mode_control, c.colour_select), c.colours)
            << std::hex << int(c.mode_control) << " " << int(c.colour_select);
    }
}

TEST(Palette, DecodedRegisters) {
    // 0x3A is 0b11'1010: the low four bits give background 10, and bits 4 and 5 are both set.
    host::ColourSelect s = host::decode_colour_select(0x3A);
    EXPECT_EQ(s.background, 10);
    EXPECT_TRUE(s.intensity);
    EXPECT_EQ(s.palette, 1);
    // 0x2E has bits 1, 2, 3 and 5 set; high resolution is bit 4, which is clear.
    host::ModeControl m = host::decode_mode_control(0x2E);
    EXPECT_TRUE(m.graphics);
    EXPECT_TRUE(m.burst_off);
    EXPECT_TRUE(m.display_enabled);
    EXPECT_FALSE(m.high_resolution);
}

TEST(Palette, MonitorColours) {
    EXPECT_EQ(host::RGBI_COLOURS[6], (host::Rgb{0xAA, 0x55, 0x00}));  // brown, not dark yellow
    EXPECT_EQ(host::RGBI_COLOURS[13], (host::Rgb{0xFF, 0x55, 0xFF}));
    // 6-bit grey levels widened to 8 bits: 0x3F is white, 0x18 (cyan) is 0x61.
    EXPECT_EQ(host::MONOCHROME_GREYS[15], (host::Rgb{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(host::MONOCHROME_GREYS[3], (host::Rgb{0x61, 0x61, 0x61}));
    EXPECT_EQ(host::MONOCHROME_GREYS[8], (host::Rgb{0x20, 0x20, 0x20}));
    EXPECT_EQ(host::MONOCHROME_GREYS[0], (host::Rgb{0, 0, 0}));
    // Mode 5's three colours are three distinct greys, brighter in turn.
    EXPECT_LT(host::MONOCHROME_GREYS[3].r, host::MONOCHROME_GREYS[4].r);
    EXPECT_LT(host::MONOCHROME_GREYS[4].r, host::MONOCHROME_GREYS[7].r);
}

TEST(Palette, InterleavedBanksBecomeRowsOfPixels) {
    // Even lines start at 0 and odd lines at 0x2000, 80 bytes a line, with a byte's leftmost pixel
    // in its top two bits.
    std::vector<uint8_t> video(16384, 0);
    video[0] = 0b11'10'01'00;        // line 0, pixels 0..3
    video[0x2000 + 1] = 0xC0;        // line 1, pixel 4
    video[80 * 99 + 79] = 0x03;      // line 198, pixel 319
    video[0x2000 + 80 * 99] = 0x80;  // line 199, pixel 0
    std::vector<uint8_t> pixels = host::screen_pixel_values(video.data());
    ASSERT_EQ(pixels.size(), 320u * 200u);
    EXPECT_EQ(pixels[0], 3);
    EXPECT_EQ(pixels[1], 2);
    EXPECT_EQ(pixels[2], 1);
    EXPECT_EQ(pixels[3], 0);
    EXPECT_EQ(pixels[320 + 4], 3);
    EXPECT_EQ(pixels[198 * 320 + 319], 3);
    EXPECT_EQ(pixels[199 * 320], 2);
    // The first byte lights three pixels and the other three bytes one each, so a higher count
    // means something was unpacked to a second place.
    int lit = 0;
    for (uint8_t p : pixels) lit += p != 0;
    EXPECT_EQ(lit, 6);
}

TEST(Palette, ScreenRgbGoesThroughRegistersAndMonitor) {
    std::vector<uint8_t> video(16384, 0);
    // Pixel values 1, 2, 3, 0, which select value 0x21 turns into colours 3, 5, 7 and 1.
    video[0] = 0b01'10'11'00;
    std::vector<uint8_t> rgb = host::screen_rgb(video.data(), 0x2A, 0x21, host::RGBI_COLOURS);
    ASSERT_EQ(rgb.size(), 320u * 200u * 3u);
    auto at = [&](int x) { return host::Rgb{rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2]}; };
    EXPECT_EQ(at(0), host::RGBI_COLOURS[3]);
    EXPECT_EQ(at(1), host::RGBI_COLOURS[5]);
    EXPECT_EQ(at(2), host::RGBI_COLOURS[7]);
    EXPECT_EQ(at(3), host::RGBI_COLOURS[1]);  // background
    std::vector<uint8_t> grey = host::screen_rgb(video.data(), 0x2E, 0x30, host::MONOCHROME_GREYS);
    EXPECT_EQ(grey[0], host::MONOCHROME_GREYS[11].r);
}

}  // namespace

namespace {

uint16_t offset_of(int line, int byte) {
    return static_cast<uint16_t>((line & 1) * 0x2000 + (line >> 1) * 80 + byte);
}

TEST(Palette, MapScreenAreaWritesOnlyItsPixels) {
    std::vector<uint8_t> video(16384, 0);
    video[offset_of(3, 2)] = 0b00011011;  // pixels 8..11 of line 3: values 0 1 2 3
    const std::array<uint32_t, 4> colours{10, 11, 12, 13};
    // 99 is none of the four colours, so a pixel that still holds it was not written.
    std::vector<uint32_t> picture(320 * 200, 99);
    host::map_screen_area(video.data(), {8, 3, 4, 1}, colours, picture.data());
    EXPECT_EQ(picture[3 * 320 + 8], 10u);
    EXPECT_EQ(picture[3 * 320 + 9], 11u);
    EXPECT_EQ(picture[3 * 320 + 10], 12u);
    EXPECT_EQ(picture[3 * 320 + 11], 13u);
    EXPECT_EQ(picture[3 * 320 + 7], 99u);
    EXPECT_EQ(picture[3 * 320 + 12], 99u);
    EXPECT_EQ(picture[4 * 320 + 8], 99u);
}

}  // namespace
