// The sparkle fill's test of the byte after the last one of the buffer: byte 0, by the CGA's
// 16 KB repeat, reached without asking for an offset past the buffer (the soak test's rule).
#include "display/screen.hpp"
#include "game/flow/start_up.hpp"
#include "game/machine/keyboard.hpp"
#include "game/machine/machine.hpp"
#include "game/screens/intro.hpp"
#include "game/state/game_state.hpp"
#include "pc/pc.hpp"

namespace game {

namespace {

// random_word() gives 0xFFFF from this state (0x3333 x 5 = 0xFFFF, bytes swapped): the first
// try's offset is 0x3FFF, the buffer's last byte.
constexpr uint16_t STATE_FOR_LAST_BYTE = 0x3333;

class SparkleWrapTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        set_up_machine();
        game_state.toggled_controls = CTL_QUIET;
        run_variables.random_state = STATE_FOR_LAST_BYTE;
    }
};

TEST_F(SparkleWrapTest, ByteZeroDrawnKeepsTheLastByteFree) {
    machine::video_write(0, 0x40);
    fill_sparkles(1);
    EXPECT_EQ(run_variables.sparkle_table[0].offset, 0);  // the try was skipped: the table is empty
    EXPECT_EQ(pc::stray_video_accesses(), 0u);
}

TEST_F(SparkleWrapTest, ByteZeroBlankLetsASparkleOnTheLastByte) {
    fill_sparkles(1);
    EXPECT_EQ(run_variables.sparkle_table[0].offset, 0x3FFF);
    EXPECT_EQ(run_variables.sparkle_table[1].offset, 0);
    EXPECT_EQ(pc::stray_video_accesses(), 0u);
}

}  // namespace

}  // namespace game
