/*
 * Translates between PC keys and the other ways of writing them: script names, typed characters
 * and USB usages. Letters and digits are worked out from LETTER_SCANS and small sums, the rest
 * found by searching two constant tables in order. pc_key_named() tries the raw hex form first and
 * pc_key_name() falls back on it last, so a key without a script name can still be written down
 * and read back. bound_pc_key() puts the given bindings ahead of the fixed usage table. Nothing
 * here keeps state, and a lookup that finds no key returns nullopt.
 */
#include "host/input/key_names.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

namespace host {
namespace {

struct NamedKey {
    std::string_view name;
    pc::PcKey key;
};

// The arrows and the keypad share make codes: Left and KP4 are both 0x4B and differ only in the
// extended flag. A name needs more than one character, because pc_key_named() settles single
// characters before it looks here.
constexpr std::array<NamedKey, 17> NAMED_KEYS{{
    {"Enter", {0x1C, false}},
    {"Esc", {0x01, false}},
    {"Space", {0x39, false}},
    {"Backspace", {0x0E, false}},
    {"Left", {0x4B, true}},
    {"Right", {0x4D, true}},
    {"Up", {0x48, true}},
    {"Down", {0x50, true}},
    {"KP4", {0x4B, false}},
    {"KP6", {0x4D, false}},
    {"KP8", {0x48, false}},
    {"KP2", {0x50, false}},
    {"ScrollLock", PC_SCROLL_LOCK},
    {"Ctrl", PC_LEFT_CTRL},
    {"Shift", PC_LEFT_SHIFT},
    {"Alt", {0x38, false}},
    {"Tab", {0x0F, false}},
}};

// Make codes of A..Z, in alphabetical order.
constexpr std::array<uint8_t, 26> LETTER_SCANS{
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

// The digit row: 1..9 are 0x02..0x0A, 0 is 0x0B.
constexpr uint8_t digit_scan(char digit) {
    // For '7' the sum gives 0x01 + 7 = 0x08. For '0' it would give 0x01, which is Esc, hence the
    // case of its own.
    return digit == '0' ? 0x0B : static_cast<uint8_t>(0x01 + (digit - '0'));
}

// USB HID keyboard-page usages and the PC key each one is.
struct UsageKey {
    int usage;
    pc::PcKey key;
};

// Searched for an exact usage, so the rows need no sorting. Letters and digits are answered before
// the search and need no row. Two usages may play one key, as 49 and 50 both do with 0x2B.
constexpr std::array<UsageKey, 68> USAGE_KEYS{{
    {40, {0x1C, false}},  // Enter
    {41, {0x01, false}},  // Escape
    {42, {0x0E, false}},  // Backspace
    {43, {0x0F, false}},  // Tab
    {44, {0x39, false}},  // Space
    {45, {0x0C, false}},  // - _
    {46, {0x0D, false}},  // = +
    {47, {0x1A, false}},  // [
    {48, {0x1B, false}},  // ]
    {49, {0x2B, false}},  // backslash
    {50, {0x2B, false}},  // the key beside Enter on ISO keyboards
    {51, {0x27, false}},  // ;
    {52, {0x28, false}},  // '
    {53, {0x29, false}},  // `
    {54, {0x33, false}},  // ,
    {55, {0x34, false}},  // .
    {56, {0x35, false}},  // /
    {57, {0x3A, false}},  // Caps Lock
    {58, {0x3B, false}},  // F1 .. F10
    {59, {0x3C, false}},
    {60, {0x3D, false}},
    {61, {0x3E, false}},
    {62, {0x3F, false}},
    {63, {0x40, false}},
    {64, {0x41, false}},
    {65, {0x42, false}},
    {66, {0x43, false}},
    {67, {0x44, false}},
    {71, PC_SCROLL_LOCK},  // Scroll Lock
    {72, PC_SCROLL_LOCK},  // Pause: stands in for Scroll Lock
    {73, {0x52, true}},    // Insert
    {74, {0x47, true}},    // Home
    {75, {0x49, true}},    // Page Up
    {76, {0x53, true}},    // Delete
    {77, {0x4F, true}},    // End
    {78, {0x51, true}},    // Page Down
    {79, {0x4D, true}},    // Right
    {80, {0x4B, true}},    // Left
    {81, {0x50, true}},    // Down
    {82, {0x48, true}},    // Up
    {83, {0x45, false}},   // Num Lock
    {84, {0x35, true}},    // keypad /
    {85, {0x37, false}},   // keypad *
    {86, {0x4A, false}},   // keypad -
    {87, {0x4E, false}},   // keypad +
    {88, {0x1C, true}},    // keypad Enter
    {89, {0x4F, false}},   // keypad 1 .. 9, 0, .
    {90, {0x50, false}},
    {91, {0x51, false}},
    {92, {0x4B, false}},
    {93, {0x4C, false}},
    {94, {0x4D, false}},
    {95, {0x47, false}},
    {96, {0x48, false}},
    {97, {0x49, false}},
    {98, {0x52, false}},
    {99, {0x53, false}},
    {100, {0x56, false}},  // the extra key beside left
                           // Shift on ISO keyboards
    {224, PC_LEFT_CTRL},   // left Ctrl
    {225, PC_LEFT_SHIFT},  // left Shift
    {226, {0x38, false}},  // left Alt
    {227, {0x5B, true}},   // left GUI
    {228, {0x1D, true}},   // right Ctrl
    {229, {0x36, false}},  // right Shift
    {230, {0x38, true}},   // right Alt
    {231, {0x5C, true}},   // right GUI
    {101, {0x5D, true}},   // Menu
    {70, {0x37, true}},    // Print Screen, as its E0 37 part
}};

// "Scan:XX" or "Scan:E0:XX": a make code from 01 to 7F, in two hex digits.
constexpr std::string_view RAW_PREFIX = "Scan:";
constexpr std::string_view RAW_EXTENDED = "E0:";

// Gives 0..15 for a digit in either case and -1 for anything else, which the caller must rule out
// before it combines two digits.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// Strips the prefixes one after the other: Scan:E0:1D loses Scan:, then E0: sets the extended
// flag, and 1D gives 1 * 16 + 13 = 29.
std::optional<pc::PcKey> raw_key(std::string_view name) {
    if (name.size() < RAW_PREFIX.size() ||
        !same_name(name.substr(0, RAW_PREFIX.size()), RAW_PREFIX))
        return std::nullopt;
    name.remove_prefix(RAW_PREFIX.size());
    bool extended = false;
    // The colon belongs to the prefix, so in Scan:E0 the E0 is read as the make code itself and
    // refused for being above 0x7F.
    if (name.size() > RAW_EXTENDED.size() &&
        same_name(name.substr(0, RAW_EXTENDED.size()), RAW_EXTENDED)) {
        extended = true;
        name.remove_prefix(RAW_EXTENDED.size());
    }
    // Exactly two digits, so Scan:1 is refused and has to be written Scan:01.
    if (name.size() != 2) return std::nullopt;
    int high = hex_digit(name[0]), low = hex_digit(name[1]);
    if (high < 0 || low < 0) return std::nullopt;
    int scan = high * 16 + low;
    // A make code has its top bit clear; 0 is no key.
    if (scan == 0 || scan > 0x7F) return std::nullopt;
    return pc::PcKey{static_cast<uint8_t>(scan), extended};
}

constexpr int USAGE_A = 4;
constexpr int USAGE_1 = 30;  // 1..9, then 0 at 39

}  // namespace

std::optional<pc::PcKey> pc_key_named(std::string_view name) {
    if (std::optional<pc::PcKey> raw = raw_key(name)) return raw;
    if (name.size() == 1) {
        char c = name[0];
        if (std::isalpha(static_cast<unsigned char>(c))) {
            // Either case gives the same index: c and C are both 2, which is scan 0x2E.
            int letter = std::toupper(static_cast<unsigned char>(c)) - 'A';
            return pc::PcKey{LETTER_SCANS[letter], false};
        }
        if (c >= '0' && c <= '9') return pc::PcKey{digit_scan(c), false};
        // No named key is one character long, so the search below could not match. A space
        // character ends here too: its name is Space.
        return std::nullopt;
    }
    for (const NamedKey& k : NAMED_KEYS) {
        if (same_name(k.name, name)) return k.key;
    }
    return std::nullopt;
}

std::string pc_key_name(pc::PcKey key) {
    // Letters and digits are plain keys, so an extended key skips them even if its scan code
    // equals one of theirs.
    if (!key.extended) {
        for (size_t i = 0; i < LETTER_SCANS.size(); ++i) {
            if (LETTER_SCANS[i] == key.scan) return std::string(1, static_cast<char>('A' + i));
        }
        for (char digit = '0'; digit <= '9'; ++digit) {
            if (digit_scan(digit) == key.scan) return std::string(1, digit);
        }
    }
    for (const NamedKey& k : NAMED_KEYS) {
        // Both parts must match: right Ctrl has the 0x1D of Ctrl but is extended, so it falls
        // through to the hex form.
        if (k.key.scan == key.scan && k.key.extended == key.extended) return std::string(k.name);
    }
    // The longest form, such as Scan:E0:1D, needs 11 bytes with its closing null.
    char text[16];
    std::snprintf(text, sizeof text, "Scan:%s%02X", key.extended ? "E0:" : "", unsigned{key.scan});
    return text;
}

// Only finds the key; holding Shift for a capital is left to the caller. a and A give the same
// scan, 0x1E, and differ in shifted alone. Punctuation and line breaks give nothing.
std::optional<TypedKey> pc_key_for_character(char character) {
    if (character >= 'a' && character <= 'z')
        return TypedKey{{LETTER_SCANS[character - 'a'], false}, false};
    if (character >= 'A' && character <= 'Z')
        return TypedKey{{LETTER_SCANS[character - 'A'], false}, true};
    if (character >= '0' && character <= '9')
        return TypedKey{{digit_scan(character), false}, false};
    if (character == ' ') return TypedKey{{0x39, false}, false};
    return std::nullopt;
}

std::optional<pc::PcKey> pc_key_for_usb_usage(int usage) {
    // Usages 4..29 are A..Z in order, so usage 6 is index 2, the letter C.
    if (usage >= USAGE_A && usage < USAGE_A + 26)
        return pc::PcKey{LETTER_SCANS[usage - USAGE_A], false};
    if (usage >= USAGE_1 && usage < USAGE_1 + 10) {
        // Both numberings run 1..9 and then 0, so one sum serves: usage 30 gives 0x02, and 39
        // gives 0x02 + 9 = 0x0B, the 0 key.
        return pc::PcKey{static_cast<uint8_t>(0x02 + (usage - USAGE_1)), false};
    }
    for (const UsageKey& k : USAGE_KEYS) {
        if (k.usage == usage) return k.key;
    }
    return std::nullopt;
}

bool same_name(std::string_view a, std::string_view b) {
    // The sizes are compared first because this form of std::equal reads as many characters of b
    // as a has. The casts matter too: tolower is undefined for a negative char.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The first binding for a usage wins over later ones. A binding can also give a key to a usage
// that the table leaves out.
std::optional<pc::PcKey> bound_pc_key(const std::vector<KeyBinding>& bindings, int usage) {
    for (const KeyBinding& binding : bindings) {
        if (binding.usage == usage) return binding.key;
    }
    return pc_key_for_usb_usage(usage);
}

}  // namespace host
