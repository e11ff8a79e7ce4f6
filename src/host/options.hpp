#pragma once
// The command line.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/keep/settings.hpp"
#include "host/keep/window_state.hpp"

namespace host {

enum class Scaling { sharp, nearest, integer, crt };

struct Options {
    bool headless = false;
    std::optional<uint16_t> seed;   // random_state right after seeding
    std::string input_path;         // "" none, "-" standard input
    std::optional<uint64_t> ticks;  // stop at this tick
    std::string screenshot_path;    // written at the stop
    std::string dump_path;          // written at the stop
    std::string speaker_log_path;   // written as the run goes
    std::string record_path;        // the run's seed and key events, written as the run goes
    std::string sprite_sheet_path;  // draw the sprite sheet into this PNG instead of playing
    std::string verify_path;        // --verify: run this recording headless and tell its games
    std::string replay_path;        // --replay: watch this recording in the window
    bool json = false;              // --verify's report as JSON
    bool force = false;             // replay a recording made by a build that plays otherwise
    int scale = 0;                  // 0: fill the window at 4:3
    bool fullscreen = false;
    std::optional<int> volume;  // 0..100; --volume, else the settings file's

    // --export-video RECORDING OUT: the recording as a video file; --game, --from and --to pick
    // the part (ticks, or times as 90s, 1:30 or 1:30.5), checked by the export.
    std::string export_recording_path;
    std::string export_video_path;
    std::optional<int> export_game;
    std::string export_from, export_to;
    bool export_progress = false;  // progress as "FRAME TOTAL" lines on standard output

    std::string config_path;        // --config: the settings file instead of the XDG one
    std::string write_config_path;  // --write-config: write the default settings there and exit
    std::string scores_path;        // --scores: the scores file instead of the XDG one
    bool no_scores = false;         // --no-scores: the window keeps no high score
    bool hall_of_fame = false;      // --hall-of-fame: print the kept games and exit
    std::string submit_path;        // --submit: send this recording to the --board and exit
    std::string board_url;          // --board, else the settings' [board] url (the window's)
    bool no_record = false;         // --no-record: the window records this run nowhere
    int recordings_kept = DEFAULT_RECORDINGS_KEPT;  // [keep] recordings
    std::string monitor = "ask";                    // [game] monitor: "colour", "mono", "ask"
    // How the window was left (the state file), and where to write how it is left this time.
    WindowState left;
    std::string state_path;

    // How the window scales the picture: whole pixels first, then one smoothed row or column at
    // each seam (even lines at every size); plain nearest neighbour; or whole host pixels only.
    Scaling scaling = Scaling::sharp;
    bool pause_on_focus_loss = true;  // emulated time stops while the window has lost the focus
    std::string screenshot_folder;    // F12's folder; "" for $XDG_DATA_HOME/formation/screenshots
    // Given on the command line, so that the settings file does not change them.
    bool scaling_given = false;
    bool scale_given = false;
    bool focus_pause_given = false;

    // From the settings file (the window's; a headless run checks the file --config names and
    // uses none of it).
    std::vector<KeyBinding> key_bindings;
    PadBindings pad_bindings = PadBindings::defaults();
};

// Either options to run with, or an exit: status 0 with the help or version text for standard
// output, or status 2 with a message for standard error.
struct ParsedCommandLine {
    std::optional<Options> options;
    int exit_status = 0;
    std::string text;
};

ParsedCommandLine parse_command_line(int argc, const char* const* argv);

// "sharp", "nearest" or "integer", as --scaling and the settings file name them.
std::optional<Scaling> scaling_named(std::string_view name);

// The settings file's values where the command line gave none.
void apply_settings(const Settings& settings, Options& options);
// Before the settings: the volume and full screen the window was left with, where the command
// line gave none (what a player changed while playing wins over the settings file).
void apply_window_state(const WindowState& state, Options& options);

// "formation 1.0.0": what --version prints; the number comes from the build's project version.
std::string version_text();

// The program's exit statuses.
constexpr int EXIT_OK = 0;             // the run ended: a restart, --ticks, the window closed
constexpr int EXIT_OUTPUT_FAILED = 1;  // an output could not be written, or the machine failed
constexpr int EXIT_BAD_USAGE = 2;      // a bad option or input line, or no display

}  // namespace host
