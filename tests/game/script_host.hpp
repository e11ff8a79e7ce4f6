#pragma once
// A host that plays a script against the game as it runs: key events and other actions at chosen
// ticks, a look at the machine at every tick boundary, and a halt that stops never-returning code.
// Also: the game's machine set up as start-up leaves it.
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "game/flow/start_up.hpp"
#include "game/game_fixture.hpp"
#include "game/keys.hpp"
#include "pc/host_port.hpp"
#include "pc/pc.hpp"

namespace game {

// Attached to the PC for as long as it lives.
class ScriptHost : public pc::HostPort {
  public:
    ScriptHost() { pc::set_host(this); }
    ~ScriptHost() override { pc::set_host(nullptr); }
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    // Runs during the pump of `tick` (or of the first tick after it, if that one has passed), so
    // that a key pressed there lands exactly on that tick.
    void at(uint64_t tick, std::function<void()> action) {
        actions_.emplace(tick, std::move(action));
    }
    void press(uint64_t tick, pc::PcKey key) {
        at(tick, [key] { pc::key_press(key); });
    }
    void release(uint64_t tick, pc::PcKey key) {
        at(tick, [key] { pc::key_release(key); });
    }
    // Down, and up again `hold_ticks` later; the default is before the keyboard's repeat starts.
    void tap(uint64_t tick, pc::PcKey key, uint64_t hold_ticks = 2) {
        press(tick, key);
        release(tick + hold_ticks, key);
    }
    // A script written as a table: presses and releases, each at its tick, in the table's order.
    struct KeyEvent {
        uint64_t tick;
        pc::PcKey key;
        bool press;
    };
    void play(const std::vector<KeyEvent>& events) {
        for (const KeyEvent& event : events) {
            if (event.press) {
                press(event.tick, event.key);
            } else {
                release(event.tick, event.key);
            }
        }
    }
    void halt_at(uint64_t tick) { halt_tick_ = tick; }
    // Forgets every action, callback and halt: a callback may hold references into a test's
    // stack that are gone once the test case that set it has returned.
    void reset() {
        actions_.clear();
        every_tick = nullptr;
        halt_tick_ = UINT64_MAX;
    }
    // Called at every tick boundary after the actions due; may throw pc::MachineHalt to stop.
    std::function<void(uint64_t tick)> every_tick;

    void pump_input(uint64_t tick) override {
        while (!actions_.empty() && actions_.begin()->first <= tick) {
            auto action = std::move(actions_.begin()->second);
            actions_.erase(actions_.begin());
            action();
        }
        if (every_tick) every_tick(tick);
        if (tick >= halt_tick_) throw pc::MachineHalt{};
    }
    void present() override {}
    void wait_until(uint64_t) override {}

  private:
    std::multimap<uint64_t, std::function<void()>> actions_;
    uint64_t halt_tick_ = UINT64_MAX;
};

// The PC with the game's machine installed as start-up leaves it before it asks its question:
// both handlers in, the tick at 910.83 Hz, the speaker on channel 2, mode 5, interrupts on. A
// guard halt keeps a test that goes wrong from running forever.
class InstalledGameTest : public GameTest {
  protected:
    static constexpr uint64_t GUARD_TICKS = 2'000'000;  // about 37 minutes of emulated time

    void SetUp() override {
        GameTest::SetUp();
        host.reset();
        host.halt_at(GUARD_TICKS);
        set_up_machine();
    }

    // Emulated time runs on until `tick`, as it would while the game waits.
    static void run_to_tick(uint64_t tick) {
        while (pc::ticks() < tick) pc::advance_to_next_tick();
    }
    static uint64_t now_tick() { return pc::ticks(); }

    ScriptHost host;  // attached from the fixture's start
};

}  // namespace game
