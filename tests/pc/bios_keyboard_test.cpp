// The BIOS keyboard: scan codes to keys, the 15-key buffer and interrupt 16h.
#include "pc/bios_keyboard.hpp"

#include "pc/clock.hpp"
#include "pc_fixture.hpp"

namespace {

constexpr pc::PcKey kLeftShift{0x2A, false};
constexpr pc::PcKey kLeftCtrl{0x1D, false};
constexpr pc::PcKey kNumLock{0x45, false};
constexpr pc::PcKey kScrollLock{0x46, false};

class BiosKeyboardTest : public PcTest {
  protected:
    void SetUp() override {
        PcTest::SetUp();
        program_tick_rate(1310);
        pc::cpu::enable_interrupts();
    }
    static void tap(pc::PcKey key) {
        pc::key_press(key);
        pc::key_release(key);
        pc::advance_to_next_tick();
    }
    // Taps `key` with `modifier` held, and returns the keys the buffer gained.
    static std::vector<uint16_t> tap_with(pc::PcKey modifier, pc::PcKey key) {
        pc::key_press(modifier);
        tap(key);
        pc::key_release(modifier);
        pc::advance_to_next_tick();
        return buffered();
    }
    static std::vector<uint16_t> buffered() {
        uint16_t keys[16];
        const int count = pc::bios_key_buffer(keys);
        return std::vector<uint16_t>(keys, keys + count);
    }
    static void drain() {
        uint16_t key;
        while (pc::bios::key_waiting(key)) pc::bios::read_key();
    }
};

using Keys = std::vector<uint16_t>;

}  // namespace

TEST_F(BiosKeyboardTest, ScanCodesBecomeKeys) {
    constexpr pc::PcKey kNone{0, false};
    struct Case {
        pc::PcKey modifier;  // kNone for none
        pc::PcKey key;
        uint16_t expected;
    };
    constexpr Case kCases[] = {
        {kNone, {0x1E, false}, 0x1E61},       // a
        {kLeftShift, {0x1E, false}, 0x1E41},  // A
        {kNone, {0x15, false}, 0x1579},       // y
        {kLeftShift, {0x31, false}, 0x314E},  // N
        {kLeftCtrl, {0x2E, false}, 0x2E03},   // Ctrl-C
        {kNone, {0x1C, false}, 0x1C0D},       // Enter
        {kNone, {0x0E, false}, 0x0E08},       // Backspace
        {kNone, {0x01, false}, 0x011B},       // Esc
        {kNone, {0x39, false}, 0x3920},       // Space
        {kNone, {0x02, false}, 0x0231},       // 1
        {kNone, {0x0B, false}, 0x0B30},       // 0
        {kLeftShift, {0x02, false}, 0x0221},  // !
        {kNone, {0x48, false}, 0x4800},       // keypad Up, Num Lock off
        {kNone, {0x50, false}, 0x5000},       // keypad Down
        {kNone, {0x4B, false}, 0x4B00},       // keypad Left
        {kNone, {0x4D, false}, 0x4D00},       // keypad Right
        {kNone, {0x48, true}, 0x4800},        // grey Up
        {kNone, {0x50, true}, 0x5000},        // grey Down
        {kNone, {0x4B, true}, 0x4B00},        // grey Left
        {kNone, {0x4D, true}, 0x4D00},        // grey Right
        {kLeftShift, {0x48, true}, 0x4800},   // grey keys ignore Shift
        {kLeftShift, {0x48, false}, 0x4838},  // Shift turns the keypad to digits
        {kNone, {0x3B, false}, 0x3B00},       // F1
        {kNone, {0x1C, true}, 0x1C0D},        // keypad Enter
    };
    for (auto c : kCases) {
        drain();
        const Keys got = c.modifier.scan ? tap_with(c.modifier, c.key) : (tap(c.key), buffered());
        EXPECT_EQ(got, Keys{c.expected})
            << std::hex << int(c.key.scan) << " ext " << c.key.extended;
    }
}

TEST_F(BiosKeyboardTest, KeysWithoutAKeyLeaveTheBufferEmpty) {
    // Num Lock twice: the keypad's centre key gives nothing only with Num Lock off.
    constexpr pc::PcKey kSilent[] = {kLeftShift, kLeftCtrl, {0x38, false}, kScrollLock,
                                     kNumLock,   kNumLock,  {0x4C, false}};
    for (auto key : kSilent) tap(key);
    tap(pc::KEY_PAUSE);  // must neither hang nor leave a key
    pc::key_press(kLeftCtrl);
    tap(kScrollLock);  // Ctrl+Break
    pc::key_release(kLeftCtrl);
    pc::advance_to_next_tick();
    EXPECT_EQ(buffered(), Keys{});
    tap({0x1E, false});  // and the keyboard still works after all that
    EXPECT_EQ(buffered(), Keys{0x1E61});
}

TEST_F(BiosKeyboardTest, LockKeysToggleOncePerPress) {
    tap(kScrollLock);
    EXPECT_TRUE(pc::bios::shift_flags() & pc::bios::SHIFT_SCROLL_LOCK);
    pc::key_press(kScrollLock);  // held: its repeats toggle nothing
    pc::advance(pc::PIT_INPUT_HZ);
    pc::key_release(kScrollLock);
    pc::advance_to_next_tick();
    EXPECT_FALSE(pc::bios::shift_flags() & pc::bios::SHIFT_SCROLL_LOCK);
    tap(kNumLock);
    tap({0x48, false});
    tap({0x48, true});
    EXPECT_EQ(buffered(), (Keys{0x4838, 0x4800}));  // keypad 8 a digit; the grey Up still Up
    drain();
    tap({0x3A, false});  // Caps Lock: letters upper case, and Shift makes them lower again
    tap({0x1E, false});
    EXPECT_EQ(tap_with(kLeftShift, {0x1E, false}), (Keys{0x1E41, 0x1E61}));
}

TEST_F(BiosKeyboardTest, FifteenKeysFitAndTheSixteenthIsDropped) {
    for (int i = 0; i < 16; ++i) tap({static_cast<uint8_t>(0x10 + (i % 10)), false});
    const Keys keys = buffered();
    ASSERT_EQ(keys.size(), 15u);
    EXPECT_EQ(keys.front(), 0x1071);  // q, the oldest, first
    EXPECT_EQ(keys.back(), 0x1474);   // the 15th: t
    EXPECT_EQ(pc::bios::read_key(), 0x1071);
    tap({0x1E, false});  // room again
    EXPECT_EQ(buffered().back(), 0x1E61);
}

TEST_F(BiosKeyboardTest, KeyWaitingPeeksWithoutRemovingAndCostsAPoll) {
    uint16_t key = 0;
    const uint64_t before = pc::now_cycles();
    EXPECT_FALSE(pc::bios::key_waiting(key));
    // 30.2 us, in PIT input cycles of 1,193,182 a second.
    EXPECT_NEAR(double(pc::now_cycles() - before) * 1e6 / 1'193'182.0, 30.2, 0.1);
    tap({0x1E, false});
    EXPECT_TRUE(pc::bios::key_waiting(key));
    EXPECT_EQ(key, 0x1E61);
    EXPECT_TRUE(pc::bios::key_waiting(key));
    EXPECT_EQ(pc::bios::read_key(), 0x1E61);
    EXPECT_FALSE(pc::bios::key_waiting(key));
}

TEST_F(BiosKeyboardTest, ReadKeyWaitsTickByTickForAKey) {
    pc::key_press({0x15, false});  // lands at the next boundary
    EXPECT_EQ(pc::bios::read_key(), 0x1579);
    EXPECT_EQ(pc::now_cycles(), 1310u);  // the wait jumped the clock straight to it
}
