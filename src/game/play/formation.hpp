#pragma once
// Waves of 45 invaders with their shields, and the march: at most one invader moves per call.
#include <cstdint>

namespace game {

constexpr uint8_t MARCH_RIGHT = 0x01;
constexpr uint8_t MARCH_LEFT = 0x02;
constexpr uint8_t MARCH_DESCEND = 0x04;
constexpr uint8_t MARCH_ENTRY = 0x80;

constexpr uint8_t EVENT_RIGHT_EDGE = 0x01;
constexpr uint8_t EVENT_LEFT_EDGE = 0x02;
constexpr uint8_t EVENT_LOW = 0x04;
constexpr uint8_t EVENT_LANDED = 0x08;

constexpr uint8_t LOW_ROW = 164;
constexpr uint8_t LANDING_ROW = 182;

void wave_setup();       // lays out a wave only when invaders_left is 0
bool formation_march();  // true when the formation has landed
void shields_remove();   // all five shields go

}  // namespace game
