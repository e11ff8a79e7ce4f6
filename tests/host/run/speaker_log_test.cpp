/*
 * Checks that a cycle count becomes a fractional tick, counted on from the last boundary at the
 * measured period, and that the speaker log writes each change under that tick and hands it to the
 * next sink.
 */
#include "host/run/speaker_log.hpp"
#include "temp_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

TEST(SpeakerLog, TicksAreFractionsOfTheMeasuredPeriod) {
    host::TickClock clock;
    EXPECT_DOUBLE_EQ(clock.tick_at(655), 0.5);  // before any boundary: the game's 1310
    clock.boundary(1, 1310);
    clock.boundary(2, 2620);
    // 131 of the 1310 cycles between the boundaries: a tenth of a tick past tick 2.
    EXPECT_DOUBLE_EQ(clock.tick_at(2620 + 131), 2.1);
    // A slower channel 0 (the BIOS's 65,536) is measured from the boundaries.
    host::TickClock bios;
    bios.boundary(1, 65536);
    bios.boundary(2, 131072);
    EXPECT_DOUBLE_EQ(bios.tick_at(131072 + 16384), 2.25);
}

// Keeps just the latest cycle count, so the test sees that the last change was forwarded.
class Recorder : public pc::SpeakerSink {
  public:
    void speaker_changed(uint64_t cycles, pc::SpeakerState) override { last_cycles = cycles; }
    uint64_t last_cycles = 0;
};

TEST(SpeakerLog, WritesOneLineAChangeAndPassesItOn) {
    host::TickClock clock;
    clock.boundary(10, 13100);
    clock.boundary(11, 14410);
    Recorder next;
    host::SpeakerLog log(clock, &next);
    std::string path = (host_tests::temp_dir() / "formation_speaker.tsv").string();
    std::string error;
    ASSERT_TRUE(log.open(path, error)) << error;
    log.speaker_changed(14410 + 655, {1193, true, true});
    // 1590 cycles past boundary 11, at 1310 a tick, is 1.2137 ticks: the time runs on past 12
    // though no boundary 12 was reported.
    log.speaker_changed(16000, {0, false, true});
    ASSERT_TRUE(log.close(error)) << error;
    EXPECT_EQ(next.last_cycles, 16000u);

    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "tick\tcount\tgate\tdata\n11.5000\t1193\t1\t1\n12.2137\t0\t0\t1\n");
    std::filesystem::remove(path);
}

}  // namespace
