// The physical keyboard: make and break bytes at tick boundaries, the 0xE0 prefix, typematic.
#include "pc/keyboard.hpp"

#include "pc_fixture.hpp"

namespace {

constexpr pc::PcKey kSpace{0x39, false};
constexpr pc::PcKey kGreyLeft{0x4B, true};
constexpr pc::PcKey kKeypadLeft{0x4B, false};
constexpr pc::PcKey kLeftCtrl{0x1D, false};
constexpr pc::PcKey kScrollLock{0x46, false};

using Bytes = std::vector<uint8_t>;

// Lengths as a player feels them, in PIT input cycles (1,193,182 a second): the expectations
// below are real times, not the keyboard's own constants.
constexpr uint64_t cycles_of_ms(uint64_t ms) {
    return ms * 1'193'182 / 1000;
}
constexpr uint64_t kOneSecond = 1'193'182;
constexpr uint64_t kTick = 1310;  // the rate the fixture sets; key events move at its boundaries

class KeyboardTest : public PcTest {
  protected:
    void SetUp() override {
        PcTest::SetUp();
        program_tick_rate(1310);
        pc::cpu::enable_interrupts();
        recorder.install();
    }
    KeyboardBytes recorder;
};

}  // namespace

TEST_F(KeyboardTest, PressAndReleaseArriveAtTheNextTickBoundary) {
    pc::advance(100);
    pc::key_press(kSpace);
    pc::advance(1000);  // still before the boundary at 1310
    EXPECT_TRUE(recorder.bytes().empty());
    pc::advance_to_next_tick();
    EXPECT_EQ(recorder.bytes(), Bytes{0x39});
    pc::key_release(kSpace);
    pc::advance_to_next_tick();
    EXPECT_EQ(recorder.bytes(), (Bytes{0x39, 0xB9}));
}

TEST_F(KeyboardTest, ExtendedKeysSendTheE0Prefix) {
    struct Case {
        pc::PcKey key;
        Bytes make_then_break;
    };
    const Case kCases[] = {
        {kGreyLeft, {0xE0, 0x4B, 0xE0, 0xCB}},
        {kKeypadLeft, {0x4B, 0xCB}},
        {{0x48, true}, {0xE0, 0x48, 0xE0, 0xC8}},
        {{0x1D, true}, {0xE0, 0x1D, 0xE0, 0x9D}},
    };
    for (const auto& c : kCases) {
        recorder.clear();
        pc::key_press(c.key);
        pc::key_release(c.key);
        pc::advance_to_next_tick();
        EXPECT_EQ(recorder.bytes(), c.make_then_break) << int(c.key.scan);
    }
}

TEST_F(KeyboardTest, HeldKeyRepeatsItsMakeCodeAfterHalfASecondAt10Point9PerSecond) {
    pc::key_press(kGreyLeft);
    pc::advance_to_next_tick();
    recorder.clear();
    pc::advance(cycles_of_ms(500) - 2 * kTick);
    EXPECT_TRUE(recorder.bytes().empty());  // nothing before 500 ms
    pc::advance(3 * kTick);
    EXPECT_EQ(recorder.bytes(), (Bytes{0xE0, 0x4B}));
    // 10.9 repeats a second (91.7 ms apart): 109 in ten seconds, give or take one.
    recorder.clear();
    pc::advance(10 * kOneSecond);
    const size_t repeats = recorder.bytes().size() / 2;
    EXPECT_GE(repeats, 108u);
    EXPECT_LE(repeats, 110u);
    recorder.clear();
    pc::key_release(kGreyLeft);
    pc::advance(kOneSecond);
    EXPECT_EQ(recorder.bytes(), (Bytes{0xE0, 0xCB}));  // the break comes once; no more repeats
}

TEST_F(KeyboardTest, OnlyTheLastPressedKeyRepeats) {
    pc::key_press(kSpace);
    pc::key_press(kKeypadLeft);
    pc::advance_to_next_tick();
    recorder.clear();
    pc::advance(cycles_of_ms(500) + 2 * kTick);
    EXPECT_EQ(recorder.bytes(), Bytes{0x4B});
    pc::key_release(kKeypadLeft);  // Space stays down but does not start repeating again
    pc::advance(kOneSecond);
    EXPECT_EQ(recorder.bytes(), (Bytes{0x4B, 0xCB}));
}

TEST_F(KeyboardTest, ReleaseAllKeysBreaksEveryHeldKeyOnce) {
    pc::key_press(kSpace);
    pc::key_press(kGreyLeft);
    pc::advance_to_next_tick();
    recorder.clear();
    pc::release_all_keys();
    pc::release_all_keys();
    pc::advance(pc::PIT_INPUT_HZ);
    EXPECT_EQ(recorder.bytes(), (Bytes{0xB9, 0xE0, 0xCB}));
}

TEST_F(KeyboardTest, PressOfAHeldKeyIsNotSentAgain) {
    pc::key_press(kSpace);
    pc::key_press(kSpace);  // a host's own auto-repeat
    pc::advance_to_next_tick();
    EXPECT_EQ(recorder.bytes(), Bytes{0x39});
}

TEST_F(KeyboardTest, PauseAndCtrlBreakSendTheirSequencesOnPressOnly) {
    pc::key_press(pc::KEY_PAUSE);
    pc::key_release(pc::KEY_PAUSE);
    pc::advance_to_next_tick();
    EXPECT_EQ(recorder.bytes(), (Bytes{0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}));
    recorder.clear();
    pc::key_press(kLeftCtrl);
    pc::key_press(kScrollLock);
    pc::key_release(kLeftCtrl);  // Ctrl up first: Scroll Lock's release still sends nothing
    pc::key_release(kScrollLock);
    pc::advance_to_next_tick();
    EXPECT_EQ(recorder.bytes(), (Bytes{0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D}));
}

TEST_F(KeyboardTest, NextByteWaitsForTheBiosAcknowledge) {
    // A handler that reads but never chains to the BIOS: the second byte never comes.
    static int reads = 0;
    reads = 0;
    pc::ivt::set(0x09, [] {
        ++reads;
        pc::ports::out(0x20, 0x20);
    });
    pc::key_press(kGreyLeft);
    pc::advance(5 * 1310);
    EXPECT_EQ(reads, 1);
}
