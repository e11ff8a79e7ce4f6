#pragma once
// Test helpers that drive the PC as the real game is driven: step its clock, feed its keyboard,
// listen to its speaker, and stop a never-returning routine at a chosen tick.
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "pc/host_port.hpp"
#include "pc/pc.hpp"

namespace keys {
constexpr pc::PcKey ESC{0x01, false};
constexpr pc::PcKey DIGIT_5{0x06, false};
constexpr pc::PcKey Q{0x10, false};
constexpr pc::PcKey Y{0x15, false};
constexpr pc::PcKey ENTER{0x1C, false};
constexpr pc::PcKey CTRL{0x1D, false};
constexpr pc::PcKey A{0x1E, false};
constexpr pc::PcKey LEFT_SHIFT{0x2A, false};
constexpr pc::PcKey C{0x2E, false};
constexpr pc::PcKey N{0x31, false};
constexpr pc::PcKey SPACE{0x39, false};
constexpr pc::PcKey SCROLL_LOCK{0x46, false};
constexpr pc::PcKey BREAK{0x46, true};  // with Ctrl held: E0 46
constexpr pc::PcKey KP8{0x48, false};
constexpr pc::PcKey KP4{0x4B, false};
constexpr pc::PcKey KP6{0x4D, false};
constexpr pc::PcKey KP2{0x50, false};
constexpr pc::PcKey UP{0x48, true};
constexpr pc::PcKey LEFT{0x4B, true};
constexpr pc::PcKey RIGHT{0x4D, true};
constexpr pc::PcKey DOWN{0x50, true};
}  // namespace keys

inline void run_ticks(int count) {
    for (int i = 0; i < count; ++i) pc::advance_to_next_tick();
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

// A host that presses and releases keys at given ticks and stops the machine at a chosen tick.
class ScriptedHost : public pc::HostPort {
  public:
    struct KeyEvent {
        uint64_t tick;
        pc::PcKey key;
        bool press;
    };
    std::vector<KeyEvent> events;
    uint64_t halt_tick = std::numeric_limits<uint64_t>::max();
    std::function<void(uint64_t tick)> on_tick;

    ScriptedHost() { pc::set_host(this); }
    ~ScriptedHost() override { pc::set_host(nullptr); }

    // A press at `tick` and its release a few ticks later, as a quick tap of the key.
    void tap(uint64_t tick, pc::PcKey key) {
        events.push_back({tick, key, true});
        events.push_back({tick + 20, key, false});
    }

    void pump_input(uint64_t tick) override {
        if (on_tick) on_tick(tick);
        for (const KeyEvent& event : events) {
            if (event.tick != tick) continue;
            if (event.press) {
                pc::key_press(event.key);
            } else {
                pc::key_release(event.key);
            }
        }
        if (tick >= halt_tick) throw pc::MachineHalt{};
    }
    void present() override {}
    void wait_until(uint64_t) override {}
};
