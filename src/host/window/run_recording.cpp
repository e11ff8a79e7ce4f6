/*
 * Decides whether a run gets a recording path of its own and, if so, makes the folder, thins out
 * older recordings and returns a copy of the options with the path set. Each way out without a
 * recording returns the options as they came.
 */
#include "host/window/run_recording.hpp"

#include <ctime>
#include <filesystem>
#include <system_error>

#include "host/keep/paths.hpp"
#include "host/keep/recordings.hpp"
#include "host/run/report.hpp"

namespace host {

Options with_run_recording(const Options& options, bool watching) {
    // Leaving here at a bound of zero or less also keeps the `recordings_kept - 1` below from
    // going negative before its cast to size_t.
    if (watching || !options.record_path.empty() || options.no_record ||
        options.recordings_kept <= 0)
        return options;
    const Environment env = process_environment();
    const std::optional<std::string> folder = default_recordings_folder(env);
    if (!folder) {
        report("neither XDG_DATA_HOME nor HOME names a folder: this run is not recorded");
        return options;
    }
    // A folder that exists already is no error to create_directories.
    std::error_code error;
    std::filesystem::create_directories(*folder, error);
    if (error) {
        report("cannot make " + *folder + " (" + error.message() + "): this run is not recorded");
        return options;
    }
    // Collected before pruning, so that recordings the scores file refers to are spared.
    std::set<std::string> held;
    if (!options.no_scores) {
        const std::optional<std::string> scores =
            options.scores_path.empty() ? default_scores_path(env)
                                        : std::optional<std::string>(options.scores_path);
        if (scores) held = recordings_held_by(*scores);
    }
    // Room for this run's own file within the bound.
    prune_recordings(*folder, static_cast<size_t>(options.recordings_kept - 1), held);
    // With a bound of 10, pruning is asked to leave 9, and this run makes the tenth.
    Options recorded = options;
    recorded.record_path = new_recording_path(*folder, std::time(nullptr));
    return recorded;
}

}  // namespace host
