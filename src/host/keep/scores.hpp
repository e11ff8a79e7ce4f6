#pragma once
// The high score kept from run to run: its file (JSON, versioned, checked strictly), the safe way
// of writing it, and the rule for when a new high score is written.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// The game's high score in its own units (5 points each) and its three initials, as bytes.
struct KeptScore {
    uint16_t units = 0;
    std::array<char, 3> initials{' ', ' ', ' '};
    bool operator==(const KeptScore&) const = default;
};

constexpr uint32_t POINTS_PER_UNIT = 5;
constexpr uint32_t MAX_POINTS = 65535 * POINTS_PER_UNIT;  // the game's score is 16 bits of units

// What the initials entry can store: the printable characters the BIOS gives, 32..127 (it takes
// a control character as a blank).
constexpr bool storable_initial(unsigned char c) {
    return c >= 0x20 && c < 0x80;
}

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

// The variables the rule watches, as the game's read-only state view shows them.
struct WatchedVariables {
    KeptScore score;
    uint16_t random_state = 0;
    uint8_t game_counter = 0;
};
WatchedVariables watch_game_variables();

// When a new high score is written. The game raises the high score when a game ends and then
// takes the initials, and its state shows no end of the entry itself (an Enter at once changes
// nothing). So the entry counts as over when the game has moved on: at the first tick at which
// it draws a random number (the intro's sparkles come within a second of the entry; nothing
// between the game's end and the entry draws one) or starts a new game. A run that stops during
// an entry writes what it has: the score, with the initials typed so far.
class ScoreWatcher {
  public:
    explicit ScoreWatcher(uint16_t kept_units) : seen_units_(kept_units) {}
    // At a tick boundary: the score to write now, if any.
    std::optional<KeptScore> at_tick(const WatchedVariables& now);
    // At the stop: a new high score not yet written.
    std::optional<KeptScore> at_stop(const WatchedVariables& now);

  private:
    uint16_t seen_units_;
    bool pending_ = false;
    uint16_t random_at_rise_ = 0;
    uint8_t game_at_rise_ = 0;
};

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
    bool all_written() const { return all_written_; }  // every write that was due succeeded

  private:
    void write(const KeptScore& score);
    std::string path_;
    std::function<void(const std::string&)> say_;
    bool make_folder_;
    std::optional<ScoreWatcher> watcher_;
    bool all_written_ = true;
};

}  // namespace host
