#pragma once
// The speaker log of a run: one line per change of the speaker's count, gate or data bit.
#include <cstdint>
#include <cstdio>
#include <string>

#include "game/flow/state_view.hpp"
#include "host/keep/file_access.hpp"
#include "pc/pc.hpp"

namespace host {

// The tick, as a fraction, at which a change `cycles` into the run happened: the ticks completed
// by the last tick boundary seen, plus the part of the channel-0 period since then.
class TickClock {
  public:
    void boundary(uint64_t tick, uint64_t cycles);  // from HostPort::pump_input
    double tick_at(uint64_t cycles) const;

  private:
    uint64_t tick_ = 0;
    uint64_t cycles_ = 0;
    uint64_t period_cycles_ = 0;  // 0 until two boundaries have been seen
};

// Writes "tick<TAB>count<TAB>gate<TAB>data" lines under a header line; the tick with four
// decimals. Passes every change on to `next` too (the window's audio), when there is one.
class SpeakerLog : public pc::SpeakerSink {
  public:
    SpeakerLog(const TickClock& clock, pc::SpeakerSink* next) : clock_(clock), next_(next) {}
    ~SpeakerLog() override;
    bool open(const std::string& path, std::string& error);
    bool close(std::string& error);  // flushes; reports a failed write
    void speaker_changed(uint64_t cycles, pc::SpeakerState state) override;

  private:
    const TickClock& clock_;
    pc::SpeakerSink* next_;
    ReplacingFile file_;  // renamed over the path at close: a failed log leaves it as it was
    std::string path_;
};

// The tick period the game sets, used before two boundaries have been seen.
constexpr uint64_t GAME_TICK_PERIOD_CYCLES = game::TICK_PERIOD_CYCLES;

}  // namespace host
