#pragma once
// The high score kept from run to run: its file (JSON, versioned, checked strictly) and the safe
// way of writing it; score_watcher.hpp has the rule for when a new high score is written.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/keep/background_writer.hpp"
#include "host/keep/score_watcher.hpp"

namespace host {

// {"format": "formation-scores", "version": 1, "high_score": POINTS, "initials": "ABC"}. A file
// that is not exactly that sets `error` to "NAME:LINE: ..." (the line where the JSON parser
// gives one, else "NAME: ...").
std::optional<KeptScore> parse_scores(std::string_view text, const std::string& name,
                                      std::string& error);
std::string format_scores(const KeptScore& score);

// Reading the file: missing (a first run), kept, or unreadable (damaged, foreign, newer, or not
// readable at all), with the message that says what is wrong.
struct ScoresFile {
    enum class State { missing, kept, unreadable } state = State::missing;
    KeptScore score;
    std::string message;
};
ScoresFile read_scores_file(const std::string& path);

// Writes `score` whole or not at all (a temporary file beside it, flushed, renamed over it),
// unless the file, read again under a lock just before, already holds a score as high: two
// windows never lose the better one. A file that cannot be read is first kept aside as
// PATH.damaged-N (a new N, never over an earlier one). `message` says what was done or what
// went wrong; false when the score could not be written.
bool write_scores_file(const std::string& path, const KeptScore& score, std::string& message);

// A run's scores file: loaded before start-up, then watched at tick boundaries and written by
// the rule above. Messages go to `say`.
class ScoreKeeper {
  public:
    // `make_folder`: create the file's folder when it is missing (the default XDG place).
    ScoreKeeper(std::string path, std::function<void(const std::string&)> say,
                bool make_folder = false);
    // The score to start from: nothing for a missing or unreadable file (said once).
    std::optional<KeptScore> load();
    void at_tick();
    void at_stop();
    // The window's: writes run on a thread of their own, so that the emulation never waits on
    // the file; at_stop waits for them. Call it once the keeper is where it stays.
    void write_in_background() { writer_ = std::make_unique<BackgroundWriter>(); }
    bool all_written() const { return all_written_; }  // the last due score was written

  private:
    void write(const KeptScore& score);
    void write_now(const KeptScore& score);
    std::string path_;
    std::function<void(const std::string&)> say_;
    bool make_folder_;
    std::optional<ScoreWatcher> watcher_;
    bool all_written_ = true;
    std::optional<KeptScore> unwritten_;        // the last due score that could not be written
    std::unique_ptr<BackgroundWriter> writer_;  // last: it finishes its writes before the rest goes
};

}  // namespace host
