#include "host/keep/scores.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <utility>

namespace host {
namespace {

constexpr const char* FORMAT_NAME = "formation-scores";
constexpr int64_t FORMAT_VERSION = 1;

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

// The folder of `path`, for the lock and for the rename's durability.
std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Holds an flock on the file's folder: the lock leaves no file behind.
class FolderLock {
  public:
    explicit FolderLock(const std::string& folder) {
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_ = -1;
};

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

bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// A temporary file in the same folder, flushed to the disk, then renamed over `path`; the
// temporary file is gone whatever happens.
bool replace_whole(const std::string& path, const std::string& text, int folder_fd,
                   std::string& error) {
    std::string temporary = path + ".tmp-XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = "cannot write " + path + ": " + system_error(errno);
        return false;
    }
    bool ok = ::fchmod(fd, 0644) == 0 && write_all(fd, text) && ::fsync(fd) == 0;
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        error = "cannot write " + path + ": " + system_error(saved);
        return false;
    }
    // The rename itself lasts only once the folder is on the disk too.
    if (folder_fd >= 0) ::fsync(folder_fd);
    return true;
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
    json document;
    try {
        document = json::parse(text.begin(), text.end(), note_keys);
    } catch (const json::parse_error& e) {
        error = name + ":" + std::to_string(line_of(text, e.byte)) + ": not a scores file (" +
                parser_reason(e.what()) + ")";
        return std::nullopt;
    } catch (const json::exception& e) {
        // A number too large for any type, for one: the parser gives no place.
        error = name + ": not a scores file (" + parser_reason(e.what()) + ")";
        return std::nullopt;
    }
    auto fail = [&](const std::string& what) {
        error = name + ": " + what;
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
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        file.state = ScoresFile::State::unreadable;
        file.message = path + ": a folder, not a scores file";
        return file;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const int saved = errno;
        if (saved == ENOENT) return file;
        file.state = ScoresFile::State::unreadable;
        file.message = path + ": cannot read it (" + system_error(saved) + ")";
        return file;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        file.state = ScoresFile::State::unreadable;
        file.message = path + ": cannot read it";
        return file;
    }
    std::optional<KeptScore> score = parse_scores(text.str(), path, file.message);
    if (!score) {
        file.state = ScoresFile::State::unreadable;
        return file;
    }
    file.state = ScoresFile::State::kept;
    file.score = *score;
    return file;
}

bool write_scores_file(const std::string& path, const KeptScore& score, std::string& message) {
    FolderLock lock(folder_of(path));
    ScoresFile now = read_scores_file(path);
    const uint32_t points = score.units * POINTS_PER_UNIT;
    if (now.state == ScoresFile::State::kept && now.score.units >= score.units) {
        message = path + " already holds a high score of " +
                  std::to_string(now.score.units * POINTS_PER_UNIT) + " (" +
                  quoted_initials(now.score.initials) + "): kept it over " + std::to_string(points);
        return true;
    }
    std::string aside;
    if (now.state == ScoresFile::State::unreadable && !keep_aside(path, aside, message))
        return false;
    if (!replace_whole(path, format_scores(score), lock.fd(), message)) return false;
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
    if (std::optional<KeptScore> due = watcher_->at_stop(watch_game_variables())) write(*due);
}

void ScoreKeeper::write(const KeptScore& score) {
    std::string message;
    if (make_folder_) {
        std::error_code ignored;  // a folder that cannot be made fails the write, which says so
        std::filesystem::create_directories(folder_of(path_), ignored);
    }
    if (!write_scores_file(path_, score, message)) all_written_ = false;
    say_(message);
}

}  // namespace host
