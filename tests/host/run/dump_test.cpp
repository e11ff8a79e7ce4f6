/*
 * Checks the JSON that host::machine_dump builds from the machine's global state, and the file
 * that host::write_dump makes of it. Neither call is given the state, so the fixture powers the
 * machine on and loads the game's variables and object table before each test. A test then changes
 * a global, takes a dump and looks the value up by group and name.
 */
#include "host/run/dump.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/display/score.hpp"
#include "game/play/objects.hpp"
#include "game/state/game_state.hpp"
#include "pc/pc.hpp"
#include "temp_files.hpp"

namespace {

class DumpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::power_on();
        game::load_game_variables();
        game::load_object_table();
    }
};

TEST_F(DumpTest, HoldsEveryGroupByName) {
    game::game_state.score = 1234;
    game::game_state.digit_buffer[5] = 9;
    nlohmann::json dump = host::machine_dump();
    // The dump is not const, so operator[] on a missing key would insert a null instead of
    // failing. Presence is therefore tested with contains.
    for (const char* key :
         {"tick", "cycles", "video", "state", "variables", "skill", "objects", "cga", "bios"})
        EXPECT_TRUE(dump.contains(key)) << key;

    // Two hex digits for each of the 16384 bytes of video memory, 32768 characters in all.
    EXPECT_EQ(dump["video"].get<std::string>().size(), 2u * 16384u);
    EXPECT_EQ(dump["state"]["score"], 1234);
    EXPECT_EQ(dump["state"]["digit_buffer"].size(), 6u);
    EXPECT_EQ(dump["state"]["digit_buffer"][5], 9);
    EXPECT_TRUE(dump["state"].contains("note_timer"));
    EXPECT_EQ(dump["variables"]["default_initials"], "QVZ");
    EXPECT_TRUE(dump["variables"].contains("high_score"));
    EXPECT_TRUE(dump["variables"].contains("colour_monitor"));
    EXPECT_TRUE(dump["skill"].contains("ships_per_game"));

    ASSERT_EQ(dump["objects"].size(), size_t{game::OBJECT_COUNT});
    EXPECT_EQ(dump["objects"][0]["slot"], 0);
    EXPECT_EQ(dump["objects"][0]["kind"], game::KIND_SHIP);
    EXPECT_EQ(dump["objects"][game::SLOT_SAUCER]["kind"], game::KIND_SAUCER);
    EXPECT_TRUE(dump["objects"][0].contains("frame"));
    EXPECT_TRUE(dump["objects"][0].contains("frame_number"));

    for (const char* key : {"mode_control", "colour_select", "palette", "background", "intensity"})
        EXPECT_TRUE(dump["cga"].contains(key)) << key;
    EXPECT_TRUE(dump["bios"].contains("video_mode"));
    EXPECT_TRUE(dump["bios"]["cursor"].contains("row"));
    EXPECT_TRUE(dump["bios"]["key_buffer"].is_array());
}

TEST_F(DumpTest, VideoIsLowerCaseHexInMemoryOrder) {
    std::string video = host::machine_dump()["video"];
    const uint8_t* memory = pc::video_memory();
    char first[3];
    // The zero padding matters: a byte of 0x0A must read "0a", or every later byte would shift by
    // one digit.
    std::snprintf(first, sizeof first, "%02x", memory[0]);
    EXPECT_EQ(video.substr(0, 2), first);
    EXPECT_EQ(video.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST_F(DumpTest, WritesParsableJsonEvenWithStrayBytesInText) {
    // 0xFF cannot occur in UTF-8, and the JSON library's default serializer throws on such text,
    // so the writer has to cope with it.
    game::run_variables.initials_characters[0] = static_cast<char>(0xFF);  // not UTF-8
    std::string path = (host_tests::temp_dir() / "formation_dump.json").string();
    std::string error;
    ASSERT_TRUE(host::write_dump(path, error)) << error;
    std::ifstream in(path);
    nlohmann::json back = nlohmann::json::parse(in);
    EXPECT_EQ(back["objects"].size(), size_t{game::OBJECT_COUNT});
    std::filesystem::remove(path);
    EXPECT_FALSE(host::write_dump("/nonexistent-dir/d.json", error));
}

}  // namespace
