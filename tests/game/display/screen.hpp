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

// A fresh PC, for tests of what lands on the screen.
using ScreenTest = GameTest;
