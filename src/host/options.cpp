/*
 * Turns argv into an Options value, or into a text and an exit status, and later fills what the
 * command line left open. parse_command_line lets CLI11 split the arguments; validate then checks
 * the combinations against two rule tables before it converts the values kept as text. Marks such
 * as scale_given record what was typed, since a converted value alone cannot tell a default from a
 * choice. apply_window_state and apply_settings go by these marks or by unset values; the volume
 * belongs to whichever fills it first, so the window state has to be applied before the settings.
 */
#include "host/options.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "host/run/input_script.hpp"

namespace host {
namespace {

// A raw string: its line breaks and column spacing are part of the text, and the first closing
// parenthesis followed directly by a double quote ends it. It stands in for CLI11's usage line, so
// a new mode has to be added here by hand as well as to the options below.
constexpr const char* DESCRIPTION =
    R"(formation: a 1980s PC invader-shooting game, on a PC of its own.

Runs:
  formation [--scale N] [--fullscreen] [--scaling sharp|nearest|integer|crt] [--no-focus-pause]
            [--screenshot-folder DIR] [--volume N] [--seed N] [--record FILE]
            [--config FILE] [--scores FILE | --no-scores] [--no-record]  play in a window
  formation --headless [--seed N] [--input FILE] [--ticks N] [--scores FILE] [--config FILE]
                       [--screenshot FILE.png] [--dump FILE.json] [--speaker-log FILE.tsv]
  formation --replay FILE [--force] [--ticks N]        watch a recording in the window
  formation FILE                                       the same: how the file manager opens one
  formation --verify FILE [--json] [--force]           tell the games a recording holds
  formation --export-video FILE OUT.mp4|webm|mkv [--game N] [--from T] [--to T]
            [--scale N] [--scaling MODE] [--force] [--export-progress]
                                                       a recording as a video with its sound
  formation --hall-of-fame [--json] [--scores FILE]    print the players' best games
  formation --submit FILE --board URL [--game N]       send a recording to a score board
  formation --sprite-sheet FILE.png                    draw every sprite frame into a PNG
  formation --write-config FILE                        write the default settings file
  formation --version                                  print the version
  formation --help                                     print this help)";

// Backslashes are literal in a raw string, so those shown for the type action reach the reader as
// typed here. The combinations described are enforced by MODE_RULES and NEED_RULES and the ranges
// by validate, so a change on either side means reading the other again.
constexpr const char* FOOTER = R"(Headless runs (the test port; keep scripts to this contract):
  No window and no sound; emulated time runs as fast as the host can.
  --seed N        the value of random_state right after seeding (0..65535, or 0x hex). Default:
                  what the PIT count gives at the fixed start time, so runs repeat. A window
                  without --seed starts from the wall clock, so that games differ.
  --input FILE    one event a line, "TICK ACTION KEY"; "-" reads standard input; "#" starts a
                  comment. TICK counts ticks of emulated time since start (a tick is one period of
                  the PIT's channel 0: 1310 cycles, 1.0979 ms, once the game has set it). ACTION is
                    down   press KEY           up     release KEY
                    tap    press KEY, release it 3 ticks later
                    type   a quoted string: one tap per character, a character every 6 ticks
                           (letters, capitals with Shift, digits, space; \" and \\ inside)
                  KEY names: letters, digits, Enter, Esc, Space, Backspace, Left Right Up Down
                  (the grey arrows, sent with the 0xE0 prefix), KP4 KP6 KP8 KP2 (the keypad),
                  ScrollLock, Ctrl, Shift, Alt, Tab, and Ctrl+<key> and Shift+<key> (the
                  modifier goes down before the key and up after it); any other key by its make
                  code in hex, Scan:3B, or Scan:E0:1D with the 0xE0 prefix. Names ignore case. A line
                  "seed N" does what --seed N does; --seed on the command line wins over it.
                  A line "high-score POINTS HEX" starts from that high score, HEX its initials'
                  three bytes (414243 for ABC), as --record writes it; --scores wins over it.
                  Key events reach the keyboard controller at tick boundaries, so a tick number
                  places an event exactly and a recorded game replays exactly. A bad line is an
                  error that names the line; nothing runs.
  --ticks N       stop after N ticks (1 or more). A run also stops when the game restarts the
                  machine; --replay also stops at the recording's end.
  --screenshot FILE.png  the 320 x 200 screen at the stop, through the CGA's colour registers
                  as an RGB monitor shows them.
  --dump FILE.json       at the stop: "tick", "cycles", "video" (the 16,384 bytes of video
                  memory as hex), "state" (the GameState fields), "variables" (the variables
                  outside it: high_score, the initials, colour_monitor, ...), "skill" (the
                  SkillParameters in force), "objects" (the ObjectTable, one record a slot, the
                  frame by sprite name and frame number), "cga" (mode control and colour select,
                  with palette, background and intensity decoded), "bios" (video mode, cursor,
                  key buffer).
  --speaker-log FILE.tsv every change of the speaker: a header line, then
                  "tick<TAB>count<TAB>gate<TAB>data", the tick as a fraction (4 decimals), the
                  count of PIT channel 2 (0 means 65,536), the gate and data bits of port 0x61.

The window takes --input, --ticks, --screenshot, --dump and --speaker-log as well: scripted keys
arrive beside the keyboard's and the outputs are written when the run stops.

Recording a game:
  --record FILE   write the run as an input script: a "seed N" line with the seed the run
                  started from, then "TICK down KEY" and "TICK up KEY" for every key event (the
                  keyboard's and the script's) at the tick it reached the PC; keys without a
                  name above are written by make code, "Scan:3B", or "Scan:E0:1D" with the 0xE0
                  prefix, which --input takes too. The file is replaced, and written line by line
                  as the game goes, so closing the window loses nothing; its last line gives the
                  tick the run stopped at ("stop N"). formation --headless --input FILE then
                  replays the game exactly: the same dump at the same tick. Its first line names
                  the build that made it ("recording formation VERSION course DIGEST", the
                  digest of the clock's costs and the game's tables); a build with another
                  digest refuses to replay it, unless --force is given. In a recording, a tick
                  that goes back before the line above it is an error.
  --verify FILE   run a recording headless and print, for each game it holds, the level, the
                  score, whether it set a high score and the initials typed, then the final
                  high score; --json prints the same as one JSON document.
  The window records every run by default, as --record does, into
                  $XDG_DATA_HOME/formation/recordings/ (else ~/.local/share/...), one file a run
                  named by its start time (2026-12-26T07-15-00Z.formation); the last 50 runs stay,
                  with every run that holds a hall-of-fame game, the oldest removed first.
                  [keep] recordings = N keeps N (0 records none); --no-record skips one run;
                  --record FILE writes there instead.
  --replay FILE   watch a recording in the window. The keys drive the replay, not the game:
                    Space, P      pause and go on         .   one frame on, while paused
                    Left, Right   10 s back, 10 s on      Home, End   the start, the end
                    Up, Down      twice, half as fast (a quarter to eight times)
                    E             export the recording as a video into the screenshots' folder
                                  (formation-NNN.mp4, as --export-video); the title shows how far
                  A seek runs the recording again from its start at full speed, and lands on
                  exactly what a straight run shows at that tick. The sound plays at normal
                  speed only. At its end the last frame stays until a seek or the window closes.
                  The title shows where the replay is, its length and its speed.

Exporting a video:
  --export-video FILE OUT  re-play a recording from power-on as fast as the host can into OUT:
                  .mp4 (H.264 and AAC), .webm (VP9 and Opus) or .mkv (H.264 and Opus). The
                  picture as the window shows it, 1280 x 960 or --scale N's 320N x 240N, in
                  --scaling's look; every CGA frame at the CGA's rate, 1,193,182 / 19,912 =
                  59.92 a second: frame n shows the screen at the first tick at or after
                  n x 19,912 PIT cycles, where the window shows it. The sound is the window's,
                  48 kHz, in step with the picture. --game N exports the recording's game N
                  (as --verify counts them); --from T and --to T a part, T a tick count or a
                  time (90s, 1:30, 1:02:03.5). On a terminal a progress bar (the share done,
                  the speed as a multiple of real time, the time left). The file appears only
                  when whole: a failed or stopped (Ctrl+C) export leaves none. A recording
                  --verify refuses is refused; an extension other than these three or a folder
                  that cannot be written is an error before any work. A build made without
                  FFmpeg's libraries says the option is not built in.

Settings and saved scores:
  The window reads its settings from $XDG_CONFIG_HOME/formation/formation.toml (else
  ~/.config/formation/formation.toml), or from the file --config names; it never writes them.
  [window] scale (0, fill the window), fullscreen (false), scaling ("sharp"),
  pause_on_focus_loss (true), screenshot_folder (""); [game] monitor ("ask"; "colour" or
  "mono" answer the monitor question with Y or N, typed at tick 5 and recorded); [sound] volume
  (80, of 0..100); [keys] host keys by SDL's names played as PC keys by the script's names
  (W = "Up"); [gamepad] controllers' controls by SDL's names played as PC keys (a = "Space").
  The command line wins over the file. A bad file is an error that names its line
  (exit status 2); nothing runs. A --headless run reads settings only from --config, and they
  change nothing in it.
  --write-config FILE  writes every setting with its default and a comment ("-" standard
                  output); it never replaces a file that exists (exit status 1).
  The window keeps the players' games in $XDG_DATA_HOME/formation/scores.json (else
  ~/.local/share/formation/scores.json), or in the file --scores names; --no-scores keeps
  none: the hall of fame, the ten best games of each level (score, the initials typed when the
  game asked for them, date, length, and the recording and ticks that replay it; a tie goes
  below the earlier game), and the best score of all, which a run starts from. Only a player's
  game that ran out of ships is kept: never a demo game, nor one left with Esc. It is written
  when its initials' entry is over (when the game moves on to the intro or a new game, or the
  run stops), whole or not at all, added to what the file holds then, so two windows lose
  none of each other's games. A file that cannot be read is said once and left alone; the game
  starts from 0, and the next kept game first keeps that file aside as FILE.damaged-N. A
  --headless run keeps scores only with --scores, and writes no date.
  --hall-of-fame  prints the hall of fame of the usual file or of --scores FILE; --json prints
                  it as one JSON document.
  --submit FILE --board URL [--game N]  POSTs the recording to the score board (formation-board)
                  at URL, game N of it (the board's choice without), and prints its answer: the
                  id it was queued as (status 0), or why not (1). URL is https://HOST[:PORT];
                  plain http only to 127.0.0.1 or localhost; no user or password in it. In the
                  window, [board] url in the settings offers F8 after a game a player played.
  The window remembers how it was left (the volume after F9 and F10, its size, full screen) in
  $XDG_STATE_HOME/formation/state.toml (else ~/.local/state/formation/state.toml), written when
  it closes; that wins over the settings file, the command line over both.

Window keys: arrows move, Space fires, Esc ends a game, Q sound off and on, Scroll Lock pauses
(Pause does the same, for keyboards without Scroll Lock). F1 shows the keys over the picture and
stops the emulated PC until F1 or any key closes it; F2 shows the hall of fame the same way;
F8 sends the last game played to the score board that [board] url names; F9 and F10 turn the
volume down and up by 10; F11 or Alt+Enter toggle full screen; F12
saves the screen as shown (formation-NNN.png, 4:3, at least 1280 x 960) and exact
(formation-NNN-320x200.png) into $XDG_DATA_HOME/formation/screenshots, or ~/.local/share/...
without it, or --screenshot-folder; these keys never reach the game's PC.

The window: with its frame never larger than the display's usable area (a --scale that does not
fit gives the largest that does, said once). --scaling sharp (default) shows every scan line and
column at one size: whole host pixels, one blended row or column at each seam; nearest repeats whole rows and
columns; integer uses whole host pixels only, the largest factors within 7 % of 4:3, with black
bars, and scales sharp (saying so) where none fit, as in the 960 x 720 window; crt shows
the scan lines with darker gaps between them and each pixel's light spread softly across, as an
RGB monitor of the time does (in F12's picture and video exports too). Losing the
focus stops the emulated PC until it comes back, unless --no-focus-pause, --input drives the
window, or the window never had the focus. The title shows the level, the pauses, the sound off
and a replay; the on-screen display shows the pauses, the volume, a replay's position, saved
screenshots and the program's messages; the pointer hides after 2 s still, and in full screen.

Exit status: 0 when the run ends (the game restarted the machine, --ticks ran out, the window
closed); 2 for a bad option or input line, or no display; 1 when an output (the recording too)
cannot be written.)";

// CLI11's help without its "Usage: formation [OPTIONS]" line: the description's synopsis says it
// better.
class HelpFormatter : public CLI::Formatter {
  public:
    std::string make_usage(const CLI::App*, std::string) const override { return ""; }
};

// The options a command line gave, by name: what the modes' rules below look at.
struct Given {
    // Views of the string literals in given_options's table, which last as long as the program; a
    // name built at run time would dangle here.
    std::vector<std::string_view> names;
    // Compares the text, dashes included, so a rule that spells an option differently from
    // given_options's table would never match.
    bool has(std::string_view name) const {
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    // The first of `names` given, or nullptr.
    const char* first_of(const std::vector<const char*>& listed) const {
        // The order of the list decides, not the order typed: with --scale listed before --volume,
        // the command line --volume 5 --scale 2 gives --scale.
        for (const char* name : listed)
            if (has(name)) return name;
        return nullptr;
    }
};

// Works out what was given from the values CLI11 left behind: a text or path that is not empty, a
// flag that is true, an optional that is set. An option with an empty value therefore counts as
// not given. The numbers come in as raw text because validate has not yet converted them when the
// rules run.
Given given_options(const std::string& seed, const std::string& ticks, const std::string& scale,
                    const std::string& scaling, bool no_focus_pause, const std::string& volume,
                    const Options& o) {
    // One row an option, spelled as in its add_option or add_flag call and in the rules. An option
    // without a row here cannot be refused or required, as the rules see only these names.
    const std::pair<const char*, bool> all[] = {
        {"--headless", o.headless},
        {"--seed", !seed.empty()},
        {"--ticks", !ticks.empty()},
        {"--scale", !scale.empty()},
        {"--fullscreen", o.fullscreen},
        {"--scaling", !scaling.empty()},
        {"--no-focus-pause", no_focus_pause},
        {"--screenshot-folder", !o.screenshot_folder.empty()},
        {"--volume", !volume.empty()},
        {"--no-record", o.no_record},
        {"--input", !o.input_path.empty()},
        {"--screenshot", !o.screenshot_path.empty()},
        {"--dump", !o.dump_path.empty()},
        {"--speaker-log", !o.speaker_log_path.empty()},
        {"--record", !o.record_path.empty()},
        {"--sprite-sheet", !o.sprite_sheet_path.empty()},
        {"--verify", !o.verify_path.empty()},
        {"--replay", !o.replay_path.empty()},
        {"--scores", !o.scores_path.empty()},
        {"--no-scores", o.no_scores},
        {"--config", !o.config_path.empty()},
        {"--write-config", !o.write_config_path.empty()},
        {"--hall-of-fame", o.hall_of_fame},
        {"--json", o.json},
        {"--force", o.force},
        {"--export-video", !o.export_video_path.empty()},
        {"--game", o.export_game.has_value()},
        {"--from", !o.export_from.empty()},
        {"--to", !o.export_to.empty()},
        {"--export-progress", o.export_progress},
        {"--submit", !o.submit_path.empty()},
        {"--board", !o.board_url.empty()},
    };
    Given given;
    for (const auto& [name, is_given] : all)
        if (is_given) given.names.push_back(name);
    return given;
}

// What each mode takes. A mode given refuses the options it lists, in this order, so that the
// first rule broken is the one said; `says` is the message, `%` the refused option's place.
struct ModeRule {
    const char* mode;
    std::vector<const char*> refuses;
    // Only the first % is replaced, and a text without one is said as it stands.
    const char* says;
};

// The options only a window takes, and the outputs of a run.
const std::vector<const char*> WINDOW_OPTIONS{
    "--scale",  "--fullscreen", "--scaling",          "--no-focus-pause",
    "--volume", "--no-record",  "--screenshot-folder"};
// A --headless run accepts all five, so its rule does not list them. --replay accepts the three
// outputs but neither --input nor --record, so it names those two itself instead of using this
// list.
const std::vector<const char*> RUN_OUTPUTS{"--input", "--screenshot", "--dump", "--speaker-log",
                                           "--record"};

// Joins lists end to end and keeps their order, since the order decides which option a message
// names. An inner pair of braces makes a list on the spot, so shared lists and single names mix in
// one call.
std::vector<const char*> with(std::initializer_list<std::vector<const char*>> parts) {
    std::vector<const char*> all;
    for (const std::vector<const char*>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Sending a game to a score board runs nothing else.
const char* const SUBMIT_SAYS =
    "--submit FILE and --board URL go together, with only --game beside them";
// Built at start-up from the two lists above. Objects of one source file are initialised in the
// order they are defined, so this has to stay below WINDOW_OPTIONS and RUN_OUTPUTS and above
// MODE_RULES, which copies it; moved, it would read vectors not yet built.
const std::vector<const char*> SUBMIT_REFUSES =
    with({{"--headless", "--seed", "--ticks"},
          WINDOW_OPTIONS,
          RUN_OUTPUTS,
          {"--sprite-sheet", "--verify", "--replay", "--scores", "--no-scores", "--export-video",
           "--from", "--to", "--export-progress", "--hall-of-fame", "--json", "--force",
           "--write-config"}});

// Rows are tried from the top, and a pair that cannot go together needs listing on one side only.
// --verify A --replay B passes the --verify row, which does not name --replay, and the --replay
// row then refuses it with "it does not take --verify". --headless --volume 5 --replay A breaks
// two rows; the --headless row stands first, so the message is about --volume. Moving a row
// changes which message is said, not whether the command line is refused.
const ModeRule MODE_RULES[] = {
    {"--submit", SUBMIT_REFUSES, SUBMIT_SAYS},
    {"--board", SUBMIT_REFUSES, SUBMIT_SAYS},
    {"--headless", WINDOW_OPTIONS, "% is a window option; a --headless run has no window"},
    // --scale and --scaling size the video as they size a window.
    {"--export-video",
     with({{"--headless", "--seed", "--fullscreen", "--no-focus-pause", "--screenshot-folder",
            "--volume"},
           RUN_OUTPUTS,
           {"--sprite-sheet", "--verify", "--replay", "--scores"}}),
     "--export-video takes only --game, --from, --to, --ticks, --scale, --scaling and --force "
     "beside it"},
    {"--verify",
     with({{"--headless", "--seed"},
           WINDOW_OPTIONS,
           RUN_OUTPUTS,
           {"--sprite-sheet", "--hall-of-fame"}}),
     "--verify takes only --ticks, --json and --force beside it"},
    {"--hall-of-fame",
     with({{"--headless", "--seed", "--ticks"},
           WINDOW_OPTIONS,
           RUN_OUTPUTS,
           {"--sprite-sheet", "--replay", "--no-scores", "--force"}}),
     "--hall-of-fame takes only --json and --scores beside it"},
    // The recording is the input, and watching it must not keep or record anything of its own.
    {"--replay",
     {"--headless", "--input", "--record", "--verify", "--scores", "--seed", "--sprite-sheet"},
     "--replay plays a recording in the window; it does not take %"},
    // Writing the settings runs nothing else: a mode beside it would be silently dropped.
    {"--write-config",
     {"--headless", "--replay", "--verify", "--input", "--record", "--dump", "--screenshot"},
     "--write-config writes the settings and runs nothing: not with %"},
    {"--scores", {"--no-scores"}, "--scores and --no-scores: give one of them"},
    {"--sprite-sheet",
     with({{"--headless", "--seed", "--ticks"},
           WINDOW_OPTIONS,
           RUN_OUTPUTS,
           {"--scores", "--no-scores", "--config", "--write-config"}}),
     "--sprite-sheet runs no game: give it alone"},
};

// Options that mean something only beside a mode: given without any of `needs`, refused.
struct NeedRule {
    std::vector<const char*> options;
    // One of these is enough: --game is content with --export-video or with --submit.
    std::vector<const char*> needs;
    const char* says;
};
// Each row works one way, so --submit and --board need a row each to require the other. --game has
// a row apart from --from and --to because --submit satisfies it too: --game 2 --submit A --board
// B passes, while --from 90s beside them is refused earlier, by the --submit row of MODE_RULES.
const NeedRule NEED_RULES[] = {
    {{"--submit"}, {"--board"}, SUBMIT_SAYS},
    {{"--board"}, {"--submit"}, SUBMIT_SAYS},
    {{"--from", "--to", "--export-progress"},
     {"--export-video"},
     "--game, --from, --to and --export-progress go with --export-video"},
    {{"--game"}, {"--export-video", "--submit"}, "--game goes with --export-video or --submit"},
    {{"--json"}, {"--verify", "--hall-of-fame"}, "--json goes with --verify or --hall-of-fame"},
};

// The first rule the command line breaks, said; "" when it keeps them all.
std::string broken_rule(const Given& given) {
    // Refusals are all tried before the first need, so --headless --scale 2 --json is told about
    // --scale, and about the lone --json only once that is put right.
    for (const ModeRule& rule : MODE_RULES) {
        if (!given.has(rule.mode)) continue;
        const char* refused = given.first_of(rule.refuses);
        // A mode that refuses nothing here does not end the search: a row further down may still
        // refuse this mode.
        if (refused == nullptr) continue;
        std::string says = rule.says;
        // says is a copy, so the table's text stays whole. A text without %, such as --verify's,
        // gives npos, and replace would throw at that position.
        if (const size_t at = says.find('%'); at != std::string::npos) says.replace(at, 1, refused);
        return says;
    }
    for (const NeedRule& rule : NEED_RULES)
        if (given.first_of(rule.options) != nullptr && given.first_of(rule.needs) == nullptr)
            return rule.says;
    return "";
}

// Takes the options by value and returns the completed copy, so a refused command line leaves the
// caller's options as CLI11 filled them. The rules go first, then the values, and the first fault
// ends it: --headless --volume 500 is told that --volume is a window option, not that 500 is out
// of range. On failure error holds the message without the program's name, which
// parse_command_line puts in front.
std::optional<Options> validate(const std::string& seed, const std::string& ticks,
                                const std::string& scale, const std::string& scaling,
                                bool no_focus_pause, const std::string& volume, Options options,
                                std::string& error) {
    error =
        broken_rule(given_options(seed, ticks, scale, scaling, no_focus_pause, volume, options));
    if (!error.empty()) return std::nullopt;
    // export_game serves --submit as well as --export-video. Leaving it unset is how to name no
    // game; 0 is not a way to say so.
    if (!options.submit_path.empty() && options.export_game && *options.export_game < 1) {
        error = "--game: games count from 1";
        return std::nullopt;
    }
    if (!volume.empty()) {
        // The second argument is the highest value accepted: 100 passes, 101 does not, and the
        // cast to int below loses nothing. Without --volume the option stays unset, which lets
        // apply_window_state or apply_settings supply it.
        std::optional<uint64_t> value = parse_unsigned(volume, 100);
        if (!value) {
            error = "--volume: \"" + volume + "\" is not a volume from 0 to 100";
            return std::nullopt;
        }
        options.volume = static_cast<int>(*value);
    }
    // The option can only switch the pause off, so no_focus_pause says both what was chosen and
    // that a choice was made. Without it the pause is on for now, and apply_settings may still
    // change it.
    options.pause_on_focus_loss = !no_focus_pause;
    options.focus_pause_given = no_focus_pause;
    // Kept apart from the value: --scaling sharp has to win over a settings file that says crt,
    // and the value alone would not show that it was asked for.
    options.scaling_given = !scaling.empty();
    if (!scaling.empty()) {
        std::optional<Scaling> mode = scaling_named(scaling);
        if (!mode) {
            error = "--scaling: \"" + scaling + "\" is not sharp, nearest, integer or crt";
            return std::nullopt;
        }
        options.scaling = *mode;
    }
    if (!seed.empty()) {
        // 0xFFFF is the largest value a uint16_t holds, so the cast below keeps the number whole:
        // 65535 passes, and 65536 is refused instead of wrapping to 0.
        std::optional<uint64_t> value = parse_unsigned(seed, 0xFFFF);
        if (!value) {
            error = "--seed: \"" + seed + "\" is not a number from 0 to 65535";
            return std::nullopt;
        }
        options.seed = static_cast<uint16_t>(*value);
    }
    if (!ticks.empty()) {
        // The result goes straight into the option, as there is no narrower type to fit. Unset
        // after this line means that the text was refused, not that --ticks was left out, since an
        // empty text never gets here.
        options.ticks = parse_unsigned(ticks, UINT64_MAX);
        if (!options.ticks) {
            error = "--ticks: \"" + ticks + "\" is not a tick count";
            return std::nullopt;
        }
        // The first tick boundary is where a run can first stop: 0 would still run one.
        if (*options.ticks == 0) {
            error = "--ticks: 0 runs nothing; give 1 or more";
            return std::nullopt;
        }
    }
    if (!scale.empty()) {
        // 0 fills the window, as in the settings file.
        std::optional<uint64_t> value = parse_unsigned(scale, 16);
        if (!value) {
            error = "--scale: \"" + scale + "\" is not a scale from 0 (fill the window) to 16";
            return std::nullopt;
        }
        options.scale = static_cast<int>(*value);
        // As 0 is a valid scale, it cannot also mean that none was given; without this mark
        // apply_settings would replace a typed --scale 0 with the file's scale.
        options.scale_given = true;
    }
    return options;
}

}  // namespace

// Serves both the version flag's registration and the answer to it in parse_command_line, so the
// two cannot differ.
std::string version_text() {
    return std::string("formation ") + FORMATION_VERSION;
}

// Ties each option to the variable it fills, parses, then folds the two-value and positional forms
// into Options before validate sees them. A result without options means: print text and return
// exit_status. main sends the text to standard output for EXIT_OK and to standard error otherwise,
// so help and version come back this way too, though nothing is wrong.
ParsedCommandLine parse_command_line(int argc, const char* const* argv) {
    CLI::App app(DESCRIPTION, "formation");
    app.footer(FOOTER);
    // Goes in before the column width is set: get_formatter returns the formatter in use, so a
    // width set earlier would stay with the one this line replaces.
    app.formatter(std::make_shared<HelpFormatter>());
    app.get_formatter()->column_width(26);
    app.set_version_flag("--version", version_text(), "print the version and exit");

    Options options;
    // CLI11 holds references to these and to the fields of options and writes through them in
    // app.parse, so they have to outlive that call. They are text so that an option left out shows
    // as empty, and so that validate can word the errors itself and quote what was typed.
    std::string seed, ticks, scale, scaling, volume;
    bool no_focus_pause = false;
    app.add_flag("--headless", options.headless,
                 "run without a window or sound, as fast as possible");
    app.add_option("--seed", seed, "random_state right after seeding")->type_name("N");
    app.add_option("--input", options.input_path, "timed key events, one a line; - for stdin")
        ->type_name("FILE");
    app.add_option("--ticks", ticks, "stop after N ticks")->type_name("N");
    app.add_option("--screenshot", options.screenshot_path, "the screen at the stop as a PNG")
        ->type_name("FILE.png");
    app.add_option("--dump", options.dump_path, "the machine's state at the stop")
        ->type_name("FILE.json");
    app.add_option("--speaker-log", options.speaker_log_path, "every change of the speaker")
        ->type_name("FILE.tsv");
    app.add_option("--record", options.record_path,
                   "write the seed and every key event as an input script that replays the run")
        ->type_name("FILE");
    app.add_option("--sprite-sheet", options.sprite_sheet_path,
                   "draw every sprite frame into a PNG and exit")
        ->type_name("FILE.png");
    app.add_option("--verify", options.verify_path,
                   "run a recording headless and print the games it holds")
        ->type_name("FILE");
    app.add_flag("--json", options.json,
                 "with --verify or --hall-of-fame: the report as one JSON document");
    std::vector<std::string> export_video;
    // expected(2) makes CLI11 refuse a single file name, so after a successful parse the vector
    // holds either nothing or both names.
    app.add_option("--export-video", export_video,
                   "a recording as a video file; OUT's extension picks mp4, webm or mkv")
        ->expected(2)
        ->type_name("FILE OUT");
    // An optional, so that leaving it out differs from any number typed. Text that is not a number
    // is refused by CLI11 itself and comes back through the ParseError handler below, not through
    // validate.
    app.add_option("--game", options.export_game,
                   "with --export-video: only game N; with --submit: the game to send")
        ->type_name("N");
    // Kept as text, since it may be a tick count or a time such as 1:30; validate looks only at
    // whether it is there, not at what it says.
    app.add_option("--from", options.export_from, "with --export-video: from this tick or time")
        ->type_name("T");
    app.add_option("--to", options.export_to, "with --export-video: up to this tick or time")
        ->type_name("T");
    app.add_flag("--export-progress", options.export_progress,
                 "with --export-video: the progress as lines \"FRAME TOTAL\" on standard output");
    app.add_option("--replay", options.replay_path,
                   "window: watch a recording, with pause, seeking and speed")
        ->type_name("FILE");
    app.add_flag("--force", options.force,
                 "replay a recording made by a build whose course digest differs");
    app.add_option("--scale", scale,
                   "window: each pixel N wide and 1.2 N high (320N x 240N); 0 fills the window")
        ->type_name("N");
    app.add_flag("--fullscreen", options.fullscreen, "window: start full screen");
    app.add_option("--scaling", scaling, "window: sharp (default), nearest, integer or crt")
        ->type_name("MODE");
    app.add_flag("--no-focus-pause", no_focus_pause,
                 "window: keep running when the window loses the focus");
    app.add_option("--screenshot-folder", options.screenshot_folder,
                   "window: where F12 saves (default $XDG_DATA_HOME/formation/screenshots)")
        ->type_name("DIR");
    app.add_option("--volume", volume, "window: the sound's volume, 0 to 100 (default 80)")
        ->type_name("N");
    // A headless run takes this too, but main then reads the file only to check it and applies
    // nothing from it.
    app.add_option("--config", options.config_path,
                   "the settings file to read instead of the usual one")
        ->type_name("FILE");
    app.add_option("--write-config", options.write_config_path,
                   "write every setting with its default into a new FILE and exit")
        ->type_name("FILE");
    app.add_option("--scores", options.scores_path,
                   "the file to keep the high score in instead of the usual one")
        ->type_name("FILE");
    app.add_flag("--no-scores", options.no_scores, "window: keep no high score");
    app.add_flag("--no-record", options.no_record,
                 "window: do not record this run into the recordings folder");
    app.add_flag("--hall-of-fame", options.hall_of_fame,
                 "print the players' ten best games of each level and exit");
    app.add_option("--submit", options.submit_path,
                   "send this recording to the score board --board names, print its answer")
        ->type_name("FILE");
    app.add_option("--board", options.board_url,
                   "with --submit: the board, https://HOST[:PORT] (http to 127.0.0.1 only)")
        ->type_name("URL");
    // What the file manager passes when a recording is opened: formation FILE is --replay FILE.
    std::string opened;
    // A name without dashes makes this a positional argument, so a bare word that belongs to no
    // option lands here. A second bare word has no place to go, and CLI11 refuses it.
    app.add_option("file", opened, "a recording to watch in the window, as --replay FILE")
        ->type_name("FILE");

    ParsedCommandLine result;
    // CLI11 answers --help and --version by throwing types derived from ParseError. Their handlers
    // have to stand before the ParseError one, or asking for help would end as a bad option with
    // EXIT_BAD_USAGE.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        result.text = app.help();
        result.exit_status = EXIT_OK;
        return result;
    } catch (const CLI::CallForVersion&) {
        result.text = version_text();
        result.exit_status = 0;
        return result;
    } catch (const CLI::ParseError& e) {
        result.text =
            std::string("formation: ") + e.what() + "\nRun formation --help for the options.";
        result.exit_status = EXIT_BAD_USAGE;
        return result;
    }
    // Without --export-video both paths stay empty, and main takes an empty export_video_path to
    // mean that no export was asked for.
    if (export_video.size() == 2) {
        options.export_recording_path = export_video[0];
        options.export_video_path = export_video[1];
    }
    std::string error;
    if (!opened.empty()) {
        // Two recordings are refused rather than letting one win, even when both name the same
        // file.
        if (!options.replay_path.empty()) {
            result.text = "formation: " + opened + " and --replay " + options.replay_path +
                          ": give one recording to watch";
            result.exit_status = EXIT_BAD_USAGE;
            return result;
        }
        // Done before validate, so a recording opened by its bare name obeys --replay's rules:
        // formation A --headless is refused with the message about --replay, though that option
        // was not typed.
        options.replay_path = opened;
    }
    result.options = validate(seed, ticks, scale, scaling, no_focus_pause, volume, options, error);
    // text and exit_status are filled only on failure; on success main goes by options alone.
    if (!result.options) {
        result.text = "formation: " + error;
        result.exit_status = EXIT_BAD_USAGE;
    }
    return result;
}

// Matches the exact lower-case names, so Sharp gives nothing. The callers here treat that
// differently: validate refuses the command line, while apply_settings falls back to sharp. A new
// mode needs its name here and in validate's error text.
std::optional<Scaling> scaling_named(std::string_view name) {
    if (name == "sharp") return Scaling::sharp;
    if (name == "nearest") return Scaling::nearest;
    if (name == "integer") return Scaling::integer;
    if (name == "crt") return Scaling::crt;
    return std::nullopt;
}

// Keeps the whole state in left, so the saved width and height travel on with the options, and
// fills the volume only when no --volume was given. With 55 saved and 80 in the settings file the
// volume ends at 55; with --volume 30 typed it stays 30. A state without a volume leaves the
// option unset, and the settings decide.
void apply_window_state(const WindowState& state, Options& options) {
    options.left = state;
    if (!options.volume) options.volume = state.volume;
    options.fullscreen = options.fullscreen || state.fullscreen.value_or(false);
}

// Fills a window run's options from the settings and has to run after validate, which sets the
// marks it reads. How an earlier choice is recognised differs by field: a mark where every value
// is a possible choice, an unset optional for the volume, an empty string for the screenshot
// folder.
void apply_settings(const Settings& settings, Options& options) {
    if (!options.scale_given) options.scale = settings.scale;
    options.fullscreen = options.fullscreen || settings.fullscreen;
    if (!options.volume) options.volume = settings.volume;
    if (!options.scaling_given)
        options.scaling = scaling_named(settings.scaling).value_or(Scaling::sharp);
    // --no-focus-pause beats a true in the file; without the option, the file's value replaces the
    // true that validate put there.
    if (!options.focus_pause_given) options.pause_on_focus_loss = settings.pause_on_focus_loss;
    if (options.screenshot_folder.empty()) options.screenshot_folder = settings.screenshot_folder;
    // This field and the next three are taken without a test, because no option in
    // parse_command_line sets them.
    options.key_bindings = settings.bindings;
    options.pad_bindings = settings.gamepad;
    options.recordings_kept = settings.recordings;
    options.monitor = settings.monitor;
    // This loses no --board value: --board is refused without --submit, and main hands a --submit
    // run on before it reads the settings.
    options.board_url = settings.board_url;
}

}  // namespace host
