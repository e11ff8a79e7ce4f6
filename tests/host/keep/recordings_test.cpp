#include "host/keep/recordings.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "host/keep/scores.hpp"

namespace {

namespace fs = std::filesystem;

TEST(Recordings, ARunIsNamedByItsStartTimeInUtcAndOnlySuchNamesAreRuns) {
    EXPECT_EQ(host::recording_name(1798269300), "2026-12-26T07-15-00Z.formation");
    struct Case {
        const char* name;
        bool run;
    };
    const Case cases[] = {
        {"2026-12-26T07-15-00Z.formation", true},   {"2026-12-26T07-15-00Z-2.formation", true},
        {"2026-12-26T07-15-00Z-.formation", false}, {"2026-12-26T07-15-00Z-x.formation", false},
        {"2026-12-26T07:15:00Z.formation", false},  {"my best game.formation", false},
        {"2026-12-26T07-15-00Z.rec", false},        {"2026-12-26T07-15-00Z.formation.tmp", false},
    };
    for (const Case& c : cases) EXPECT_EQ(host::is_run_recording_name(c.name), c.run) << c.name;
}

class RecordingsFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               (std::string("formation_recordings_") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    void make(const std::string& name) const { std::ofstream(path(name)) << "seed 1\n"; }
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const auto& e : fs::directory_iterator(dir_)) all.push_back(e.path().filename());
        std::sort(all.begin(), all.end());
        return all;
    }
    fs::path dir_;
};

TEST_F(RecordingsFolder, TheOldestRunsGoFirstSparingTheHallOfFamesAndForeignFiles) {
    const std::string folder = dir_.string();
    for (int minute = 10; minute < 16; ++minute)
        make("2026-12-26T07-" + std::to_string(minute) + "-00Z.formation");
    make("mine.formation");  // the player's own: never removed
    fs::create_directories(path("2026-12-26T07-00-00Z.formation"));  // not a file
    const std::set<std::string> held = {path("2026-12-26T07-10-00Z.formation")};
    const std::vector<std::string> removed = host::prune_recordings(folder, 3, held);
    EXPECT_EQ(removed, (std::vector<std::string>{path("2026-12-26T07-11-00Z.formation"),
                                                 path("2026-12-26T07-12-00Z.formation")}));
    EXPECT_EQ(names(), (std::vector<std::string>{
                           "2026-12-26T07-00-00Z.formation", "2026-12-26T07-10-00Z.formation",
                           "2026-12-26T07-13-00Z.formation", "2026-12-26T07-14-00Z.formation",
                           "2026-12-26T07-15-00Z.formation", "mine.formation"}));
    // Keeping none removes every run but the held one.
    host::prune_recordings(folder, 0, held);
    EXPECT_EQ(names(),
              (std::vector<std::string>{"2026-12-26T07-00-00Z.formation",
                                        "2026-12-26T07-10-00Z.formation", "mine.formation"}));
}

TEST_F(RecordingsFolder, ASecondRunInTheSameSecondGetsANameOfItsOwn) {
    const std::string folder = dir_.string();
    const std::string first = host::new_recording_path(folder, 1798269300);
    EXPECT_EQ(first, path("2026-12-26T07-15-00Z.formation"));
    make("2026-12-26T07-15-00Z.formation");
    const std::string second = host::new_recording_path(folder, 1798269300);
    EXPECT_EQ(second, path("2026-12-26T07-15-00Z-2.formation"));
    EXPECT_TRUE(host::is_run_recording_name(fs::path(second).filename()));
}

TEST_F(RecordingsFolder, TheHallOfFameHoldsTheRecordingsOfItsGames) {
    host::ScoresTable table;
    host::HallEntry game;
    game.level = 2;
    game.units = 10;
    game.recording = dir_.string() + "/./2026-12-26T07-15-00Z.formation";
    host::add_to_hall(table, game);
    game.recording = "";
    host::add_to_hall(table, game);
    std::ofstream(path("scores.json")) << host::format_scores(table);
    EXPECT_EQ(host::recordings_held_by(path("scores.json")),
              std::set<std::string>{path("2026-12-26T07-15-00Z.formation")});
    EXPECT_TRUE(host::recordings_held_by(path("missing.json")).empty());
}

}  // namespace
