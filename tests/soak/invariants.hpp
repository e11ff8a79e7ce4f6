#pragma once
// The object table's invariants, checked after every pass of the play loop: what must hold
// whatever the player, the autopilot or the keyboard did. Test-side code: it reads the game's
// variables and the PC's stray-video count and changes nothing.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace soak {

struct Violation {
    std::string invariant;  // a short name: "bombs_in_flight", "explosion_queue", ...
    int slot;               // the record at fault, -1 when the fault is not one record's
    std::string detail;     // what was found, with the record's fields
};

// "explosion_queue, slot 12: ..." on one line.
std::string describe(const Violation& violation);

class InvariantChecker {
  public:
    // Everything below, in this order; the first broken invariant is reported.
    std::optional<Violation> check_pass();
    // No video offset past the 16 KB buffer since power-on; also holds outside play.
    std::optional<Violation> check_video() const;
    // A new power-on: nothing is known of earlier passes.
    void forget() { known_ = false; }

  private:
    std::optional<Violation> check_records() const;
    std::optional<Violation> check_counts() const;
    std::optional<Violation> check_queue();
    std::optional<Violation> check_bomb_droppers() const;

    // What the previous pass left, to check that hits join the queue's tail in order and that
    // it loses at most its head in a pass.
    bool known_ = false;
    uint8_t game_ = 0;
    uint8_t wave_ = 0;
    uint8_t invaders_left_ = 0;
    std::array<uint8_t, 45> queue_{};
    int queue_length_ = 0;
};

// The record's fields on one line, for a violation's detail.
std::string describe_record(int slot);

}  // namespace soak
