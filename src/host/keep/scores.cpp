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
constexpr int64_t FORMAT_VERSION = 1;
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
    nlohmann::json text = std::string(initials.data(), initials.size());
    return text.dump();
}

std::string system_error(int error_number) {
    return std::strerror(error_number);
}

// Moves the unreadable file to PATH.damaged-N, the first N not taken; never over another file.
bool keep_aside(const std::string& path, std::string& aside, std::string& error) {
    for (int n = 1; n < 10000; ++n) {
        aside = path + ".damaged-" + std::to_string(n);
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno == EEXIST) continue;
        if (errno == EINVAL || errno == ENOSYS) {
            // A file system without the no-replace rename: a hard link cannot replace either.
            if (::link(path.c_str(), aside.c_str()) == 0) return true;
            if (errno == EEXIST) continue;
        }
        error = "cannot keep " + path + " aside as " + aside + ": " + system_error(errno);
        return false;
    }
    error = "cannot keep " + path + " aside: too many damaged copies beside it";
    return false;
}

}  // namespace

std::optional<KeptScore> parse_scores(std::string_view text, const std::string& name,
                                      std::string& error) {
    using nlohmann::json;
    std::string duplicate;
    // Keys named twice are an error, not "the last one wins": the file is written by us alone.
    std::set<std::string> keys;
    json::parser_callback_t note_keys = [&](int depth, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::key && depth == 1 && parsed.is_string() &&
            !keys.insert(parsed.get<std::string>()).second && duplicate.empty())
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
    auto fail = [&](const std::string& what) {
        error = shown_text(name) + ": " + shown_text(what, 300);
        return std::nullopt;
    };
    if (!document.is_object()) return fail("not a scores file (not a JSON object)");
    if (!duplicate.empty()) return fail("\"" + duplicate + "\" is given twice");
    const auto format = document.find("format");
    if (format == document.end() || !format->is_string() || *format != FORMAT_NAME)
        return fail(std::string("not a scores file (no \"format\": \"") + FORMAT_NAME + "\")");
    const auto version = document.find("version");
    if (version == document.end() || !version->is_number_integer())
        return fail("\"version\" is missing or not a whole number");
    if (version->get<int64_t>() > FORMAT_VERSION)
        return fail("written by a newer version of formation (format version " + version->dump() +
                    "; this one reads version 1)");
    if (version->get<int64_t>() != FORMAT_VERSION)
        return fail("\"version\" " + version->dump() + " is not a version of this format");
    for (const auto& item : document.items()) {
        const std::string& key = item.key();
        if (key != "format" && key != "version" && key != "high_score" && key != "initials")
            return fail("unknown field \"" + key + "\"");
    }
    const auto points = document.find("high_score");
    if (points == document.end()) return fail("\"high_score\" is missing");
    if (!points->is_number_unsigned() || points->get<uint64_t>() > MAX_POINTS ||
        points->get<uint64_t>() % POINTS_PER_UNIT != 0)
        return fail("\"high_score\" " + points->dump() +
                    " is not a score the game can make (0 to " + std::to_string(MAX_POINTS) +
                    ", a multiple of 5)");
    const auto initials = document.find("initials");
    if (initials == document.end()) return fail("\"initials\" is missing");
    const std::string* chars = initials->get_ptr<const std::string*>();
    bool storable = chars != nullptr && chars->size() == 3;
    for (size_t i = 0; storable && i < 3; ++i)
        storable = storable_initial(static_cast<unsigned char>((*chars)[i]));
    if (!storable)
        return fail("\"initials\" " + initials->dump() +
                    " are not three characters the initials entry can store");
    KeptScore score;
    score.units = static_cast<uint16_t>(points->get<uint64_t>() / POINTS_PER_UNIT);
    std::memcpy(score.initials.data(), chars->data(), 3);
    return score;
}

std::string format_scores(const KeptScore& score) {
    nlohmann::ordered_json document;
    document["format"] = FORMAT_NAME;
    document["version"] = FORMAT_VERSION;
    document["high_score"] = static_cast<uint32_t>(score.units) * POINTS_PER_UNIT;
    document["initials"] = std::string(score.initials.data(), score.initials.size());
    return document.dump(2) + "\n";
}

ScoresFile read_scores_file(const std::string& path) {
    ScoresFile file;
    std::string text;
    const ReadResult read = read_named_file(path, SCORES_CAP_BYTES, text, file.message);
    if (read == ReadResult::missing) return file;
    if (read == ReadResult::refused || !check_text(text, path, file.message)) {
        file.state = ScoresFile::State::unreadable;
        return file;
    }
    std::optional<KeptScore> score = parse_scores(text, path, file.message);
    if (!score) {
        file.state = ScoresFile::State::unreadable;
        return file;
    }
    file.state = ScoresFile::State::kept;
    file.score = *score;
    return file;
}

bool write_scores_file(const std::string& path, const KeptScore& score, std::string& message) {
    // Only a regular file is ever moved aside or replaced: never a device or a folder.
    if (!check_regular_or_missing(path, message)) {
        message = "not written: " + message;
        return false;
    }
    // Through a symbolic link: the file it leads to is replaced, and the link stays.
    const std::string target = write_target(path);
    FolderLock lock(folder_of(target), SCORES_LOCK_LIMIT_MS);
    if (lock.busy()) {
        message = "not written: " + shown_text(path) +
                  " is locked by another program; kept for the next high score";
        return false;
    }
    // Under the lock, a temporary file beside it is one a killed write left.
    if (lock.held()) remove_left_temporaries(target);
    ScoresFile now = read_scores_file(path);
    const uint32_t points = score.units * POINTS_PER_UNIT;
    if (now.state == ScoresFile::State::kept && now.score.units >= score.units) {
        message = path + " already holds a high score of " +
                  std::to_string(now.score.units * POINTS_PER_UNIT) + " (" +
                  quoted_initials(now.score.initials) + "): kept it over " + std::to_string(points);
        return true;
    }
    std::string aside;
    if (now.state == ScoresFile::State::unreadable && !keep_aside(target, aside, message))
        return false;
    if (!replace_file(path, format_scores(score), message)) return false;
    message = "kept the high score " + std::to_string(points) + " (" +
              quoted_initials(score.initials) + ") in " + path;
    if (!aside.empty()) message += "; the file that could not be read is kept as " + aside;
    return true;
}

ScoreKeeper::ScoreKeeper(std::string path, std::function<void(const std::string&)> say,
                         bool make_folder)
    : path_(std::move(path)), say_(std::move(say)), make_folder_(make_folder) {}

std::optional<KeptScore> ScoreKeeper::load() {
    ScoresFile file = read_scores_file(path_);
    std::optional<KeptScore> kept;
    if (file.state == ScoresFile::State::kept) kept = file.score;
    if (file.state == ScoresFile::State::unreadable)
        say_(file.message +
             ". The game starts from a high score of 0; the file stays as it is until a new high "
             "score is written, and is then first kept aside under a new name");
    watcher_.emplace(kept ? kept->units : 0);
    return kept;
}

void ScoreKeeper::at_tick() {
    if (!watcher_) return;
    if (std::optional<KeptScore> due = watcher_->at_tick(watch_game_variables())) write(*due);
}

void ScoreKeeper::at_stop() {
    if (!watcher_) return;
    if (writer_) writer_->drain();  // what the writes found is known from here
    std::optional<KeptScore> due = watcher_->at_stop(watch_game_variables());
    // One that could not be written (the file was locked) is tried once more at the stop.
    if (!due) due = unwritten_;
    if (due) write(*due);
    if (writer_) writer_->drain();
}

void ScoreKeeper::write(const KeptScore& score) {
    if (writer_) {
        writer_->post([this, score] { write_now(score); });
        return;
    }
    write_now(score);
}

void ScoreKeeper::write_now(const KeptScore& score) {
    std::string message;
    if (make_folder_) {
        std::error_code ignored;  // a folder that cannot be made fails the write, which says so
        std::filesystem::create_directories(folder_of(path_), ignored);
    }
    // A later high score written keeps the best one: only the last due score must be written.
    const bool written = write_scores_file(path_, score, message);
    all_written_ = written;
    unwritten_.reset();
    if (!written) unwritten_ = score;
    say_(message);
}

}  // namespace host
