#pragma once
// Timed key input: the `TICK ACTION KEY` lines of an input script, and their delivery to the
// PC's keyboard at tick boundaries.
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/keep/scores.hpp"
#include "pc/pc.hpp"

namespace host {

// A tap holds its key this many ticks; a `type` string starts one tap every TYPE_SPACING_TICKS.
constexpr uint64_t TAP_HOLD_TICKS = 3;
constexpr uint64_t TYPE_SPACING_TICKS = 6;

struct KeyEvent {
    uint64_t tick;
    pc::PcKey key;
    bool press;  // false: release
};

// The first line of a recording: the build that made it, "recording formation VERSION course
// DIGEST", the digest of what decides the game's course (see course_digest.hpp).
struct RecordingHeader {
    std::string version;
    std::string course;  // 16 hex digits
};

struct InputScript {
    std::vector<KeyEvent> events;  // in delivery order: by tick, then by line
    std::optional<uint16_t> seed;  // from a `seed N` line
    std::optional<RecordingHeader> recording;
    std::optional<uint64_t> stop_tick;  // from a `stop N` line: where the run ends
    // From a `high-score POINTS HEX` line (HEX: the three initials' bytes, as 414243 for ABC):
    // the high score a recorded window started from, kept from an earlier run.
    std::optional<KeptScore> high_score;
};

// Reads a whole script. On a bad line returns nothing and sets `error` to a message that names
// the line ("line 3: unknown key \"Foo\""). A recording (a script whose first line is its
// `recording` line) is written in tick order, so there a tick that goes back is damage.
std::optional<InputScript> parse_input_script(std::istream& in, std::string& error);
std::optional<InputScript> parse_input_script(std::string_view text, std::string& error);

// At most this many key events (press or release) in one script, 16 bytes each: a typed string
// makes four a character. Far above a recording of fifteen hours' busy play.
constexpr size_t MAX_SCRIPT_EVENTS = 4'000'000;

// A decimal number, or hexadecimal after 0x, of at most `max`; nothing for anything else.
std::optional<uint64_t> parse_unsigned(std::string_view text, uint64_t max);

// Hands a script's events to pc::key_press / pc::key_release once their tick has come.
class ScriptPlayer {
  public:
    explicit ScriptPlayer(std::vector<KeyEvent> events = {});
    void deliver_due(uint64_t tick);  // from HostPort::pump_input
    // The same, through `deliver(const KeyEvent&)` instead of straight to the PC.
    template <typename Deliver>
    void deliver_due(uint64_t tick, Deliver&& deliver) {
        while (next_ < events_.size() && events_[next_].tick <= tick) deliver(events_[next_++]);
    }
    bool finished() const { return next_ == events_.size(); }
    void rewind() { next_ = 0; }  // from the first event again, for a run powered on again

  private:
    std::vector<KeyEvent> events_;
    size_t next_ = 0;
};

}  // namespace host
