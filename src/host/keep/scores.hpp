#pragma once
// The high score kept from run to run: its file (JSON, versioned, checked strictly) and the safe
// way of writing it; score_watcher.hpp has the rule for when a new high score is written.
#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/keep/background_writer.hpp"
#include "host/keep/score_watcher.hpp"

namespace host {

// The players' best games: ten a level, each with what replays it.
struct HallEntry {
    uint8_t level = 1;  // 1..5
    uint16_t units = 0;
    std::optional<std::array<char, 3>> initials;  // typed for it, when the game asked for them
    std::string date;         // when it ended, UTC "YYYY-MM-DDTHH:MM:SSZ"; "" if not known
    uint64_t start_tick = 0;  // in its run's recording: its new game
    uint64_t end_tick = 0;    // ...and its end
    std::string recording;    // the run's recording; "" if the run was not recorded
    bool operator==(const HallEntry&) const = default;
};

constexpr int HALL_LEVELS = 5;
constexpr size_t HALL_PER_LEVEL = 10;

// What the scores file keeps: the high score a run starts from (the best a player made; from a
// version 1 file, the score it held) and the hall of fame, by level and then best first.
struct ScoresTable {
    KeptScore best;
    std::vector<HallEntry> games;
    bool operator==(const ScoresTable&) const = default;
};

// Puts `game` in its level's place: below every game of that level with as many points (the
// earlier holder keeps a tie), the eleventh dropped. Raises the high score when it beats it,
// with the game's initials (blanks if it was not asked for any). The place, 1..10; 0 if the
// game did not get in.
int add_to_hall(ScoresTable& table, const HallEntry& game);

// Version 2: {"format": "formation-scores", "version": 2, "high_score": POINTS, "initials":
// "ABC", "games": [{"level", "score", "initials" (or null), "date" (or null), "start_tick",
// "end_tick", "recording" (or null)}, ...]}; version 1, without "games", is read as a table with
// no games yet. A file that is not exactly that sets `error` to "NAME:LINE: ..." (the line where
// the JSON parser gives one, else "NAME: ...").
std::optional<ScoresTable> parse_scores(std::string_view text, const std::string& name,
                                        std::string& error);
std::string format_scores(const ScoresTable& table);  // always version 2

// Reading the file: missing (a first run), kept, or unreadable (damaged, foreign, newer, or not
// readable at all), with the message that says what is wrong.
struct ScoresFile {
    enum class State { missing, kept, unreadable } state = State::missing;
    ScoresTable table;
    std::string message;
};
ScoresFile read_scores_file(const std::string& path);

// Adds `game` to the file, read again under a lock just before, and writes it whole or not at
// all (a temporary file beside it, flushed, renamed over it): two windows never lose each other's
// games. Nothing is written when the game neither gets into the hall nor beats the high score. A
// file that cannot be read is first kept aside as PATH.damaged-N (a new N, never over an earlier
// one). `message` says what was done or what went wrong; false when the game could not be kept.
bool write_scores_file(const std::string& path, const HallEntry& game, std::string& message);

// `when` as the hall of fame writes a date: "YYYY-MM-DDTHH:MM:SSZ".
std::string utc_date(std::time_t when);
// `path` made absolute against the working folder, so that a hall-of-fame entry still finds its
// recording from anywhere; "" stays "".
std::string absolute_path(const std::string& path);

// A run's scores file: loaded before start-up, then watched at tick boundaries and written by
// the rule above. Messages go to `say`.
class ScoreKeeper {
  public:
    // `make_folder`: create the file's folder when it is missing (the default XDG place).
    ScoreKeeper(std::string path, std::function<void(const std::string&)> say,
                bool make_folder = false);
    // The score to start from: nothing for a missing or unreadable file (said once).
    std::optional<KeptScore> load();
    // What the window knows of a game and a headless run does not: the run's recording, and the
    // wall clock's date (a headless run reads no clock).
    void record_into(std::string recording) { recording_ = std::move(recording); }
    void date_with(std::function<std::string()> now) { date_ = std::move(now); }
    void at_tick(uint64_t tick);
    void at_stop(uint64_t tick);
    // The window's: writes run on a thread of their own, so that the emulation never waits on
    // the file; at_stop waits for them. Call it once the keeper is where it stays.
    void write_in_background() { writer_ = std::make_unique<BackgroundWriter>(); }
    bool all_written() const { return all_written_; }  // every game due was kept in the end
    const std::string& path() const { return path_; }

  private:
    void write(const PlayedGame& game);
    void write_now(const HallEntry& game);
    std::string path_;
    std::function<void(const std::string&)> say_;
    bool make_folder_;
    std::string recording_;
    std::function<std::string()> date_;
    GameKeepWatcher watcher_;
    bool loaded_ = false;
    bool all_written_ = true;
    std::vector<HallEntry> unwritten_;          // games that could not be written (a lock)
    std::unique_ptr<BackgroundWriter> writer_;  // last: it finishes its writes before the rest goes
};

}  // namespace host
