#pragma once
// Test helpers that drive the PC as the real game is driven: step its clock, read its keyboard's
// buffer and listen to its speaker. The keys are in game/keys.hpp, the scripted host that feeds
// them and stops a never-returning routine in game/script_host.hpp.
#include <cstdint>
#include <functional>
#include <vector>

#include "game/keys.hpp"
#include "pc/host_port.hpp"
#include "pc/pc.hpp"

namespace game {

inline void run_ticks(int count) {
    for (int i = 0; i < count; ++i) pc::advance_to_next_tick();
}

// The keys waiting in the BIOS's buffer, oldest first.
inline std::vector<uint16_t> bios_buffer() {
    uint16_t waiting[32];
    const int count = pc::bios_key_buffer(waiting);
    return std::vector<uint16_t>(waiting, waiting + count);
}

// Every change of PIT channel 2's count, with the cycle it happened at. A write that leaves the
// count as it was is not a change, so a note repeated across a pass boundary is one entry.
class SpeakerLog : public pc::SpeakerSink {
  public:
    struct Change {
        uint64_t cycles;
        uint16_t count;
    };
    std::vector<Change> changes;
    std::function<void(uint16_t count)> on_change;  // runs inside the tick, as the note changes

    SpeakerLog() {
        last_count_ = pc::speaker_state().count;
        pc::set_speaker_sink(this);
    }
    ~SpeakerLog() override { pc::set_speaker_sink(nullptr); }

    void speaker_changed(uint64_t cycles, pc::SpeakerState state) override {
        if (state.count == last_count_) return;
        last_count_ = state.count;
        changes.push_back({cycles, state.count});
        if (on_change) on_change(state.count);
    }

  private:
    uint16_t last_count_;
};

}  // namespace game
