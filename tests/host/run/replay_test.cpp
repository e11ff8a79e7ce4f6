#include "host/run/replay.hpp"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <vector>

#include "host/run/dump.hpp"
#include "host/run/input_script.hpp"

namespace {

struct SeekAt {
    uint64_t at_tick;
    uint64_t to_tick;
};

// A headless host that seeks as a player would, and takes the machine's dump whenever it
// reaches one of `look_at`; the replay machinery under test is the window's.
class SeekingHost : public pc::HostPort {
  public:
    SeekingHost(host::RunControl& control, host::ReplayPosition& position,
                std::vector<SeekAt> seeks, std::vector<uint64_t> look_at)
        : control_(control), position_(position), seeks_(seeks), look_at_(look_at) {}

    void pump_input(uint64_t tick) override {
        for (uint64_t t : look_at_)
            if (t == tick) dumps_.push_back({tick, host::machine_dump().dump()});
        if (next_seek_ < seeks_.size() && seeks_[next_seek_].at_tick == tick) {
            const SeekAt seek = seeks_[next_seek_++];
            if (position_.seek_to(tick, seek.to_tick)) throw host::SeekBack{seek.to_tick};
        }
        control_.at_tick(tick);
    }
    void present() override {}
    void wait_until(uint64_t) override {}

    std::vector<std::pair<uint64_t, std::string>> dumps_;

  private:
    host::RunControl& control_;
    host::ReplayPosition& position_;
    std::vector<SeekAt> seeks_;
    std::vector<uint64_t> look_at_;
    size_t next_seek_ = 0;
};

host::RunPlan played_game() {
    std::istringstream in(
        "seed 0x1234\n300 tap y\n1500 tap Space\n3000 tap Space\n4500 tap Enter\n"
        "5200 down Right\n5600 up Right\n5700 tap Space\n6400 down Left\n7000 up Left\n"
        "7100 tap Space\n8000 tap Space\n");
    std::string error;
    auto script = host::parse_input_script(in, error);
    EXPECT_TRUE(script) << error;
    host::RunPlan plan;
    plan.events = script->events;
    plan.seed = script->seed;
    plan.ticks = 9000;
    return plan;
}

std::vector<std::pair<uint64_t, std::string>> run(const std::vector<SeekAt>& seeks,
                                                  const std::vector<uint64_t>& look_at) {
    host::RunPlan plan = played_game();
    host::RunControl control(plan);
    host::ReplayPosition position(*plan.ticks);
    SeekingHost seeking(control, position, seeks, look_at);
    host::run_replay(seeking, control, nullptr, host::start_count_for_seed(*plan.seed));
    return seeking.dumps_;
}

// Seeks backwards (into the middle and to the very start) and forwards each land on the state
// a straight run has at that tick, and the run goes on from there as the straight run did.
TEST(Replay, ASeekLandsOnTheStateOfAStraightRun) {
    const std::vector<uint64_t> look_at = {1000, 2500, 4000, 7000, 8500};
    std::map<uint64_t, std::string> straight;
    for (auto& [tick, dump] : run({}, look_at)) straight[tick] = dump;
    ASSERT_EQ(straight.size(), look_at.size());

    const std::vector<SeekAt> seeks = {
        {6000, 2500},  // back into the middle: powered on again, run fast to 2500
        {4000, 7000},  // forwards past the saved ticks
        {7500, 0},     // back to the start
        {1200, 8500},  // forwards again, to near the end
    };
    const auto seen = run(seeks, look_at);
    // Each seek backwards passes the earlier ticks again on its fast run from power-on; a seek
    // forwards passes those on its way too: every one of them must match.
    std::vector<uint64_t> ticks;
    for (auto& [tick, dump] : seen) {
        ticks.push_back(tick);
        EXPECT_TRUE(dump == straight[tick]) << "the state at tick " << tick << " differs";
    }
    EXPECT_EQ(ticks, (std::vector<uint64_t>{1000, 2500, 4000, 1000, 2500, 4000, 7000, 1000, 2500,
                                            4000, 7000, 8500}));
}

TEST(ReplayPosition, SeeksStayWithinTheRecordingAndSpeedsDoubleFromAQuarterToEight) {
    host::ReplayPosition position(10000);
    EXPECT_FALSE(position.seek(5000, 20000));  // past the end: to the end, forwards
    EXPECT_EQ(position.target(), 10000u);
    EXPECT_TRUE(position.seek(5000, -9000));  // before the start: to the start, backwards
    EXPECT_EQ(position.target(), 0u);
    EXPECT_TRUE(position.seeking(0) == false);
    EXPECT_FALSE(position.seek_to(3000, 3000));  // where it is: nothing to run again

    for (int i = 0; i < 10; ++i) position.slower();
    EXPECT_DOUBLE_EQ(position.speed(), 0.25);
    for (int i = 0; i < 10; ++i) position.faster();
    EXPECT_DOUBLE_EQ(position.speed(), 8.0);
}

}  // namespace
