// Fuzzes the running game: the real program from power-on, driven by timed key events decoded
// from the input, with the soak's invariant checker after every pass of the play loop. Any
// broken invariant, uncaught error or sanitizer report is a finding.
//
// Input: two bytes of the game's seed, then events of three bytes each:
//   wait   ticks since the previous event: 0..191 as they are, 192..255 as (n - 191) x 256
//   key    an index into KEYS (taken modulo its size)
//   action low two bits: 0 press, 1 release, 2 tap (3 ticks), 3 hold for a while (the keyboard
//          repeats after 500 ms), its length the upper six bits x 64 ticks
// The run ends RUN_ON_TICKS after the last event, and never after MAX_TICKS; keys still held
// then stay held to the end, across whatever games they reach.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "game/state/game_state.hpp"
#include "host/run/boot.hpp"
#include "host/run/run_control.hpp"
#include "invariants.hpp"
#include "pc/pc.hpp"

namespace {

constexpr uint64_t RUN_ON_TICKS = 8'000;
constexpr uint64_t MAX_TICKS = 150'000;  // 165 s emulated
constexpr uint64_t TAP_TICKS = 3;

// Every key the game reads: the game keys, the menus' digits and Enter, the answers, Ctrl (for
// Ctrl+C), Esc, letters for initials, the modifiers and Pause.
constexpr pc::PcKey KEYS[] = {
    {0x4B, true},  {0x4D, true},  {0x48, true},  {0x50, true},   // grey arrows
    {0x4B, false}, {0x4D, false}, {0x48, false}, {0x50, false},  // keypad 4 6 8 2
    {0x39, false},                                               // Space
    {0x01, false},                                               // Esc
    {0x10, false},                                               // Q
    {0x46, false},                                               // Scroll Lock
    {0x1D, false}, {0x1D, true},                                 // left and right Ctrl
    {0x2A, false}, {0x36, false}, {0x38, false},                 // Shift, right Shift, Alt
    {0x1C, false}, {0x0E, false}, {0x0F, false},                 // Enter, Backspace, Tab
    {0x02, false}, {0x03, false}, {0x04, false}, {0x05, false}, {0x06, false},  // 1..5
    {0x0B, false}, {0x0A, false},                                               // 0, 9
    {0x15, false}, {0x31, false}, {0x2E, false},                                // Y, N, C
    {0x1E, false}, {0x2C, false}, {0x32, false},                                // A, Z, M
    {0x3B, false},                                                              // F1
    pc::KEY_PAUSE,
};
constexpr size_t KEY_COUNT = sizeof KEYS / sizeof KEYS[0];

struct Event {
    uint64_t tick;
    pc::PcKey key;
    bool press;
};

std::vector<Event> decode(const uint8_t* data, size_t size, uint64_t& last_tick) {
    std::vector<Event> events;
    uint64_t tick = 0;
    for (size_t i = 2; i + 3 <= size; i += 3) {
        const uint8_t wait = data[i];
        tick += wait < 192 ? wait : uint64_t{wait - 191u} * 256;
        const pc::PcKey key = KEYS[data[i + 1] % KEY_COUNT];
        const uint8_t action = data[i + 2];
        switch (action & 3) {
            case 0:
                events.push_back({tick, key, true});
                break;
            case 1:
                events.push_back({tick, key, false});
                break;
            case 2:
                events.push_back({tick, key, true});
                events.push_back({tick + TAP_TICKS, key, false});
                break;
            default:
                events.push_back({tick, key, true});
                events.push_back(
                    {tick + TAP_TICKS + static_cast<uint64_t>(action >> 2) * 64, key, false});
                break;
        }
        if (tick > MAX_TICKS) break;
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.tick < b.tick; });
    last_tick = std::min(tick + RUN_ON_TICKS, MAX_TICKS);
    return events;
}

soak::InvariantChecker checker;
uint64_t passes = 0;

[[noreturn]] void report(const soak::Violation& v) {
    std::fprintf(stderr, "game fuzz: at tick %llu (game %d, wave %d): %s\n",
                 static_cast<unsigned long long>(pc::ticks()), game::run_variables.game_counter,
                 game::game_state.wave_number, soak::describe(v).c_str());
    std::abort();
}

void check_pass() {
    ++passes;
    if (auto v = checker.check_pass()) report(*v);
}

class FuzzHost : public pc::HostPort {
  public:
    FuzzHost(std::vector<Event> events, uint64_t last_tick)
        : events_(std::move(events)), last_tick_(last_tick) {}
    void pump_input(uint64_t tick) override {
        if (tick >= last_tick_) throw pc::MachineHalt{};
        while (next_ < events_.size() && events_[next_].tick <= tick) {
            const Event& e = events_[next_++];
            if (e.press) {
                pc::key_press(e.key);
            } else {
                pc::key_release(e.key);
            }
        }
    }
    void present() override {}
    void wait_until(uint64_t) override {}

  private:
    std::vector<Event> events_;
    size_t next_ = 0;
    uint64_t last_tick_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const auto seed = static_cast<uint16_t>(data[0] << 8 | data[1]);
    uint64_t last_tick = 0;
    std::vector<Event> events = decode(data, size, last_tick);

    FuzzHost host(std::move(events), last_tick);
    checker = soak::InvariantChecker{};
    passes = 0;
    pc::set_pass_observer(check_pass);
    host::boot_and_run(host, nullptr, host::start_count_for_seed(seed));
    pc::set_pass_observer(nullptr);
    if (auto v = checker.check_video()) report(*v);
    // FORMATION_FUZZ_VERBOSE=1: how far each input got, to see what a corpus reaches.
    static const bool verbose = std::getenv("FORMATION_FUZZ_VERBOSE") != nullptr;
    if (verbose) {
        std::fprintf(stderr, "game fuzz: %llu ticks, %llu passes, %d games, wave %d, score %d\n",
                     static_cast<unsigned long long>(pc::ticks()),
                     static_cast<unsigned long long>(passes), game::run_variables.game_counter,
                     game::game_state.wave_number, game::game_state.score * 5);
    }
    return 0;
}
