/*
 * Checks the four ways a PC key is found or named: by script name, by typed character, by USB
 * usage number, and from a key back to its name. A key is a make code plus an extended flag, and
 * the tests compare both, because many codes stand for two keys. A lookup that finds nothing gives
 * an empty optional, so the tables pair known inputs with lists of refused ones.
 */
#include "host/input/key_names.hpp"

#include <gtest/gtest.h>

namespace {

struct NameCase {
    const char* name;
    uint8_t scan;
    bool extended;
};

TEST(KeyNames, ScriptNamesGiveSetOneMakeCodes) {
    // The arrows and the keypad share make codes and differ in the flag alone: 0x48 is Up when
    // extended and KP8 when not. Letters and names ignore case, as q and Q or Enter and enter
    // show.
    constexpr NameCase cases[] = {
        {"Esc", 0x01, false},   {"1", 0x02, false},         {"9", 0x0A, false},
        {"0", 0x0B, false},     {"Backspace", 0x0E, false}, {"q", 0x10, false},
        {"Q", 0x10, false},     {"y", 0x15, false},         {"n", 0x31, false},
        {"a", 0x1E, false},     {"z", 0x2C, false},         {"m", 0x32, false},
        {"Enter", 0x1C, false}, {"enter", 0x1C, false},     {"Space", 0x39, false},
        {"Ctrl", 0x1D, false},  {"Shift", 0x2A, false},     {"ScrollLock", 0x46, false},
        {"Up", 0x48, true},     {"Down", 0x50, true},       {"Left", 0x4B, true},
        {"Right", 0x4D, true},  {"KP8", 0x48, false},       {"KP2", 0x50, false},
        {"KP4", 0x4B, false},   {"KP6", 0x4D, false},
    };
    for (const NameCase& c : cases) {
        std::optional<pc::PcKey> key = host::pc_key_named(c.name);
        // Ends the test on a missing key, because the lines below read through the optional.
        ASSERT_TRUE(key) << c.name;
        EXPECT_EQ(key->scan, c.scan) << c.name;
        EXPECT_EQ(key->extended, c.extended) << c.name;
    }
    // No near misses: F1 and KP5 are real keys without a script name, and Ctrl+C is a combination,
    // which is for the controller bindings to take apart.
    for (const char* unknown : {"", "F1", "KP5", "Escape", "!", "Ctrl+C", "LeftArrow"})
        EXPECT_FALSE(host::pc_key_named(unknown)) << unknown;
}

TEST(KeyNames, TypedCharacters) {
    // A capital is the same key with the shifted flag set: b and B both give 0x30. The caller has
    // to add Shift itself.
    EXPECT_EQ(host::pc_key_for_character('b')->key.scan, 0x30);
    EXPECT_FALSE(host::pc_key_for_character('b')->shifted);
    EXPECT_EQ(host::pc_key_for_character('B')->key.scan, 0x30);
    EXPECT_TRUE(host::pc_key_for_character('B')->shifted);
    EXPECT_EQ(host::pc_key_for_character('0')->key.scan, 0x0B);
    EXPECT_EQ(host::pc_key_for_character(' ')->key.scan, 0x39);
    // A line feed does not stand for Enter, and a character the table lacks gives nothing.
    EXPECT_FALSE(host::pc_key_for_character('\n'));
    EXPECT_FALSE(host::pc_key_for_character('?'));
}

struct UsageCase {
    int usage;  // USB HID keyboard page, as SDL's scancodes
    uint8_t scan;
    bool extended;
};

TEST(KeyNames, PhysicalKeysMapByPosition) {
    // The usage tells where a key sits, whatever its label. Keys with a twin show why the flag is
    // needed: 80 and 92 both give 0x4B, extended for Left and plain for keypad 4.
    constexpr UsageCase cases[] = {
        {4, 0x1E, false},    // A
        {20, 0x10, false},   // Q
        {29, 0x2C, false},   // Z
        {30, 0x02, false},   // 1
        {39, 0x0B, false},   // 0
        {40, 0x1C, false},   // Enter
        {41, 0x01, false},   // Escape
        {42, 0x0E, false},   // Backspace
        {44, 0x39, false},   // Space
        {71, 0x46, false},   // Scroll Lock
        {72, 0x46, false},   // Pause stands in for Scroll Lock
        {79, 0x4D, true},    // Right
        {80, 0x4B, true},    // Left
        {81, 0x50, true},    // Down
        {82, 0x48, true},    // Up
        {92, 0x4B, false},   // keypad 4
        {94, 0x4D, false},   // keypad 6
        {96, 0x48, false},   // keypad 8
        {90, 0x50, false},   // keypad 2
        {88, 0x1C, true},    // keypad Enter
        {224, 0x1D, false},  // left Ctrl
        {228, 0x1D, true},   // right Ctrl
        {225, 0x2A, false},  // left Shift
        {229, 0x36, false},  // right Shift
    };
    for (const UsageCase& c : cases) {
        std::optional<pc::PcKey> key = host::pc_key_for_usb_usage(c.usage);
        ASSERT_TRUE(key) << c.usage;
        EXPECT_EQ(key->scan, c.scan) << c.usage;
        EXPECT_EQ(key->extended, c.extended) << c.usage;
    }
    // F11 and F12 belong to the host; 0 is no key at all.
    for (int usage : {0, 68, 69, 300}) EXPECT_FALSE(host::pc_key_for_usb_usage(usage)) << usage;
}

}  // namespace

namespace {

TEST(KeyNames, EveryKeyHasANameThatParsesBackToIt) {
    // Make codes run from 0x01 to 0x7F; 0 is no key, and the top bit marks a release. With both
    // flags that makes 254 keys, named or not.
    for (int scan = 1; scan < 0x80; ++scan) {
        for (bool extended : {false, true}) {
            const pc::PcKey key{static_cast<uint8_t>(scan), extended};
            const std::string name = host::pc_key_name(key);
            std::optional<pc::PcKey> back = host::pc_key_named(name);
            ASSERT_TRUE(back) << name;
            EXPECT_EQ(back->scan, key.scan) << name;
            EXPECT_EQ(back->extended, key.extended) << name;
        }
    }
    // Named keys keep their script names; the rest are named by make code.
    EXPECT_EQ(host::pc_key_name({0x4B, true}), "Left");
    EXPECT_EQ(host::pc_key_name({0x4B, false}), "KP4");
    EXPECT_EQ(host::pc_key_name({0x1E, false}), "A");
    EXPECT_EQ(host::pc_key_name({0x0B, false}), "0");
    // Without a script name the key is written as two hex digits, with E0: before them when it is
    // extended. This form keeps the round trip above complete.
    EXPECT_EQ(host::pc_key_name({0x3B, false}), "Scan:3B");
    EXPECT_EQ(host::pc_key_name({0x1D, true}), "Scan:E0:1D");
}

TEST(KeyNames, MakeCodeNames) {
    struct Case {
        const char* name;
        bool valid;
        pc::PcKey key;
    };
    // After Scan: comes an optional E0: and then exactly two hex digits, from 01 to 7F. One digit,
    // three digits or a bare E0 are refused.
    constexpr Case cases[] = {
        {"Scan:3B", true, {0x3B, false}},
        {"scan:e0:1d", true, {0x1D, true}},
        {"Scan:01", true, {0x01, false}},
        {"Scan:7F", true, {0x7F, false}},
        {"Scan:00", false, {}},
        {"Scan:80", false, {}},  // a break code, not a key
        {"Scan:3", false, {}},
        {"Scan:3BB", false, {}},
        {"Scan:G1", false, {}},
        {"Scan:E0", false, {}},
        {"Scan:E0:", false, {}},
        {"Scan:", false, {}},
    };
    for (const Case& c : cases) {
        std::optional<pc::PcKey> key = host::pc_key_named(c.name);
        EXPECT_EQ(key.has_value(), c.valid) << c.name;
        // The key column means something in the valid rows alone, and the optional can be read
        // just when it holds a key.
        if (key && c.valid) {
            EXPECT_EQ(key->scan, c.key.scan) << c.name;
            EXPECT_EQ(key->extended, c.key.extended) << c.name;
        }
    }
}

}  // namespace
