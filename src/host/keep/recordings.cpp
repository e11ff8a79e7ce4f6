/*
 * Names a run's recording by its UTC start, picks a path for it, and deletes the oldest recordings
 * beyond a limit. Pruning goes by names alone: a file counts only if its name has the right shape,
 * and string order stands in for age. The recordings the scores file names arrive as a set of
 * normalized paths, compared as text, so both sides must spell the folder alike.
 */
#include "host/keep/recordings.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "host/keep/scores.hpp"

namespace host {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view NAME_SHAPE = "dddd-dd-ddTdd-dd-ddZ";

bool digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string recording_name(std::time_t start) {
    std::tm parts{};
    ::gmtime_r(&start, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H-%M-%SZ", &parts);
    return std::string(text) + RECORDING_EXTENSION;
}

bool is_run_recording_name(const std::string& name) {
    const std::string_view extension = RECORDING_EXTENSION;
    // This comes first because the indexing and both substr calls below need at least these 20 +
    // 10 characters.
    if (name.size() < NAME_SHAPE.size() + extension.size()) return false;
    if (name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
        return false;
    for (size_t i = 0; i < NAME_SHAPE.size(); ++i) {
        const bool digit = name[i] >= '0' && name[i] <= '9';
        if (NAME_SHAPE[i] == 'd' ? !digit : name[i] != NAME_SHAPE[i]) return false;
    }
    const std::string_view rest = std::string_view(name).substr(
        NAME_SHAPE.size(), name.size() - NAME_SHAPE.size() - extension.size());
    // "-2" passes; a lone "-" fails, since digits() refuses empty text.
    return rest.empty() || (rest[0] == '-' && digits(rest.substr(1)));
}

std::string new_recording_path(const std::string& folder, std::time_t start) {
    const std::string name = recording_name(start);
    const std::string stem =
        name.substr(0, name.size() - std::string_view(RECORDING_EXTENSION).size());
    std::string path = folder + "/" + name;
    std::error_code ignored;
    // The second run of one second gets "-2". An error while looking counts as not existing and
    // ends the search.
    for (int n = 2; fs::exists(path, ignored) && n < 1000; ++n)
        path = folder + "/" + stem + "-" + std::to_string(n) + RECORDING_EXTENSION;
    return path;
}

std::vector<std::string> prune_recordings(const std::string& folder, size_t keep,
                                          const std::set<std::string>& held) {
    std::vector<std::string> runs;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        std::error_code kind;
        if (!is_run_recording_name(name) || !entry->is_regular_file(kind)) continue;
        const std::string path = folder + "/" + name;
        if (held.count(path) == 0 && held.count(fs::path(path).lexically_normal().string()) == 0)
            runs.push_back(path);
    }
    std::sort(runs.begin(), runs.end());
    std::vector<std::string> removed;
    // Without this return the unsigned subtraction below would wrap when there are fewer runs than
    // `keep`. Held recordings are not in `runs`, so they take up none of the `keep` places.
    if (runs.size() <= keep) return removed;
    for (size_t i = 0; i < runs.size() - keep; ++i) {
        std::error_code ignored;
        // A file that cannot be removed is passed over, and no newer one goes in its stead.
        if (fs::remove(runs[i], ignored)) removed.push_back(runs[i]);
    }
    return removed;
}

std::set<std::string> recordings_held_by(const std::string& scores_path) {
    std::set<std::string> held;
    const ScoresFile file = read_scores_file(scores_path);
    for (const HallEntry& game : file.table.games)
        if (!game.recording.empty())
            held.insert(fs::path(game.recording).lexically_normal().string());
    return held;
}

}  // namespace host
