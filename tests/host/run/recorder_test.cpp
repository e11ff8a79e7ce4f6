#include "host/run/recorder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/input/key_names.hpp"
#include "host/run/course_digest.hpp"
#include "host/run/input_script.hpp"
#include "host/run/runner.hpp"
#include "temp_files.hpp"

namespace {

using host_tests::read_all;
using host_tests::temp_path;

constexpr pc::PcKey LEFT{0x4B, true};
constexpr pc::PcKey SPACE{0x39, false};
constexpr pc::PcKey F1{0x3B, false};

// The page's recorder keeps the same lines in memory: the recording so far reads back, at any
// moment, as a whole recording that stops there.
TEST(Recorder, InMemoryTheRecordingSoFarIsAWholeRecording) {
    host::InputRecorder recorder;
    recorder.open_in_memory(77);
    ASSERT_TRUE(recorder.is_open());
    recorder.note_high_score(host::KeptScore{20, {'A', 'B', 'C'}});
    recorder.press(7, SPACE);
    recorder.release(9, SPACE);
    recorder.press(15, LEFT);
    std::string error;
    std::optional<host::InputScript> script =
        host::parse_input_script(std::string_view(recorder.text_until(20)), error);
    ASSERT_TRUE(script) << error;
    ASSERT_TRUE(script->recording);
    EXPECT_EQ(script->recording->course, host::course_digest_text());
    EXPECT_EQ(script->seed, 77);
    ASSERT_TRUE(script->high_score);
    EXPECT_EQ(script->high_score->units, 20);
    EXPECT_EQ(script->stop_tick, 20u);
    ASSERT_EQ(script->events.size(), 3u);
    EXPECT_EQ(script->events[2].tick, 15u);
    // A key held at the end is let go there, as in a file recording.
    recorder.release_all(20);
    EXPECT_NE(recorder.text_until(20).find("20 up Left\nstop 20\n"), std::string::npos);
    ASSERT_TRUE(recorder.close(21, error)) << error;
    EXPECT_FALSE(recorder.is_open());
}

TEST(Recorder, WritesTheSeedAndEachEventAsItComes) {
    const std::string path = temp_path("formation_record.txt");
    std::filesystem::remove(path);
    host::InputRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.open(path, 4660, error)) << error;
    recorder.press(7, LEFT);
    recorder.press(7, host::PC_LEFT_CTRL);
    // Flushed at once into the file beside the path: a window killed now loses nothing, and the
    // path itself is only replaced by a whole recording.
    std::string beside;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        if (entry.path().filename().string().rfind("formation_record.txt.tmp-", 0) == 0)
            beside = entry.path().string();
    ASSERT_FALSE(beside.empty());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_NE(read_all(beside).find("seed 4660\n7 down Left\n7 down Ctrl\n"), std::string::npos);
    recorder.release(12, LEFT);
    recorder.press(20, F1);
    ASSERT_TRUE(recorder.close(31, error)) << error;
    EXPECT_FALSE(std::filesystem::exists(beside));

    // What it wrote is an input script that gives back the same events and seed.
    std::ifstream in(path);
    std::optional<host::InputScript> script = host::parse_input_script(in, error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->seed, 4660);
    ASSERT_EQ(script->events.size(), 4u);
    const host::KeyEvent expected[] = {
        {7, LEFT, true}, {7, host::PC_LEFT_CTRL, true}, {12, LEFT, false}, {20, F1, true}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(script->events[i].tick, expected[i].tick) << i;
        EXPECT_EQ(script->events[i].key.scan, expected[i].key.scan) << i;
        EXPECT_EQ(script->events[i].key.extended, expected[i].key.extended) << i;
        EXPECT_EQ(script->events[i].press, expected[i].press) << i;
    }
    EXPECT_EQ(script->stop_tick, 31u);
    ASSERT_TRUE(script->recording);
    EXPECT_EQ(script->recording->course, host::course_digest_text());
    std::filesystem::remove(path);
}

TEST(Recorder, ReleaseAllLetsGoOfEveryHeldKeyInTheKeyboardsOrder) {
    const std::string path = temp_path("formation_record_focus.txt");
    host::InputRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.open(path, 1, error));
    recorder.press(5, LEFT);   // slot 0xCB
    recorder.press(5, SPACE);  // slot 0x39
    recorder.press(6, F1);
    recorder.release(7, F1);
    recorder.release_all(9);
    recorder.release_all(10);  // nothing is held any more
    ASSERT_TRUE(recorder.close(10, error));
    const std::string text = read_all(path);
    EXPECT_NE(text.find("7 up Scan:3B\n9 up Space\n9 up Left\nstop 10\n"), std::string::npos)
        << text;
    std::filesystem::remove(path);
}

TEST(Recorder, WriteErrorsAreClear) {
    host::InputRecorder recorder;
    std::string error;
    EXPECT_FALSE(recorder.open("/nonexistent-dir/game.txt", 1, error));
    EXPECT_NE(error.find("cannot write the recording /nonexistent-dir/game.txt"), std::string::npos)
        << error;
    if (std::filesystem::exists("/dev/full")) {
        // Opens, but the first line cannot be written: the flush fails.
        host::InputRecorder full;
        EXPECT_FALSE(full.open("/dev/full", 1, error));
        EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
    }
}

// A headless run that records its script's keys, and the replay of that recording, end in the
// same dump; the recording names the seed the first run started from.
TEST(Recorder, ARecordedRunReplaysToTheSameDump) {
    const std::string script = temp_path("formation_record_script.txt");
    const std::string recording = temp_path("formation_recording.txt");
    const std::string first = temp_path("formation_record_a.json");
    const std::string second = temp_path("formation_record_b.json");
    std::ofstream(script) << "seed 0x1234\n300 tap y\n1500 tap Space\n3000 tap Space\n"
                             "4500 tap Enter\n7000 down Right\n7400 up Right\n7500 tap Space\n"
                             "8000 down Ctrl+Left\n8100 up Ctrl+Left\n";
    host::Options options;
    options.headless = true;
    options.input_path = script;
    options.ticks = 9000;
    options.dump_path = first;
    options.record_path = recording;
    ASSERT_EQ(host::run_headless(options), 0);
    const std::string recorded = read_all(recording);
    EXPECT_NE(recorded.find("seed 4660\n300 down Y\n303 up Y\n"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("8000 down Ctrl\n8000 down Left\n"), std::string::npos) << recorded;

    host::Options replay;
    replay.headless = true;
    replay.input_path = recording;
    replay.ticks = 9000;
    replay.dump_path = second;
    ASSERT_EQ(host::run_headless(replay), 0);
    const std::string a = read_all(first);
    EXPECT_NE(a.find("\"tick\": 9000"), std::string::npos);
    EXPECT_TRUE(a == read_all(second)) << "the replay's dump differs";
    for (const std::string& p : {script, recording, first, second}) std::filesystem::remove(p);
}

}  // namespace
