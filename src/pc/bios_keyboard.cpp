#include "pc/bios_keyboard.hpp"

#include <array>

#include "pc/clock.hpp"
#include "pc/cpu.hpp"
#include "pc/keyboard.hpp"
#include "pc/keyboard_controller.hpp"
#include "pc/pic.hpp"
#include "pc/ports.hpp"

namespace pc::bios {

namespace {

constexpr uint8_t NO_KEY = 0xFF;  // in a table: this combination puts nothing in the buffer

// Scan codes the handler treats by themselves.
constexpr uint8_t SCAN_ENTER = 0x1C;
constexpr uint8_t SCAN_CTRL = 0x1D;
constexpr uint8_t SCAN_LEFT_SHIFT = 0x2A;
constexpr uint8_t SCAN_KEYPAD_SLASH = 0x35;  // after 0xE0; plain 0x35 is '/'
constexpr uint8_t SCAN_RIGHT_SHIFT = 0x36;
constexpr uint8_t SCAN_ALT = 0x38;
constexpr uint8_t SCAN_CAPS_LOCK = 0x3A;
constexpr uint8_t SCAN_F1 = 0x3B;
constexpr uint8_t SCAN_F10 = 0x44;
constexpr uint8_t SCAN_NUM_LOCK = 0x45;
constexpr uint8_t SCAN_SCROLL_LOCK = 0x46;
constexpr uint8_t SCAN_KEYPAD_FIRST = 0x47;  // keypad 7 / Home
constexpr uint8_t SCAN_KEYPAD_LAST = 0x53;   // keypad . / Del
constexpr uint8_t SCAN_INSERT = 0x52;

// The function keys' scan codes with Shift, Ctrl and Alt: F1 gives 0x54, 0x5E and 0x68.
constexpr uint8_t F_SHIFT_OFFSET = 0x19;
constexpr uint8_t F_CTRL_OFFSET = 0x23;
constexpr uint8_t F_ALT_OFFSET = 0x2D;
// Alt with the top row 1 .. = gives scan codes 0x78 .. 0x83 and no character.
constexpr uint8_t ALT_TOP_ROW_OFFSET = 0x76;
constexpr uint8_t SCAN_TOP_ROW_FIRST = 0x02;
constexpr uint8_t SCAN_TOP_ROW_LAST = 0x0D;

struct MainKey {
    uint8_t normal;
    uint8_t shifted;
    uint8_t ctrl;
};

// The main block, US layout, by scan code 0x00 .. 0x39. Letters are given lower case; Caps Lock
// and Shift choose the case. Modifier and lock keys are handled before this table is read.
constexpr std::array<MainKey, 0x3A> MAIN_KEYS{{
    {NO_KEY, NO_KEY, NO_KEY},  // 00
    {0x1B, 0x1B, 0x1B},        // 01 Esc
    {'1', '!', NO_KEY},        // 02
    {'2', '@', 0x00},          // 03 Ctrl-2 is NUL
    {'3', '#', NO_KEY},        // 04
    {'4', '$', NO_KEY},        // 05
    {'5', '%', NO_KEY},        // 06
    {'6', '^', 0x1E},          // 07
    {'7', '&', NO_KEY},        // 08
    {'8', '*', NO_KEY},        // 09
    {'9', '(', NO_KEY},        // 0A
    {'0', ')', NO_KEY},        // 0B
    {'-', '_', 0x1F},          // 0C
    {'=', '+', NO_KEY},        // 0D
    {0x08, 0x08, 0x7F},        // 0E Backspace
    {0x09, 0x00, NO_KEY},      // 0F Tab; Shift-Tab has no character
    {'q', 'Q', 0x11},          // 10
    {'w', 'W', 0x17},          // 11
    {'e', 'E', 0x05},          // 12
    {'r', 'R', 0x12},          // 13
    {'t', 'T', 0x14},          // 14
    {'y', 'Y', 0x19},          // 15
    {'u', 'U', 0x15},          // 16
    {'i', 'I', 0x09},          // 17
    {'o', 'O', 0x0F},          // 18
    {'p', 'P', 0x10},          // 19
    {'[', '{', 0x1B},          // 1A
    {']', '}', 0x1D},          // 1B
    {0x0D, 0x0D, 0x0A},        // 1C Enter
    {NO_KEY, NO_KEY, NO_KEY},  // 1D Ctrl
    {'a', 'A', 0x01},          // 1E
    {'s', 'S', 0x13},          // 1F
    {'d', 'D', 0x04},          // 20
    {'f', 'F', 0x06},          // 21
    {'g', 'G', 0x07},          // 22
    {'h', 'H', 0x08},          // 23
    {'j', 'J', 0x0A},          // 24
    {'k', 'K', 0x0B},          // 25
    {'l', 'L', 0x0C},          // 26
    {';', ':', NO_KEY},        // 27
    {'\'', '"', NO_KEY},       // 28
    {'`', '~', NO_KEY},        // 29
    {NO_KEY, NO_KEY, NO_KEY},  // 2A left Shift
    {'\\', '|', 0x1C},         // 2B
    {'z', 'Z', 0x1A},          // 2C
    {'x', 'X', 0x18},          // 2D
    {'c', 'C', 0x03},          // 2E Ctrl-C
    {'v', 'V', 0x16},          // 2F
    {'b', 'B', 0x02},          // 30
    {'n', 'N', 0x0E},          // 31
    {'m', 'M', 0x0D},          // 32
    {',', '<', NO_KEY},        // 33
    {'.', '>', NO_KEY},        // 34
    {'/', '?', NO_KEY},        // 35
    {NO_KEY, NO_KEY, NO_KEY},  // 36 right Shift
    {'*', NO_KEY, NO_KEY},     // 37 keypad * (Shift: Print Screen, which we leave out)
    {NO_KEY, NO_KEY, NO_KEY},  // 38 Alt
    {' ', ' ', ' '},           // 39 Space
}};

struct KeypadKey {
    uint8_t digit;      // with Num Lock (or Shift)
    uint8_t character;  // without: 0 for the movement keys
    uint8_t ctrl_scan;  // with Ctrl, 0 for none
};

// The keypad, by scan code 0x47 .. 0x53. The grey keys after 0xE0 act like the keypad without
// Num Lock, so the grey and keypad arrows give the same keys.
constexpr std::array<KeypadKey, 13> KEYPAD_KEYS{{
    {'7', 0x00, 0x77},    // 47 Home
    {'8', 0x00, 0x00},    // 48 Up
    {'9', 0x00, 0x84},    // 49 PgUp
    {'-', '-', 0x00},     // 4A grey -
    {'4', 0x00, 0x73},    // 4B Left
    {'5', NO_KEY, 0x00},  // 4C the centre key moves nothing
    {'6', 0x00, 0x74},    // 4D Right
    {'+', '+', 0x00},     // 4E grey +
    {'1', 0x00, 0x75},    // 4F End
    {'2', 0x00, 0x00},    // 50 Down
    {'3', 0x00, 0x76},    // 51 PgDn
    {'0', 0x00, 0x00},    // 52 Ins
    {'.', 0x00, 0x00},    // 53 Del
}};

constexpr int BUFFER_SLOTS = KEY_BUFFER_CAPACITY + 1;  // one slot stays free: head == tail is empty
std::array<uint16_t, BUFFER_SLOTS> buffer{};
int head = 0;
int tail = 0;

uint8_t flags = 0;
bool left_ctrl = false, right_ctrl = false;
bool left_alt = false, right_alt = false;
uint8_t locks_held = 0;  // which lock keys are down, so that their repeats toggle nothing
bool extended_next = false;
int pause_bytes_to_skip = 0;

uint16_t make_key(uint8_t scan, uint8_t character) {
    return static_cast<uint16_t>(scan << 8 | character);
}

void store(uint16_t key) {
    const int next = (tail + 1) % BUFFER_SLOTS;
    if (next == head)
        return;  // full: a real BIOS beeps; ours stays silent (the speaker is the game's)
    buffer[tail] = key;
    tail = next;
}

void set_flag(uint8_t flag, bool on) {
    flags = on ? (flags | flag) : (flags & static_cast<uint8_t>(~flag));
}

// A lock key toggles its state on its first make code only.
void lock_key(uint8_t state_flag, bool make) {
    if (make && !(locks_held & state_flag)) flags ^= state_flag;
    locks_held =
        make ? (locks_held | state_flag) : (locks_held & static_cast<uint8_t>(~state_flag));
}

bool shifted() {
    return flags & (SHIFT_LEFT | SHIFT_RIGHT);
}

bool keypad_digits() {  // Num Lock, reversed by Shift
    return static_cast<bool>(flags & SHIFT_NUM_LOCK) != shifted();
}

// Which translation of a key applies: Alt wins over Ctrl, and Ctrl over Shift.
enum class Layer { normal, shifted, ctrl, alt };

Layer layer() {
    if (flags & SHIFT_ALT) return Layer::alt;
    if (flags & SHIFT_CTRL) return Layer::ctrl;
    return shifted() ? Layer::shifted : Layer::normal;
}

// F1 .. F10: the scan code moves by the layer's offset, and no character comes with it.
constexpr std::array<uint8_t, 4> FUNCTION_KEY_OFFSETS{0, F_SHIFT_OFFSET, F_CTRL_OFFSET,
                                                      F_ALT_OFFSET};

bool function_key(uint8_t scan, Layer at, uint16_t& key) {
    const uint8_t offset = FUNCTION_KEY_OFFSETS[static_cast<int>(at)];
    return key = make_key(static_cast<uint8_t>(scan + offset), 0), true;
}

// The keypad, and after 0xE0 its grey twins, which act as the keypad without Num Lock.
bool keypad_key(uint8_t scan, bool grey, Layer at, uint16_t& key) {
    const KeypadKey& pad = KEYPAD_KEYS[scan - SCAN_KEYPAD_FIRST];
    if (grey && pad.character != 0x00) return false;  // no grey twins of -, 5, +
    // Alt with keypad digits composes codes on a real BIOS; not here.
    if (at == Layer::alt) return false;
    if (at == Layer::ctrl) return pad.ctrl_scan ? (key = make_key(pad.ctrl_scan, 0), true) : false;
    if (grey) return key = make_key(scan, 0), true;
    if (keypad_digits()) return key = make_key(scan, pad.digit), true;
    if (pad.character == NO_KEY) return false;
    return key = make_key(scan, pad.character), true;
}

// The main block: Alt gives letters and the top row without a character, Ctrl its control
// codes, and Shift with Caps Lock chooses a letter's case.
bool main_key(uint8_t scan, Layer at, uint16_t& key) {
    if (scan >= MAIN_KEYS.size()) return false;
    const MainKey& main = MAIN_KEYS[scan];
    if (main.normal == NO_KEY) return false;
    const bool letter = main.normal >= 'a' && main.normal <= 'z';
    switch (at) {
        case Layer::alt:
            if (letter) return key = make_key(scan, 0), true;
            if (scan >= SCAN_TOP_ROW_FIRST && scan <= SCAN_TOP_ROW_LAST) {
                return key = make_key(static_cast<uint8_t>(scan + ALT_TOP_ROW_OFFSET), 0), true;
            }
            if (main.normal == ' ') return key = make_key(scan, ' '), true;
            return false;
        case Layer::ctrl:
            if (main.ctrl == NO_KEY) return false;
            return key = make_key(scan, main.ctrl), true;
        case Layer::normal:
        case Layer::shifted:
            break;
    }
    bool upper = at == Layer::shifted;
    if (letter && (flags & SHIFT_CAPS_LOCK)) upper = !upper;
    return key = make_key(scan, upper ? main.shifted : main.normal), true;
}

// Translates a make code into a key; false when the combination gives none.
bool translate(uint8_t scan, bool extended, uint16_t& key) {
    const Layer at = layer();
    const bool keypad = scan >= SCAN_KEYPAD_FIRST && scan <= SCAN_KEYPAD_LAST;
    if (extended) {
        // The keypad's Enter and slash; the other keys after 0xE0 are the grey twins.
        if (scan == SCAN_ENTER && at != Layer::alt) {
            return key = make_key(scan, at == Layer::ctrl ? 0x0A : 0x0D), true;
        }
        if (scan == SCAN_KEYPAD_SLASH && (at == Layer::normal || at == Layer::shifted)) {
            return key = make_key(scan, '/'), true;
        }
        return keypad && keypad_key(scan, true, at, key);
    }
    if (scan >= SCAN_F1 && scan <= SCAN_F10) return function_key(scan, at, key);
    if (keypad) return keypad_key(scan, false, at, key);
    return main_key(scan, at, key);
}

void process(uint8_t byte) {
    // Pause sends E1 1D 45 E1 9D C5. A real BIOS then halts everything until the next key; ours
    // lets the sequence pass, since a halted machine would wait forever inside a handler.
    if (pause_bytes_to_skip > 0) {
        --pause_bytes_to_skip;
        return;
    }
    if (byte == keyboard::PAUSE_PREFIX) {
        pause_bytes_to_skip = 2;
        return;
    }
    if (byte == keyboard::EXTENDED_PREFIX) {
        extended_next = true;
        return;
    }
    const bool extended = extended_next;
    extended_next = false;
    const bool make = !(byte & keyboard::BREAK_BIT);
    const uint8_t scan = byte & 0x7F;

    switch (scan) {
        case SCAN_LEFT_SHIFT:
        case SCAN_RIGHT_SHIFT:
            // After 0xE0 these are the fake shifts some keyboards wrap around grey keys.
            if (!extended) set_flag(scan == SCAN_LEFT_SHIFT ? SHIFT_LEFT : SHIFT_RIGHT, make);
            return;
        case SCAN_CTRL:
            (extended ? right_ctrl : left_ctrl) = make;
            set_flag(SHIFT_CTRL, left_ctrl || right_ctrl);
            return;
        case SCAN_ALT:
            (extended ? right_alt : left_alt) = make;
            set_flag(SHIFT_ALT, left_alt || right_alt);
            return;
        case SCAN_CAPS_LOCK:
            lock_key(SHIFT_CAPS_LOCK, make);
            return;
        case SCAN_NUM_LOCK:
            lock_key(SHIFT_NUM_LOCK, make);
            return;
        case SCAN_SCROLL_LOCK:
            // E0 46 is Ctrl+Break: a real BIOS runs interrupt 1Bh; ours ignores it.
            if (!extended) lock_key(SHIFT_SCROLL_LOCK, make);
            return;
        default:
            break;
    }
    if (scan == SCAN_INSERT && !make) locks_held &= static_cast<uint8_t>(~SHIFT_INSERT);
    if (!make) return;
    if (scan == SCAN_INSERT && (extended || !keypad_digits())) {
        if (locks_held & SHIFT_INSERT) return;  // a held Insert toggles once
        lock_key(SHIFT_INSERT, true);
    }
    uint16_t key;
    if (translate(scan, extended, key)) store(key);
}

// The PC's acknowledge: a pulse on port 0x61 bit 7 clears the keyboard's byte.
void acknowledge_keyboard() {
    const uint8_t control = ports::in(ports::SYSTEM_CONTROL_PORT);
    ports::out(ports::SYSTEM_CONTROL_PORT, control | ports::SYSTEM_KEYBOARD_ACK);
    ports::out(ports::SYSTEM_CONTROL_PORT,
               control & static_cast<uint8_t>(~ports::SYSTEM_KEYBOARD_ACK));
}

}  // namespace

void keyboard_reset() {
    head = tail = 0;
    flags = 0;
    left_ctrl = right_ctrl = left_alt = right_alt = false;
    locks_held = 0;
    extended_next = false;
    pause_bytes_to_skip = 0;
}

void keyboard_handler() {
    const uint8_t byte = ports::in(kbc::DATA_PORT);
    acknowledge_keyboard();
    process(byte);
    ports::out(pic::COMMAND_PORT, pic::NONSPECIFIC_EOI);
}

bool key_waiting(uint16_t& key) {
    cpu::BiosInterrupts interrupts;
    cpu::spend(clock::key_poll_cost_cycles);
    if (head == tail) return false;
    key = buffer[head];
    return true;
}

uint16_t read_key() {
    cpu::BiosInterrupts interrupts;
    cpu::spend(clock::key_poll_cost_cycles);
    while (head == tail) cpu::wait_for_interrupt();
    const uint16_t key = buffer[head];
    head = (head + 1) % BUFFER_SLOTS;
    return key;
}

uint8_t shift_flags() {
    return flags;
}

int buffered_keys(std::span<uint16_t> keys) {
    int count = 0;
    for (int at = head; at != tail && count < static_cast<int>(keys.size());
         at = (at + 1) % BUFFER_SLOTS) {
        keys[count++] = buffer[at];
    }
    return count;
}

}  // namespace pc::bios
