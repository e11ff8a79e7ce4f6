// Sessions through the headless contract, run in-process: a script of keys in, the dump out.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "host/run/runner.hpp"
#include "temp_files.hpp"

namespace {

namespace fs = std::filesystem;

class Scenario : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = host_tests::temp_dir() / (std::string("formation_") + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the game headless with `keys` as the input script; returns the exit status.
    int run(const std::string& keys, uint64_t ticks, host::Options options = {}) {
        std::ofstream(path("keys.txt")) << keys;
        options.headless = true;
        options.input_path = path("keys.txt");
        options.ticks = ticks;
        options.dump_path = path("dump.json");
        return host::run_headless(options);
    }
    nlohmann::json dump() {
        std::ifstream in(path("dump.json"));
        return nlohmann::json::parse(in);
    }
    std::string path(const char* name) const { return (dir_ / name).string(); }

  private:
    fs::path dir_;
};

TEST_F(Scenario, AnsweringYesGivesTheColourMode) {
    ASSERT_EQ(run("5 tap y\n", 200), 0);
    nlohmann::json d = dump();
    EXPECT_EQ(d["tick"], 200);
    EXPECT_EQ(d["variables"]["colour_monitor"], 1);
    EXPECT_EQ(d["bios"]["video_mode"], 4);
    EXPECT_EQ(d["cga"]["burst_off"], false);
}

TEST_F(Scenario, AnsweringNoGivesTheMonochromeMode) {
    ASSERT_EQ(run("5 tap Shift+N\n", 200), 0);
    nlohmann::json d = dump();
    EXPECT_EQ(d["variables"]["colour_monitor"], 0);
    EXPECT_EQ(d["bios"]["video_mode"], 5);
    EXPECT_EQ(d["cga"]["burst_off"], true);
}

TEST_F(Scenario, OtherKeysLeaveTheQuestionWaiting) {
    ASSERT_EQ(run("5 tap x\n20 tap Enter\n", 200), 0);
    nlohmann::json d = dump();
    EXPECT_EQ(d["variables"]["colour_monitor"], 0);
    EXPECT_EQ(d["bios"]["video_mode"], 5);
    // The question is on the screen: video memory is not empty.
    EXPECT_NE(d["video"].get<std::string>().find_first_not_of('0'), std::string::npos);
}

TEST_F(Scenario, SeedIsRandomStateAfterSeeding) {
    host::Options options;
    options.seed = 0xBEEF;
    ASSERT_EQ(run("", 10, options), 0);
    EXPECT_EQ(dump()["variables"]["random_state"], 0xBEEF);

    // A script's seed line does the same.
    ASSERT_EQ(run("seed 4660\n", 10), 0);
    EXPECT_EQ(dump()["variables"]["random_state"], 4660);
}

TEST_F(Scenario, RunsRepeatBitForBit) {
    const std::string keys = "5 tap y\n100 tap Space\n";
    ASSERT_EQ(run(keys, 3000), 0);
    nlohmann::json first = dump();
    ASSERT_EQ(run(keys, 3000), 0);
    EXPECT_EQ(dump(), first);
}

TEST_F(Scenario, CtrlCAtTheSkillMenuRestartsTheMachineAndEndsTheRun) {
    // Answer, leave the title picture and the intro, then quit from the menu.
    ASSERT_EQ(run("5 tap y\n100 tap Space\n500 tap Space\n1500 tap Ctrl+C\n", 100000), 0);
    uint64_t tick = dump()["tick"];
    EXPECT_GE(tick, 1500u);
    EXPECT_LT(tick, 1600u);
}

TEST_F(Scenario, SpeakerLogStartsWithTheStartUpsSilence) {
    host::Options options;
    options.speaker_log_path = path("speaker.tsv");
    ASSERT_EQ(run("", 50, options), 0);
    std::ifstream in(path("speaker.tsv"));
    std::string header, line;
    std::getline(in, header);
    EXPECT_EQ(header, "tick\tcount\tgate\tdata");
    // Start-up sets the silence count, then connects the speaker to channel 2.
    bool connected = false;
    while (std::getline(in, line)) connected |= line == "0.0000\t4\t1\t1";
    EXPECT_TRUE(connected);
}

TEST_F(Scenario, ScreenshotShowsTheQuestion) {
    host::Options options;
    options.screenshot_path = path("screen.png");
    ASSERT_EQ(run("", 200, options), 0);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, options.screenshot_path.c_str()), 0);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0);
    EXPECT_EQ(image.width, 320u);
    EXPECT_EQ(image.height, 200u);
    // Mode 5 text in colour 3 with intensity: white on black, on an RGB monitor.
    size_t white = 0;
    for (size_t i = 0; i < rgb.size(); i += 3) white += rgb[i] == 0xFF && rgb[i + 1] == 0xFF;
    EXPECT_GT(white, 100u);
}

}  // namespace
