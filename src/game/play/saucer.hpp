#pragma once
// The bonus saucer: it crosses at random moments and, when hit, shows and scores its value.
#include <cstdint>

namespace game {

constexpr uint8_t SAUCER_ROW = 18;

void saucer_reset();   // every game: idle, with a fresh appearance countdown
void saucer_appear();  // every pass off hold: the countdown, and the launch
void saucer_step();    // every pass: flight, or the hit display
void saucer_hit();     // the flying saucer was met
void saucer_remove();  // idle again, its rectangle erased

}  // namespace game
