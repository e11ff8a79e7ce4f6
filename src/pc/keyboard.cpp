/*
 * Turns the host's key events into the scan code bytes a keyboard sends. press, release and
 * release_all only append to a ring buffer; tick_boundary empties it in order, applies each event
 * to the table of held keys and passes the bytes to kbc::receive. After that it sends at most one
 * repeat of the last ordinary key pressed, if that key is still down.
 */
#include "pc/keyboard.hpp"

#include <array>

#include "pc/keyboard_controller.hpp"

namespace pc::keyboard {

namespace {

enum class Action : uint8_t { Press, Release, ReleaseAll };
struct Event {
    Action action;
    PcKey key;
};

constexpr int QUEUE_EVENTS = 64;  // far more than a host delivers between two ticks
std::array<Event, QUEUE_EVENTS> events{};
int events_head = 0;
int events_size = 0;

constexpr int KEY_SLOTS = 256;  // scan codes 0..127, plain and extended
std::array<bool, KEY_SLOTS> held{};

bool break_pressed = false;  // Scroll Lock went down as Ctrl+Break: its release sends nothing
bool repeating = false;
PcKey repeat_key{};
uint64_t repeat_due_cycles = 0;

// Pause sends one fixed sequence when pressed and nothing when released; so does Ctrl+Break.
constexpr std::array<uint8_t, 6> PAUSE_BYTES{0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
constexpr std::array<uint8_t, 4> CTRL_BREAK_BYTES{0xE0, 0x46, 0xE0, 0xC6};

// Plain and extended keys with the same code get separate slots: scan 0x1D is slot 0x1D plain and
// 0x9D extended.
int slot(PcKey key) {
    return (key.scan & 0x7F) | (key.extended ? 0x80 : 0);
}

bool same(PcKey a, PcKey b) {
    return slot(a) == slot(b);
}

void send_code(PcKey key, bool make) {
    if (key.extended) kbc::receive(EXTENDED_PREFIX);
    kbc::receive(static_cast<uint8_t>((key.scan & 0x7F) | (make ? 0 : BREAK_BIT)));
}

template <std::size_t N>
void send_bytes(const std::array<uint8_t, N>& bytes) {
    for (uint8_t byte : bytes) kbc::receive(byte);
}

bool ctrl_held() {
    return held[slot({SCAN_LEFT_CTRL, false})] || held[slot({SCAN_LEFT_CTRL, true})];
}

void apply_press(PcKey key, uint64_t now_cycles) {
    if (held[slot(key)]) return;  // a host's own repeat: the keyboard repeats by itself
    held[slot(key)] = true;
    if (same(key, KEY_PAUSE)) {
        send_bytes(PAUSE_BYTES);
        return;
    }
    // Pause and Ctrl+Break return before the repeat is set up, so they never repeat, and a key
    // already repeating carries on.
    if (same(key, {SCAN_SCROLL_LOCK, false}) && ctrl_held()) {
        send_bytes(CTRL_BREAK_BYTES);
        break_pressed = true;
        return;
    }
    send_code(key, true);
    repeating = true;
    // The newest key takes the repeat over from an older one, which does not get it back on
    // release.
    repeat_key = key;
    repeat_due_cycles = now_cycles + TYPEMATIC_DELAY_CYCLES;
}

void apply_release(PcKey key) {
    // A release without a recorded press sends nothing, so break codes only follow a press.
    if (!held[slot(key)]) return;
    held[slot(key)] = false;
    if (repeating && same(key, repeat_key)) repeating = false;
    if (same(key, KEY_PAUSE)) return;
    if (same(key, {SCAN_SCROLL_LOCK, false}) && break_pressed) {
        break_pressed = false;  // Break has no break code, even if Ctrl went up first
        return;
    }
    send_code(key, false);
}

void apply_release_all() {
    for (int index = 0; index < KEY_SLOTS; ++index) {
        if (!held[index]) continue;
        // Rebuilds the key from its slot (0x9D gives scan 0x1D, extended), so break codes go out
        // in slot order, not in the order of pressing.
        apply_release(PcKey{static_cast<uint8_t>(index & 0x7F), (index & 0x80) != 0});
    }
    repeating = false;
}

void enqueue(Event event) {
    if (events_size == QUEUE_EVENTS) return;
    events[(events_head + events_size) % QUEUE_EVENTS] = event;
    ++events_size;
}

}  // namespace

void reset() {
    events_head = 0;
    events_size = 0;
    held.fill(false);
    break_pressed = false;
    // repeat_key and its due time may stay stale: they are read only while repeating is true, and
    // apply_press sets them together with it.
    repeating = false;
}

void press(PcKey key) {
    enqueue({Action::Press, key});
}

void release(PcKey key) {
    enqueue({Action::Release, key});
}

void release_all() {
    enqueue({Action::ReleaseAll, {}});
}

void tick_boundary(uint64_t now_cycles) {
    while (events_size > 0) {
        const Event event = events[events_head];
        events_head = (events_head + 1) % QUEUE_EVENTS;
        --events_size;
        switch (event.action) {
            case Action::Press:
                apply_press(event.key, now_cycles);
                break;
            case Action::Release:
                apply_release(event.key);
                break;
            case Action::ReleaseAll:
                apply_release_all();
                break;
        }
    }
    // Checked after the queue is empty, so a release arriving on this tick stops the repeat first.
    if (repeating && now_cycles >= repeat_due_cycles) {
        send_code(repeat_key, true);
        // Counted from the due time, not from now, so rounding up to a tick does not slow the
        // average rate.
        repeat_due_cycles += TYPEMATIC_INTERVAL_CYCLES;
    }
}

bool has_events() {
    return events_size > 0;
}

}  // namespace pc::keyboard
