// formation: parse the command line, then run the game in a window, headless, or draw the
// sprite sheet.
#include <cstdio>

#include "host/keep/hall_of_fame.hpp"
#include "host/keep/paths.hpp"
#include "host/keep/settings.hpp"
#include "host/options.hpp"
#include "host/run/runner.hpp"
#include "host/run/submit.hpp"
#include "host/run/verify.hpp"
#ifdef FORMATION_VIDEO
#include "host/video/export.hpp"
#endif
#ifdef FORMATION_HOST_SDL
#include "host/window/error_box.hpp"
#include "host/window/window.hpp"
#endif

int main(int argc, char** argv) {
    host::ParsedCommandLine command = host::parse_command_line(argc, argv);
    if (!command.options) {
        std::FILE* out = command.exit_status == host::EXIT_OK ? stdout : stderr;
        std::fputs(command.text.c_str(), out);
        std::fputc('\n', out);
        return command.exit_status;
    }
    host::Options& options = *command.options;
    std::string error;
    if (!options.write_config_path.empty()) {
        if (host::write_default_settings(options.write_config_path, error)) return host::EXIT_OK;
        host::report(error);
        return host::EXIT_OUTPUT_FAILED;
    }
    // Sent only to the board the command line names, and only the file it names.
    if (!options.submit_path.empty()) return host::run_submit(options);
    if (options.hall_of_fame) {
        std::optional<std::string> scores =
            options.scores_path.empty() ? host::default_scores_path(host::process_environment())
                                        : std::optional<std::string>(options.scores_path);
        if (!scores) {
            host::report("neither XDG_DATA_HOME nor HOME names a folder: no scores file to read");
            return host::EXIT_BAD_USAGE;
        }
        return host::print_hall_of_fame(*scores, options.json);
    }
    // A headless run reads only the settings file its command line names, and only to check it.
    std::optional<std::string> settings_path;
    const bool window = !options.headless && options.sprite_sheet_path.empty() &&
                        options.verify_path.empty() && options.export_video_path.empty();
    if (!options.config_path.empty()) {
        settings_path = options.config_path;
    } else if (window) {
        settings_path = host::default_settings_path(host::process_environment());
    }
    if (window) {
        // How the window was left last time, before the settings, which it wins over.
        if (std::optional<std::string> state =
                host::default_state_path(host::process_environment())) {
            std::string said;
            host::apply_window_state(host::read_window_state_file(*state, said), options);
            if (!said.empty()) host::report(said + ": the window starts as the settings say");
            options.state_path = *state;
        }
    }
    if (settings_path) {
        std::optional<host::Settings> settings =
            host::read_settings_file(*settings_path, options.config_path.empty(), error);
        if (!settings) {
#ifdef FORMATION_HOST_SDL
            // The window's own settings file: a player from the desktop sees why nothing opens.
            if (window) {
                host::report_stop(error);
                return host::EXIT_BAD_USAGE;
            }
#endif
            host::report(error);
            return host::EXIT_BAD_USAGE;
        }
        if (window) host::apply_settings(*settings, options);
    }
    if (!options.sprite_sheet_path.empty()) return host::run_sprite_sheet(options);
    if (!options.verify_path.empty()) return host::run_verify(options);
    if (!options.export_video_path.empty()) {
#ifdef FORMATION_VIDEO
        return host::run_export_video(options);
#else
        host::report(
            "this build has no --export-video: FFmpeg's libraries were not found when "
            "it was built");
        return host::EXIT_BAD_USAGE;
#endif
    }
    if (options.headless) return host::run_headless(options);
#ifdef FORMATION_HOST_SDL
    return host::run_window(options);
#else
    host::report("this build has no window; run with --headless (see --help)");
    return host::EXIT_BAD_USAGE;
#endif
}
