// The two things the soak test and the fuzzers watch through the PC: the end of every play
// pass, and video offsets that only the CGA's mirroring keeps inside the buffer.
#include "game/game_fixture.hpp"
#include "game/machine/machine.hpp"
#include "pc/pc.hpp"

namespace game {

namespace {

int passes_seen = 0;
uint64_t cycles_at_pass = 0;

void count_pass() {
    ++passes_seen;
    cycles_at_pass = pc::now_cycles();
}

class SoakHooksTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        passes_seen = 0;
        cycles_at_pass = ~uint64_t{0};
    }
    void TearDown() override { pc::set_pass_observer(nullptr); }
};

}  // namespace

TEST_F(SoakHooksTest, ObserverSeesEachPassBeforeItsTimeIsSpentAndOutlivesPowerOn) {
    pc::set_pass_observer(count_pass);
    machine::play_pass();
    EXPECT_EQ(passes_seen, 1);
    EXPECT_EQ(cycles_at_pass, 0u);  // the pass's state, before any interrupt of its time
    machine::play_pass();
    EXPECT_EQ(cycles_at_pass, 597u);

    pc::power_on();
    machine::play_pass();
    EXPECT_EQ(passes_seen, 3);

    pc::set_pass_observer(nullptr);
    machine::play_pass();
    EXPECT_EQ(passes_seen, 3);
}

TEST_F(SoakHooksTest, OffsetsPastTheBufferAreCountedBeforeTheMirrorFoldsThem) {
    machine::video_write(0x3FFF, 1);
    (void)machine::video_word(0x3FFE);
    EXPECT_EQ(pc::stray_video_accesses(), 0u);

    machine::video_write(0x4000, 2);  // still lands on byte 0, as the CGA mirrors it
    EXPECT_EQ(pc::video_memory()[0], 2);
    EXPECT_EQ(pc::stray_video_accesses(), 1u);
    EXPECT_EQ(pc::last_stray_video_offset(), 0x4000u);

    (void)machine::video_word(0x3FFF);  // its high byte lies past the end
    EXPECT_EQ(pc::stray_video_accesses(), 2u);
    EXPECT_EQ(pc::last_stray_video_offset(), 0x3FFFu);
    (void)machine::video_read(0xFFFF);
    EXPECT_EQ(pc::last_stray_video_offset(), 0xFFFFu);

    pc::power_on();
    EXPECT_EQ(pc::stray_video_accesses(), 0u);
}

}  // namespace game
