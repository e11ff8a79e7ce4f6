// The speaker: channel 2's count and port 0x61's gates, each change with its cycle time.
#include "pc/pc.hpp"
#include "pc_fixture.hpp"

namespace {

struct Change {
    uint64_t cycles;
    uint16_t count;
    bool gate;
    bool data;
    bool operator==(const Change&) const = default;
};

class RecordingSink : public pc::SpeakerSink {
  public:
    void speaker_changed(uint64_t cycles, pc::SpeakerState state) override {
        changes.push_back({cycles, state.count, state.gate, state.data});
    }
    std::vector<Change> changes;
};

class SpeakerTest : public PcTest {
  protected:
    void SetUp() override {
        PcTest::SetUp();
        pc::set_speaker_sink(&sink);
    }
    void TearDown() override { pc::set_speaker_sink(nullptr); }
    RecordingSink sink;
};

}  // namespace

TEST_F(SpeakerTest, SinkSeesTheGameSetUpAndEveryNoteWithItsTime) {
    // The game's start-up: channel 2 to count 4, then the speaker switched on.
    pc::ports::out(0x43, 0xB6);
    pc::ports::out(0x42, 0x04);
    pc::ports::out(0x42, 0x00);
    pc::advance(100);
    pc::ports::out(0x61, pc::ports::in(0x61) | 0x03);
    pc::advance(1000);
    pc::ports::out(0x42, 0xA9);  // a note: 0x11A9, no new control word
    pc::ports::out(0x42, 0x11);
    pc::advance(50);
    pc::ports::out(0x42, 0xA9);  // the same note again changes nothing
    pc::ports::out(0x42, 0x11);
    const std::vector<Change> expected = {
        {0, 4, false, false}, {100, 4, true, true}, {1100, 0x11A9, true, true}};
    EXPECT_EQ(sink.changes, expected);
    EXPECT_EQ(pc::speaker_state().count, 0x11A9);
}

TEST_F(SpeakerTest, KeyboardAcknowledgeLeavesTheSpeakerAlone) {
    pc::ports::out(0x61, 0x03);
    sink.changes.clear();
    pc::ports::out(0x61, 0x83);
    pc::ports::out(0x61, 0x03);
    EXPECT_TRUE(sink.changes.empty());
}
