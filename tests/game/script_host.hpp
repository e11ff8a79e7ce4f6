#pragma once
// A host that plays a script against the game as it runs: key events and other actions at chosen
// ticks, a look at the machine at every tick boundary, and a halt that stops never-returning code.
// Also: the game's machine set up as start-up leaves it, the keys by their scan codes, and text
// cells read back from video memory.
#include <cstdint>
#include <functional>
#include <map>
#include <string_view>

#include "game/frame/start_up.hpp"
#include "game/game_fixture.hpp"
#include "game/machine/machine.hpp"
#include "pc/font.hpp"
#include "pc/pc.hpp"

class ScriptHost : public pc::HostPort {
  public:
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
    // Down, and up again before the keyboard's repeat starts.
    void tap(uint64_t tick, pc::PcKey key) {
        press(tick, key);
        release(tick + 2, key);
    }
    void halt_at(uint64_t tick) { halt_tick_ = tick; }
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
        host.halt_at(GUARD_TICKS);
        pc::set_host(&host);
        set_up_machine();
    }
    void TearDown() override { pc::set_host(nullptr); }

    // Emulated time runs on until `tick`, as it would while the game waits.
    static void run_to_tick(uint64_t tick) {
        while (pc::ticks() < tick) pc::advance_to_next_tick();
    }
    static uint64_t now_tick() { return pc::ticks(); }

    ScriptHost host;
};

// ---- Keys, by their set-1 make codes ----------------------------------------------------------
namespace keys {
constexpr pc::PcKey ESC{0x01, false};
constexpr pc::PcKey BACKSPACE{0x0E, false};
constexpr pc::PcKey ENTER{0x1C, false};
constexpr pc::PcKey CTRL{0x1D, false};
constexpr pc::PcKey SPACE{0x39, false};
constexpr pc::PcKey CAPS_LOCK{0x3A, false};
constexpr pc::PcKey SCROLL_LOCK{0x46, false};
constexpr pc::PcKey Q{0x10, false};
constexpr pc::PcKey UP{0x48, true};  // the grey arrows
constexpr pc::PcKey DOWN{0x50, true};
constexpr pc::PcKey LEFT{0x4B, true};
constexpr pc::PcKey RIGHT{0x4D, true};

constexpr pc::PcKey digit(int d) {  // 1..9 are 02..0A, 0 is 0B
    return {static_cast<uint8_t>(d == 0 ? 0x0B : d + 1), false};
}
constexpr pc::PcKey letter(char c) {
    constexpr uint8_t SCANS[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                   0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                   0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    return {SCANS[c - 'A'], false};
}
}  // namespace keys

// ---- Text read back from the screen -----------------------------------------------------------
// The two bytes of glyph line `line` of `character` as the BIOS teletype draws it in `colour`:
// every set pixel in the colour, every other pixel 0.
inline uint16_t glyph_line(char character, uint8_t colour, int line) {
    const uint8_t bits = pc::font::glyph(static_cast<uint8_t>(character))[line];
    uint16_t word = 0;
    for (int pixel = 0; pixel < 8; ++pixel) {
        word = static_cast<uint16_t>(word << 2);
        if (bits & (0x80 >> pixel)) word |= colour;
    }
    return word;  // left byte in the high half
}

// True when the cell whose top line is at (scan line, byte column) shows `character`.
inline bool cell_shows(unsigned scan_line, unsigned byte_column, char character, uint8_t colour) {
    for (int line = 0; line < 8; ++line) {
        const unsigned row = scan_line + line;
        const uint16_t offset =
            static_cast<uint16_t>((row % 2 ? 0x2000 : 0) + (row / 2) * 80 + byte_column);
        const uint16_t expected = glyph_line(character, colour, line);
        if (machine::video(offset) != (expected >> 8) ||
            machine::video(static_cast<uint16_t>(offset + 1)) != (expected & 0xFF))
            return false;
    }
    return true;
}

// True when `text` stands on BIOS text row `row` from text column `column` (0..39).
inline bool text_shows(unsigned row, unsigned column, std::string_view text, uint8_t colour) {
    for (size_t i = 0; i < text.size(); ++i)
        if (!cell_shows(row * 8, (column + i) * 2, text[i], colour)) return false;
    return true;
}
