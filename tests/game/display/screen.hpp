#pragma once
// Test helpers: name screen places by (scan line, byte column), straight from the CGA's layout,
// so that the code under test is checked against the layout and not against itself.
#include <cstdint>

#include "game/display/geometry.hpp"
#include "game/game_fixture.hpp"
#include "game/machine/machine.hpp"

constexpr ScreenOffset at(unsigned row, unsigned column) {
    return static_cast<ScreenOffset>((row % 2 != 0 ? 0x2000 : 0) + (row / 2) * 80 + column);
}
inline uint8_t& screen(unsigned row, unsigned column) {
    return machine::video(at(row, column));
}

// A fresh PC whose video buffer is memory. The PC layer's placeholder backs machine::video with
// a single byte; against it, tests of what lands on the screen skip themselves instead of failing.
class ScreenTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        machine::video(0) = 1;
        machine::video(1) = 2;
        const bool memory = machine::video(0) == 1;
        machine::video(0) = 0;
        machine::video(1) = 0;
        if (!memory) GTEST_SKIP() << "machine::video is still the placeholder";
    }
};
