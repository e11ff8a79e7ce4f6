/*
 * Reads, checks and rewrites the scores file, and adds to it the games a run finishes. The keeper
 * hands the game's state to its watcher at each tick; a game that falls due becomes a hall entry,
 * written directly or through the background writer. A write reads the file again under a folder
 * lock, inserts the entry and replaces the whole file. Parsing is strict, and a file it refuses is
 * moved aside before a new one takes its place. The ticks do nothing until load() has run, and
 * at_stop() must end the run, because it waits for the writer and retries the games that failed.
 */
#include "host/keep/scores.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "host/keep/file_access.hpp"
#include "host/keep/text_shape.hpp"

namespace host {
namespace {

constexpr const char* FORMAT_NAME = "formation-scores";
// format_scores writes this number and parse_scores refuses a higher one. The refusal's text names
// the versions it reads, so it has to change along with this.
constexpr int64_t FORMAT_VERSION = 2;
// Another program holding the folder's lock longer than this is not waited for: a headless run
// must not hang on it (the window writes on a thread of its own).
constexpr int SCORES_LOCK_LIMIT_MS = 500;

// The line of byte `position` (1-based, as the JSON parser counts).
int line_of(std::string_view text, size_t position) {
    const size_t end = std::min(position == 0 ? 0 : position - 1, text.size());
    int line = 1;
    for (size_t i = 0; i < end; ++i) line += text[i] == '\n';
    return line;
}

// "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error ..." without
// the parts the message says already.
std::string parser_reason(std::string what) {
    // Each cut is made only when its end mark is found, so a message of another form comes through
    // whole. Exceptions other than parse errors lose just the bracketed part.
    if (!what.empty() && what[0] == '[') {
        const size_t bracket = what.find("] ");
        if (bracket != std::string::npos) what.erase(0, bracket + 2);
    }
    if (what.rfind("parse error", 0) == 0) {
        const size_t colon = what.find(": ");
        if (colon != std::string::npos) what.erase(0, colon + 2);
    }
    return what;
}

std::string quoted_initials(const std::array<char, 3>& initials) {
    // Dumping as JSON adds the quotes and escapes what needs it: the initials A"B are shown as
    // "A\"B".
    nlohmann::json text = std::string(initials.data(), initials.size());
    return text.dump();
}

// "YYYY-MM-DDTHH:MM:SSZ", digits where digits go.
bool is_utc_date(const std::string& text) {
    // The shape alone is checked, not the ranges of month, day or hour. The lengths must be equal
    // before the loop may index both strings.
    constexpr std::string_view shape = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != shape.size()) return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (shape[i] == 'd' ? !digit : text[i] != shape[i]) return false;
    }
    return true;
}

std::string system_error(int error_number) {
    return std::strerror(error_number);
}

// Moves the unreadable file to PATH.damaged-N, the first N not taken; never over another file.
bool keep_aside(const std::string& path, std::string& aside, std::string& error) {
    // The rename tests for the name and takes it in one step, so another program cannot slip a
    // file in between. With damaged-1 and damaged-2 present, the third try succeeds. Only a taken
    // name leads to another try; other errors end the search with a message.
    for (int n = 1; n < 10000; ++n) {
        aside = path + ".damaged-" + std::to_string(n);
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno == EEXIST) continue;
        if (errno == EINVAL || errno == ENOSYS) {
            // A file system without the no-replace rename: a hard link cannot replace either.
            if (::link(path.c_str(), aside.c_str()) == 0) return true;
            // errno is now the link's, no longer the rename's, and so is the reason reported
            // below. After a successful link the file also keeps its old name, which the caller
            // then replaces.
            if (errno == EEXIST) continue;
        }
        error = "cannot keep " + path + " aside as " + aside + ": " + system_error(errno);
        return false;
    }
    error = "cannot keep " + path + " aside: too many damaged copies beside it";
    return false;
}

}  // namespace

// Returns the game's place in its level, from 1, or 0 when the level is already full of games at
// least as good. The high score is kept apart from the list and is updated first, whatever the
// place. Only a strictly higher score takes it, so on a tie the earlier initials stay. The scan
// relies on the list's order, which parse_scores enforces.
int add_to_hall(ScoresTable& table, const HallEntry& game) {
    if (game.units > table.best.units) {
        table.best.units = game.units;
        table.best.initials = game.initials.value_or(std::array<char, 3>{' ', ' ', ' '});
    }
    // The games stay grouped by level, best first; the new one goes below its equals.
    auto place = table.games.begin();
    // Counts the games of the same level that stay above the new one. With 90, 70 and 70 units at
    // the level, a new 70 passes all three and returns place 4.
    size_t rank = 0;
    while (
        place != table.games.end() &&
        (place->level < game.level || (place->level == game.level && place->units >= game.units))) {
        if (place->level == game.level) ++rank;
        ++place;
    }
    if (rank >= HALL_PER_LEVEL) return 0;
    // The insertion may move the vector's storage, so the walk goes on from the iterator returned
    // here.
    place = table.games.insert(place, game);
    // Counts on from the new game and drops what falls past the limit. In a full level of ten, a
    // new game at place 4 has seven old ones below it, numbered 5 to 11, and the eleventh is
    // erased. The loop ends at the next level, whose games are left alone.
    size_t in_level = rank + 1;
    for (auto next = place + 1; next != table.games.end() && next->level == game.level;) {
        if (++in_level > HALL_PER_LEVEL) {
            next = table.games.erase(next);
        } else {
            ++next;
        }
    }
    return static_cast<int>(rank) + 1;
}

// Reading stops at the first fault, with nothing returned of the table so far. The checks on the
// raw text (size, NUL, shape) come before the parser builds anything, and the checks on the fields
// come after it.
std::optional<ScoresTable> parse_scores(std::string_view text, const std::string& name,
                                        std::string& error) {
    using nlohmann::json;
    std::string duplicate;
    // Keys named twice are an error, not "the last one wins": the file is written by us alone.
    // One set of keys an object, from its start: the games' records have keys of their own.
    std::vector<std::set<std::string>> keys;
    // An insert that finds its key already there marks a duplicate: {"level": 1, "level": 2} is
    // caught, while two records with a "level" each are not, as each has its own set. Only the
    // first duplicate is remembered, and it is reported after the parse. Returning true keeps the
    // parsed value in the document.
    json::parser_callback_t note_keys = [&](int depth, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::object_start) keys.emplace_back();
        if (event == json::parse_event_t::object_end && !keys.empty()) keys.pop_back();
        if (event == json::parse_event_t::key && depth >= 1 && !keys.empty() &&
            parsed.is_string() && !keys.back().insert(parsed.get<std::string>()).second &&
            duplicate.empty())
            duplicate = parsed.get<std::string>();
        return true;
    };
    if (text.size() > SCORES_CAP_BYTES) {
        error = shown_text(name) + ": larger than " + std::to_string(SCORES_CAP_BYTES / MEGABYTE) +
                " MB";
        return std::nullopt;
    }
    // The parser stops at a NUL as if the text ended there: what follows would go unseen.
    if (text.find('\0') != std::string_view::npos) {
        std::string copy(text);
        check_text(copy, name, error);
        return std::nullopt;
    }
    if (!check_json_shape(text, name, error)) return std::nullopt;
    json document;
    try {
        // parse_error derives from json::exception, so its handler has to stand first; it is the
        // one that carries a byte position, from which the line is worked out.
        document = json::parse(text.begin(), text.end(), note_keys);
    } catch (const json::parse_error& e) {
        error = shown_text(name) + ":" + std::to_string(line_of(text, e.byte)) +
                ": not a scores file (" + shown_text(parser_reason(e.what()), 200) + ")";
        return std::nullopt;
    } catch (const json::exception& e) {
        // A number too large for any type, for one: the parser gives no place.
        error = shown_text(name) + ": not a scores file (" +
                shown_text(parser_reason(e.what()), 200) + ")";
        return std::nullopt;
    }
    // The reasons can quote keys and values out of the file, so they go through shown_text before
    // they reach a message.
    auto fail = [&](const std::string& what) {
        error = shown_text(name) + ": " + shown_text(what, 300);
        return std::nullopt;
    };
    if (!document.is_object()) return fail("not a scores file (not a JSON object)");
    if (!duplicate.empty()) return fail("\"" + duplicate + "\" is given twice");
    // The format comes before the other fields, so that JSON of another kind is reported as not
    // being a scores file instead of by its first unknown field.
    const auto format = document.find("format");
    if (format == document.end() || !format->is_string() || *format != FORMAT_NAME)
        return fail(std::string("not a scores file (no \"format\": \"") + FORMAT_NAME + "\")");
    const auto version = document.find("version");
    if (version == document.end() || !version->is_number_integer())
        return fail("\"version\" is missing or not a whole number");
    // Tested before the field names: a newer file may have fields unknown here, and the message
    // should name the version, not the field.
    if (version->get<int64_t>() > FORMAT_VERSION)
        return fail("written by a newer version of formation (format version " + version->dump() +
                    "; this one reads versions 1 and 2)");
    if (version->get<int64_t>() < 1)
        return fail("\"version\" " + version->dump() + " is not a version of this format");
    // Version 1 has no list of games, so a "games" key there counts as unknown. Such a file gives
    // a high score and an empty list, and the next write turns it into version 2.
    const bool has_games = version->get<int64_t>() >= 2;
    for (const auto& item : document.items()) {
        const std::string& key = item.key();
        if (key != "format" && key != "version" && key != "high_score" && key != "initials" &&
            !(has_games && key == "games"))
            return fail("unknown field \"" + key + "\"");
    }
    auto score_units = [](const json& points, uint16_t& units) {
        // The parser marks whole numbers from 0 up as unsigned, so -5 and 5.0 fail the first test.
        // 12345 points become 2469 units, 12347 is no multiple of 5 and is refused, and the
        // largest score, 327675, gives 65535, which just fits the 16 bits.
        if (!points.is_number_unsigned() || points.get<uint64_t>() > MAX_POINTS ||
            points.get<uint64_t>() % POINTS_PER_UNIT != 0)
            return false;
        units = static_cast<uint16_t>(points.get<uint64_t>() / POINTS_PER_UNIT);
        return true;
    };
    auto storable = [](const json& value, std::array<char, 3>& out) {
        // The pointer is null when the value is not a string. The size counts bytes, and a letter
        // outside ASCII is made of bytes from 0x80 up, which storable_initial refuses.
        const std::string* chars = value.get_ptr<const std::string*>();
        if (chars == nullptr || chars->size() != 3) return false;
        for (size_t i = 0; i < 3; ++i)
            if (!storable_initial(static_cast<unsigned char>((*chars)[i]))) return false;
        std::memcpy(out.data(), chars->data(), 3);
        return true;
    };
    const std::string score_range = " is not a score the game can make (0 to " +
                                    std::to_string(MAX_POINTS) + ", a multiple of 5)";
    ScoresTable table;
    const auto points = document.find("high_score");
    if (points == document.end()) return fail("\"high_score\" is missing");
    if (!score_units(*points, table.best.units))
        return fail("\"high_score\" " + points->dump() + score_range);
    const auto initials = document.find("initials");
    if (initials == document.end()) return fail("\"initials\" is missing");
    if (!storable(*initials, table.best.initials))
        return fail("\"initials\" " + initials->dump() +
                    " are not three characters the initials entry can store");
    if (!has_games) return table;
    const auto games = document.find("games");
    if (games == document.end() || !games->is_array())
        return fail("\"games\" is missing or not a list");
    // How many games of the current level have been read so far. It starts again at 1 when the
    // level changes.
    size_t in_level = 0;
    for (size_t i = 0; i < games->size(); ++i) {
        const json& record = (*games)[i];
        const std::string where = "games[" + std::to_string(i) + "]";
        if (!record.is_object()) return fail(where + " is not a JSON object");
        for (const auto& item : record.items()) {
            const std::string& key = item.key();
            if (key != "level" && key != "score" && key != "initials" && key != "date" &&
                key != "start_tick" && key != "end_tick" && key != "recording")
                return fail(where + ": unknown field \"" + key + "\"");
        }
        auto field = [&](const char* key) -> const json* {
            const auto found = record.find(key);
            return found == record.end() ? nullptr : &*found;
        };
        // Every key must be there even when its value is unknown, which is written as null. The
        // lines below follow field()'s pointer without a test and depend on this loop.
        for (const char* key :
             {"level", "score", "initials", "date", "start_tick", "end_tick", "recording"})
            if (field(key) == nullptr) return fail(where + ": \"" + key + "\" is missing");
        HallEntry game;
        const json& level = *field("level");
        if (!level.is_number_unsigned() || level.get<uint64_t>() < 1 ||
            level.get<uint64_t>() > HALL_LEVELS)
            return fail(where + ": \"level\" " + level.dump() + " is not a level (1 to 5)");
        game.level = static_cast<uint8_t>(level.get<uint64_t>());
        if (!score_units(*field("score"), game.units))
            return fail(where + ": \"score\" " + field("score")->dump() + score_range);
        // Null says the game was not asked for initials, which is different from three typed
        // blanks.
        if (!field("initials")->is_null()) {
            std::array<char, 3> typed{};
            if (!storable(*field("initials"), typed))
                return fail(where + ": \"initials\" " + field("initials")->dump() +
                            " are neither null nor three characters the entry can store");
            game.initials = typed;
        }
        const json& date = *field("date");
        // A null date stays an empty string in the entry, and format_scores turns the empty string
        // back into null.
        if (!date.is_null()) {
            const std::string* text = date.get_ptr<const std::string*>();
            if (text == nullptr || !is_utc_date(*text))
                return fail(where + ": \"date\" " + date.dump() +
                            " is neither null nor a date as YYYY-MM-DDTHH:MM:SSZ");
            game.date = *text;
        }
        const json& start = *field("start_tick");
        const json& end = *field("end_tick");
        // Equal ticks pass. Both types are tested first, so the comparison is between two unsigned
        // numbers.
        if (!start.is_number_unsigned() || !end.is_number_unsigned() ||
            end.get<uint64_t>() < start.get<uint64_t>())
            return fail(where + ": \"start_tick\" " + start.dump() + " and \"end_tick\" " +
                        end.dump() + " are not a game's ticks (whole numbers, the end not first)");
        game.start_tick = start.get<uint64_t>();
        game.end_tick = end.get<uint64_t>();
        const json& recording = *field("recording");
        if (!recording.is_null()) {
            const std::string* path = recording.get_ptr<const std::string*>();
            // An empty name is refused because empty already stands for no recording in the entry.
            // A NUL would cut the name short wherever it is used as a C string.
            if (path == nullptr || path->empty() || path->find('\0') != std::string::npos)
                return fail(where + ": \"recording\" " + recording.dump() +
                            " is neither null nor a file's name");
            game.recording = *path;
        }
        // We write them grouped by level, best first, ten at most a level: anything else was
        // not written by us.
        if (!table.games.empty()) {
            // Equal scores may follow each other, as add_to_hall puts a new game below its equals.
            // The order matters there: its scan stops at the first game that does not belong above
            // the new one, so a list out of order would give wrong places. This reference is used
            // only before the push_back below, which may move the vector's storage.
            const HallEntry& before = table.games.back();
            if (game.level < before.level ||
                (game.level == before.level && game.units > before.units))
                return fail(where + " is out of order (by level, then best first)");
            in_level = game.level == before.level ? in_level + 1 : 1;
        } else {
            in_level = 1;
        }
        if (in_level > HALL_PER_LEVEL)
            return fail(where + " is one game too many for level " + std::to_string(game.level) +
                        " (ten a level)");
        table.games.push_back(game);
    }
    return table;
}

// Gives the text that parse_scores reads back, always in the newest version. The ordered JSON type
// keeps the fields in the order they are set here, where the plain one would sort them by name.
// Units go out as points: 2469 is written as 12345.
std::string format_scores(const ScoresTable& table) {
    nlohmann::ordered_json document;
    document["format"] = FORMAT_NAME;
    document["version"] = FORMAT_VERSION;
    document["high_score"] = static_cast<uint32_t>(table.best.units) * POINTS_PER_UNIT;
    document["initials"] = std::string(table.best.initials.data(), table.best.initials.size());
    nlohmann::ordered_json games = nlohmann::ordered_json::array();
    for (const HallEntry& game : table.games) {
        nlohmann::ordered_json record;
        record["level"] = game.level;
        record["score"] = static_cast<uint32_t>(game.units) * POINTS_PER_UNIT;
        record["initials"] = game.initials
                                 ? nlohmann::ordered_json(std::string(game.initials->data(), 3))
                                 : nlohmann::ordered_json(nullptr);
        record["date"] =
            game.date.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(game.date);
        record["start_tick"] = game.start_tick;
        record["end_tick"] = game.end_tick;
        record["recording"] = game.recording.empty() ? nlohmann::ordered_json(nullptr)
                                                     : nlohmann::ordered_json(game.recording);
        games.push_back(std::move(record));
    }
    document["games"] = std::move(games);
    return document.dump(2) + "\n";
}

// Tells three outcomes apart. A missing file is no failure and comes back as constructed, with an
// empty table. An unreadable one has an empty table too, but its state makes write_scores_file
// move it aside first.
ScoresFile read_scores_file(const std::string& path) {
    ScoresFile file;
    std::string text;
    const ReadResult read = read_named_file(path, SCORES_CAP_BYTES, text, file.message);
    if (read == ReadResult::missing) return file;
    if (read == ReadResult::refused || !check_text(text, path, file.message)) {
        file.state = ScoresFile::State::unreadable;
        return file;
    }
    std::optional<ScoresTable> table = parse_scores(text, path, file.message);
    if (!table) {
        file.state = ScoresFile::State::unreadable;
        return file;
    }
    file.state = ScoresFile::State::kept;
    file.table = std::move(*table);
    return file;
}

// True means nothing is left to do for this game, which includes a game too low for the table;
// false means it is not in the file and the caller may try again. The message is meant for the
// player in both cases.
bool write_scores_file(const std::string& path, const HallEntry& game, std::string& message) {
    // Only a regular file is ever moved aside or replaced: never a device or a folder.
    if (!check_regular_or_missing(path, message)) {
        message = "not written: " + message;
        return false;
    }
    // Through a symbolic link: the file it leads to is replaced, and the link stays.
    const std::string target = write_target(path);
    // Taken in the folder of the file that is really replaced, so that programs reaching it
    // through different links meet at the same lock.
    FolderLock lock(folder_of(target), SCORES_LOCK_LIMIT_MS);
    // A lock that is neither busy nor held does not stop the write. Temporary files are then left
    // alone, since one of them may belong to a write still going on.
    if (lock.busy()) {
        message = "not written: " + shown_text(path) +
                  " is locked by another program; kept for the next high score";
        return false;
    }
    // Under the lock, a temporary file beside it is one a killed write left.
    if (lock.held()) remove_left_temporaries(target);
    // Read again here, inside the lock, and not taken from load(): another program may have added
    // games since, and writing an older table would drop them.
    ScoresFile now = read_scores_file(path);
    const std::string points = std::to_string(game.units * POINTS_PER_UNIT);
    const std::string said = points +
                             (game.initials ? " (" + quoted_initials(*game.initials) + ")" : "") +
                             " at level " + std::to_string(game.level);
    ScoresTable table = now.state == ScoresFile::State::kept ? now.table : ScoresTable{};
    // Remembered now because add_to_hall changes the table in place.
    const uint16_t best_before = table.best.units;
    const int place = add_to_hall(table, game);
    // Both tests are needed, since the high score is kept apart from the list and can rise without
    // a place in it. An unreadable file never returns here: its table starts empty, so the game
    // gets place 1.
    if (place == 0 && table.best.units == best_before) {
        message = "the game of " + said + " is below the ten best of its level in " + path;
        return true;
    }
    std::string aside;
    // Left until the new text is sure to be written, and done before the replacement, which would
    // otherwise destroy the unreadable contents. It works on the target, so a symbolic link is not
    // itself moved. If it fails, the old file stays where it is.
    if (now.state == ScoresFile::State::unreadable && !keep_aside(target, aside, message))
        return false;
    if (!replace_file(path, format_scores(table), message)) return false;
    message = "kept the game of " + said;
    if (place > 0) message += ", number " + std::to_string(place) + " of its level,";
    if (table.best.units > best_before) message += " a new high score,";
    message += " in " + path;
    if (!aside.empty()) message += "; the file that could not be read is kept as " + aside;
    return true;
}

// Gives the form is_utc_date accepts, such as "2026-12-26T07:15:00Z".
std::string utc_date(std::time_t when) {
    std::tm parts{};
    ::gmtime_r(&when, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::string absolute_path(const std::string& path) {
    // "-" names no file and gives an empty string; an empty path stays empty.
    if (path.empty() || path == "-") return path == "-" ? "" : path;
    std::error_code ignored;
    std::filesystem::path whole = std::filesystem::absolute(path, ignored);
    // When the current folder cannot be found the result is empty, and the path is returned as
    // given. Otherwise "runs/../a" seen from /home/p becomes "/home/p/a"; this works on the text
    // alone and does not follow links.
    return whole.empty() ? path : whole.lexically_normal().string();
}

ScoreKeeper::ScoreKeeper(std::string path, std::function<void(const std::string&)> say,
                         bool make_folder)
    : path_(std::move(path)), say_(std::move(say)), make_folder_(make_folder) {}

// Nothing is returned for a missing file and for an unreadable one, but only the second is
// reported. Both still switch the ticks on, so games are kept even when no earlier score could be
// read.
std::optional<KeptScore> ScoreKeeper::load() {
    ScoresFile file = read_scores_file(path_);
    std::optional<KeptScore> kept;
    if (file.state == ScoresFile::State::kept) kept = file.table.best;
    if (file.state == ScoresFile::State::unreadable)
        say_(file.message +
             ". The game starts from a high score of 0; the file stays as it is until a game is "
             "kept, and is then first kept aside under a new name");
    loaded_ = true;
    return kept;
}

void ScoreKeeper::at_tick(uint64_t tick) {
    if (!loaded_) return;
    // The watcher needs the state at every tick, not only at a game's end: it finds starts and
    // ends by comparing with the tick before.
    if (std::optional<PlayedGame> due = watcher_.at_tick(tick, game::game_summary())) write(*due);
}

void ScoreKeeper::at_stop(uint64_t tick) {
    if (!loaded_) return;
    // write_now adds to `unwritten_` when the writer runs it, so the list may be touched here only
    // after the queue is empty.
    if (writer_) writer_->drain();  // what the writes found is known from here
    // The games that could not be written (the file was locked) are tried once more.
    std::vector<HallEntry> again = std::move(unwritten_);
    // A moved-from vector has no promised contents, so it is emptied explicitly. Games that fail
    // again are added to it while the loop walks the separate list.
    unwritten_.clear();
    for (const HallEntry& game : again) write_now(game);
    // Comes after the retries, so the games go into the file in the order they were played. It may
    // be posted to the writer, hence the second drain.
    if (std::optional<PlayedGame> due = watcher_.at_stop(tick, game::game_summary())) write(*due);
    if (writer_) writer_->drain();
}

void ScoreKeeper::write(const PlayedGame& played) {
    // A game at parameters of no level (none the menu gives) has no table to go into.
    if (played.level < 1 || played.level > HALL_LEVELS) return;
    HallEntry game;
    game.level = played.level;
    game.units = played.units;
    if (played.asked_initials) game.initials = played.initials;
    // The date is taken when the game falls due, not when the writer gets to it or a retry
    // succeeds.
    if (date_) game.date = date_();
    game.start_tick = played.start_tick;
    game.end_tick = played.end_tick;
    game.recording = recording_;
    if (writer_) {
        // The entry is copied into the job because the local one is gone by the time it runs. The
        // job also uses the keeper itself, which must outlive it.
        writer_->post([this, game] { write_now(game); });
        return;
    }
    write_now(game);
}

void ScoreKeeper::write_now(const HallEntry& game) {
    std::string message;
    if (make_folder_) {
        std::error_code ignored;  // a folder that cannot be made fails the write, which says so
        std::filesystem::create_directories(folder_of(path_), ignored);
    }
    // A failed game waits in memory for at_stop's retry. The flag below follows the whole list, so
    // one success does not hide an earlier game still waiting.
    if (!write_scores_file(path_, game, message)) unwritten_.push_back(game);
    all_written_ = unwritten_.empty();
    say_(message);
}

}  // namespace host
