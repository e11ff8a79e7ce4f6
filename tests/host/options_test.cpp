/*
 * Parses command lines built in memory and checks the resulting options, or the text and exit
 * status when there is nothing to run. An empty options member covers both a request for
 * information such as --help, with status 0, and a mistake, with status EXIT_BAD_USAGE, so the
 * status has to be read to tell them apart. Settings from a file are merged after parsing with
 * host::apply_settings, which fills in what the command line left open.
 */
#include "host/options.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

host::ParsedCommandLine parse(std::vector<const char*> args) {
    // The first entry of an argument list is the program's name, so the real arguments start at
    // index 1. The vector is taken by value, and the insertion leaves the caller's list alone.
    args.insert(args.begin(), "formation");
    return host::parse_command_line(static_cast<int>(args.size()), args.data());
}

TEST(Options, HeadlessContractOptionsAreTaken) {
    // Together these describe a run without a window: where the keys come from, how long it lasts
    // and which files it leaves. The values follow their options as separate arguments.
    auto parsed = parse({"--headless", "--seed", "0x1234", "--input", "keys.txt", "--ticks", "500",
                         "--screenshot", "s.png", "--dump", "d.json", "--speaker-log", "l.tsv"});
    // When parsing fails, text holds the complaint; the reference below needs options to be
    // present.
    ASSERT_TRUE(parsed.options) << parsed.text;
    const host::Options& o = *parsed.options;
    EXPECT_TRUE(o.headless);
    // Seeds may be hexadecimal: 0x1234 is 4660. Decimal works too, as 7 does in the next test.
    EXPECT_EQ(o.seed, 0x1234);
    EXPECT_EQ(o.input_path, "keys.txt");
    EXPECT_EQ(o.ticks, 500u);
    EXPECT_EQ(o.screenshot_path, "s.png");
    EXPECT_EQ(o.dump_path, "d.json");
    EXPECT_EQ(o.speaker_log_path, "l.tsv");
}

TEST(Options, WindowDefaultsAndScale) {
    // An empty command line is valid and means the window, not a headless run.
    auto plain = parse({});
    ASSERT_TRUE(plain.options);
    EXPECT_FALSE(plain.options->headless);
    EXPECT_FALSE(plain.options->seed);
    // 0 stands for filling the window, so it is both the default and a value that can be given.
    EXPECT_EQ(plain.options->scale, 0);
    EXPECT_EQ(plain.options->scaling, host::Scaling::sharp);
    EXPECT_TRUE(plain.options->pause_on_focus_loss);
    EXPECT_EQ(plain.options->screenshot_folder, "");

    auto scaled = parse({"--scale", "3", "--fullscreen", "--seed", "7"});
    ASSERT_TRUE(scaled.options) << scaled.text;
    EXPECT_EQ(scaled.options->scale, 3);
    EXPECT_TRUE(scaled.options->fullscreen);
    EXPECT_EQ(scaled.options->seed, 7);

    auto comforts =
        parse({"--scaling", "integer", "--no-focus-pause", "--screenshot-folder", "/tmp/shots"});
    ASSERT_TRUE(comforts.options) << comforts.text;
    EXPECT_EQ(comforts.options->scaling, host::Scaling::integer);
    // The switch takes no value; its presence turns the default true into false.
    EXPECT_FALSE(comforts.options->pause_on_focus_loss);
    EXPECT_EQ(comforts.options->screenshot_folder, "/tmp/shots");
    EXPECT_EQ(parse({"--scaling", "nearest"}).options->scaling, host::Scaling::nearest);
}

TEST(Options, TheCommandLineWinsOverTheSettingsFile) {
    host::Settings file;
    // These values differ from those of a bare command line, such as scale 4 against 0 and nearest
    // against sharp, so a setting that was not carried over would show.
    file.scale = 4;
    file.fullscreen = true;
    file.volume = 30;
    file.scaling = "nearest";
    file.pause_on_focus_loss = false;
    file.screenshot_folder = "/shots";
    file.bindings.push_back({26, {0x48, true}});

    auto bare = parse({});
    ASSERT_TRUE(bare.options);
    // None of these settings was given on the command line, so the file decides them.
    host::apply_settings(file, *bare.options);
    EXPECT_EQ(bare.options->scale, 4);
    EXPECT_TRUE(bare.options->fullscreen);
    EXPECT_EQ(bare.options->volume, 30);
    EXPECT_EQ(bare.options->scaling, host::Scaling::nearest);
    EXPECT_FALSE(bare.options->pause_on_focus_loss);
    EXPECT_EQ(bare.options->screenshot_folder, "/shots");
    ASSERT_EQ(bare.options->key_bindings.size(), 1u);

    // Volume 0 is the telling value: it must count as given, and the file's 30 must not replace
    // it.
    auto given = parse({"--scale", "2", "--volume", "0", "--scores", "s.json", "--scaling",
                        "integer", "--screenshot-folder", "here"});
    ASSERT_TRUE(given.options) << given.text;
    host::apply_settings(file, *given.options);
    EXPECT_EQ(given.options->scale, 2);
    EXPECT_EQ(given.options->volume, 0);
    EXPECT_EQ(given.options->scores_path, "s.json");
    EXPECT_EQ(given.options->scaling, host::Scaling::integer);
    EXPECT_EQ(given.options->screenshot_folder, "here");
    // --scale 0 fills the window whatever scale the file asks for.
    auto fill = parse({"--scale", "0"});
    ASSERT_TRUE(fill.options) << fill.text;
    host::apply_settings(file, *fill.options);
    // 0 is also what an absent --scale reads as, and in that case the file's 4 was taken. Whether
    // the option was given therefore has to be known apart from its value; a comparison with the
    // default would turn this 0 into 4.
    EXPECT_EQ(fill.options->scale, 0);
    // The file now asks for the pause, so only the switch can account for the false below.
    file.pause_on_focus_loss = true;
    auto no_pause = parse({"--no-focus-pause"});
    host::apply_settings(file, *no_pause.options);
    EXPECT_FALSE(no_pause.options->pause_on_focus_loss);
}

TEST(Options, HelpDocumentsTheHeadlessContract) {
    auto parsed = parse({"--help"});
    // Help leaves no options because nothing is to run, yet status 0 marks it as a success.
    EXPECT_FALSE(parsed.options);
    EXPECT_EQ(parsed.exit_status, 0);
    // The needles are plain substrings, so the help may be rearranged freely, but a placeholder
    // such as FILE.png has to keep its spelling.
    for (const char* needle : {"--headless",
                               "--seed N",
                               "--input FILE",
                               "--ticks N",
                               "--screenshot FILE.png",
                               "--dump FILE.json",
                               "--speaker-log FILE.tsv",
                               "TICK ACTION KEY",
                               "ScrollLock",
                               "Ctrl+<key>",
                               "--sprite-sheet",
                               "--scale",
                               "F11",
                               "F12",
                               "Pause",
                               "F1",
                               "--scaling",
                               "--no-focus-pause",
                               "--screenshot-folder",
                               "--volume",
                               "--config",
                               "--write-config",
                               "--scores",
                               "--no-scores",
                               "F9",
                               "F10",
                               "formation.toml",
                               "scores.json"}) {
        EXPECT_NE(parsed.text.find(needle), std::string::npos) << needle;
    }
}

TEST(Options, VersionPrintsTheProjectVersionAndExitsWithZero) {
    // The second list shows that --version takes effect beside a mode option instead of being
    // refused.
    for (std::vector<const char*> args : {std::vector<const char*>{"--version"},
                                          std::vector<const char*>{"--headless", "--version"}}) {
        auto parsed = parse(args);
        EXPECT_FALSE(parsed.options);
        EXPECT_EQ(parsed.exit_status, 0);
        // The match is exact, so the text carries no newline of its own.
        EXPECT_EQ(parsed.text, std::string("formation ") + FORMATION_VERSION);
    }
    // Three numbers, as the build's project version has them.
    EXPECT_TRUE(std::regex_match(host::version_text(), std::regex(R"(formation \d+\.\d+\.\d+)")))
        << host::version_text();
    EXPECT_NE(parse({"--help"}).text.find("--version"), std::string::npos);
}

TEST(Options, AFileAloneIsARecordingToWatch) {
    auto parsed = parse({"run.formation"});
    ASSERT_TRUE(parsed.options) << parsed.text;
    // A bare name is handled as if --replay stood before it, which is why the refusal of
    // one.formation with --headless, in the table further down, speaks of --replay.
    EXPECT_EQ(parsed.options->replay_path, "run.formation");
    EXPECT_FALSE(parsed.options->headless);
}

TEST(Options, TheHallOfFameTakesJsonAndAScoresFile) {
    // --json needs --verify or --hall-of-fame beside it; alone it is refused, as a row in the next
    // test has it.
    auto parsed = parse({"--hall-of-fame", "--json", "--scores", "s.json"});
    ASSERT_TRUE(parsed.options) << parsed.text;
    EXPECT_TRUE(parsed.options->hall_of_fame);
    EXPECT_TRUE(parsed.options->json);
    EXPECT_EQ(parsed.options->scores_path, "s.json");
}

TEST(Options, BadCommandLinesExitWithTwoAndSayWhy) {
    // Arguments with a fragment that the message must contain. Rows with a second fragment are
    // clashes in which both options have to be named.
    struct Case {
        std::vector<const char*> args;
        const char* says;
        const char* also = nullptr;  // a second option the message must name
    };
    // Numbers are read strictly: 65536 is one past the 16-bit range, 12x has trailing text, and a
    // --ticks at the end lacks its value. Other rows join options that are accepted separately but
    // not together. There the fragment fixes which one the message must mention: --scale beside
    // --headless is reported as --scale, while --scaling beside --sprite-sheet is reported as
    // --sprite-sheet.
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--headless", "--seed", "65536"}, "--seed"},
        {{"--headless", "--seed", "-1"}, "--seed"},
        {{"--headless", "--seed", "12x"}, "--seed"},
        {{"--headless", "--ticks", "ten"}, "--ticks"},
        {{"--headless", "--ticks"}, "--ticks"},
        {{"--headless", "--ticks", "0"}, "--ticks: 0 runs nothing"},
        {{"--scale", "17"}, "--scale"},
        {{"--headless", "--scale", "2"}, "--scale"},
        {{"--headless", "--fullscreen"}, "--fullscreen"},
        {{"--scaling", "blurry"}, "--scaling"},
        {{"--headless", "--scaling", "sharp"}, "--scaling"},
        {{"--headless", "--no-focus-pause"}, "--no-focus-pause"},
        {{"--headless", "--screenshot-folder", "x"}, "--screenshot-folder"},
        {{"--sprite-sheet", "a.png", "--scaling", "nearest"}, "--sprite-sheet"},
        {{"--sprite-sheet", "a.png", "--headless"}, "--sprite-sheet"},
        {{"--sprite-sheet", "a.png", "--dump", "d.json"}, "--sprite-sheet"},
        {{"--volume", "101"}, "--volume"},
        {{"--volume", "loud"}, "--volume"},
        {{"--headless", "--volume", "50"}, "--volume"},
        {{"--scores", "s.json", "--no-scores"}, "--no-scores"},
        {{"--hall-of-fame", "--headless"}, "--hall-of-fame takes only"},
        {{"--hall-of-fame", "--verify", "r.rec"}, "--verify takes only"},
        {{"--hall-of-fame", "--no-scores"}, "--hall-of-fame takes only"},
        {{"--json"}, "--json goes with --verify or --hall-of-fame"},
        {{"one.formation", "two.formation"}, "two.formation"},
        {{"one.formation", "--replay", "two.formation"}, "give one recording to watch"},
        {{"one.formation", "--headless"}, "--replay plays a recording in the window"},
        // Writing the settings runs nothing: a mode beside it is refused, not dropped.
        {{"--verify", "r.rec", "--write-config", "w.toml"}, "--write-config", "--verify"},
        {{"--headless", "--write-config", "w.toml"}, "--write-config", "--headless"},
        {{"--replay", "r.rec", "--write-config", "w.toml"}, "--write-config", "--replay"},
        {{"--write-config", "w.toml", "--input", "k.txt"}, "--write-config", "--input"},
    };
    for (const Case& c : cases) {
        auto parsed = parse(c.args);
        EXPECT_FALSE(parsed.options) << c.says;
        EXPECT_EQ(parsed.exit_status, host::EXIT_BAD_USAGE) << c.says;
        EXPECT_NE(parsed.text.find(c.says), std::string::npos) << parsed.text;
        // Rows that give one fragment leave also null, and the second search is skipped for them.
        if (c.also != nullptr) {
            EXPECT_NE(parsed.text.find(c.also), std::string::npos) << parsed.text;
        }
    }
}

}  // namespace

namespace {

// --export-video takes the recording and the file, the part to export and the picture's size
// and look; the window's and the headless run's own options are refused beside it.
TEST(Options, ExportVideoTakesThePartAndThePicture) {
    // --export-video takes two values, the recording first and the file to write second.
    auto taken = parse({"--export-video", "game.txt", "game.webm", "--from", "1:00", "--to", "900",
                        "--scale", "2", "--scaling", "crt", "--force"});
    ASSERT_TRUE(taken.options) << taken.text;
    EXPECT_EQ(taken.options->export_recording_path, "game.txt");
    EXPECT_EQ(taken.options->export_video_path, "game.webm");
    // Both ends are kept as text, so 1:00 and 900 come through as typed, without being brought to
    // a common unit here.
    EXPECT_EQ(taken.options->export_from, "1:00");
    EXPECT_EQ(taken.options->export_to, "900");
    EXPECT_EQ(taken.options->scale, 2);
    EXPECT_EQ(taken.options->scaling, host::Scaling::crt);
    // The part can also be chosen by number with --game, without --from or --to.
    auto game = parse({"--export-video", "game.txt", "game.mp4", "--game", "2"});
    ASSERT_TRUE(game.options) << game.text;
    EXPECT_EQ(game.options->export_game, 2);

    // The first row lacks the file to write. The next four add options that belong to the window,
    // a headless run or a replay. The last three use the export's own options without
    // --export-video, which is refused rather than ignored.
    const std::vector<std::vector<const char*>> refused = {
        {"--export-video", "game.txt"},
        {"--export-video", "game.txt", "a.mp4", "--headless"},
        {"--export-video", "game.txt", "a.mp4", "--fullscreen"},
        {"--export-video", "game.txt", "a.mp4", "--input", "keys.txt"},
        {"--export-video", "game.txt", "a.mp4", "--replay", "game.txt"},
        {"--from", "100"},
        {"--headless", "--game", "1"},
        {"--export-progress"},
    };
    for (const auto& args : refused) {
        auto parsed = parse(args);
        // Refusal and status are checked here, not the wording; the last argument is printed as a
        // label to find the failing row.
        EXPECT_FALSE(parsed.options) << args.back();
        EXPECT_EQ(parsed.exit_status, host::EXIT_BAD_USAGE) << args.back();
    }
}

}  // namespace
