// Event sequences through the router, as a host feeds them: after each event, what reached the
// PC (the recording's lines) and what the host was told, and which PC keys are held.
#include "host/input/router.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/keep/settings.hpp"

namespace {

using host::HostCommand;
using host::ReplayCommand;

// The answers as text: "down Up" and "up Up" as a recording writes them, "host ..." and
// "replay ..." for the rest.
class TextSink : public host::InputSink {
  public:
    // Key names come from pc_key_name(), so a key without a script name shows up by its make code:
    // F1 passed on to the PC reads "down Scan:3B".
    void press(pc::PcKey key) override { say("down " + host::pc_key_name(key)); }
    void release(pc::PcKey key) override { say("up " + host::pc_key_name(key)); }
    void host(HostCommand command) override {
        // Indexed by the command's number with no range check, so the names must stand in the
        // order of the enum, and a command added there needs its name here at the same place.
        static const char* const names[] = {"fullscreen", "screenshot", "volume-", "volume+",
                                            "hold",       "picker",     "level",   "submit"};
        say(std::string("host ") + names[static_cast<int>(command)]);
    }
    void replay(ReplayCommand command) override {
        // In the enum's order, as in host() above. "other" is the answer to a key that has no
        // meaning for the replay.
        static const char* const names[] = {"pause",  "step",   "back",   "forward", "start", "end",
                                            "faster", "slower", "export", "leave",   "other"};
        say(std::string("replay ") + names[static_cast<int>(command)]);
    }
    // The place is written for the place command alone, where it says which entry was picked: key
    // 3 gives "hall place 3" and key 0 gives "hall place 10".
    void hall(host::HallCommand command, int place) override {
        static const char* const names[] = {"previous", "next", "place", "watch", "last"};
        say(std::string("hall ") + names[static_cast<int>(command)] +
            (command == host::HallCommand::place ? " " + std::to_string(place) : ""));
    }
    // Empties the text as it hands it over, so each step is compared with its own answers and
    // nothing carries over from the step before.
    std::string take() { return std::exchange(said_, ""); }

  private:
    // Joins answers with a comma in the order they came. An order such as "up Up, host hold" is
    // therefore part of what is tested: keys are let go before the host is told to hold.
    void say(const std::string& what) { said_ += (said_.empty() ? "" : ", ") + what; }
    std::string said_;
};

// One event in a few words: "W down", "F1 up" (a key by SDL's name), "pad1 a down",
// "pad1 leftx -30000", "unplug pad1", "touch Left down", "Right repeat", "focus lost", "focus
// gained", "click", "hidden", "shown"; "entry" and "play" for the game's high-score entry shown
// or not, "text a" for the host's text input, "; down m" for a key with its label.
void feed(host::InputRouter& router, const std::string& event) {
    // Splits off up to three words; those not given stay empty, which the tests below take as "not
    // said". Every branch returns, so one event makes one call to the router.
    std::istringstream words(event);
    std::string a, b, c;
    words >> a >> b >> c;
    if (a == "focus") return b == "lost" ? router.focus_lost() : router.focus_gained();
    if (a == "click") return router.pointer_pressed();
    if (a == "hidden") return router.hidden();
    if (a == "shown") return router.shown();
    if (a == "entry" || a == "play") return router.set_game({a == "entry"});
    // Cut from the whole event, not taken from the second word, because the text may be a space:
    // "text  " has an empty second word but still passes on " ".
    if (a == "text") return router.text(event.substr(5));
    if (a == "unplug") return router.pad_unplugged(std::stoi(b.substr(3)));
    // The optional is read without a test, so a touch event has to name a key the host knows.
    // Anything but "down" lets go.
    if (a == "touch") return router.touch(*host::host_key_usage(b), c == "down");
    // No clash with keys: their names start with a capital here, and the whole-word events were
    // handled above.
    if (a.rfind("pad", 0) == 0) {
        const int32_t pad = std::stoi(a.substr(3));
        // The third word decides between the two kinds of control: "down" or "up" means a button,
        // a number means an axis position.
        if (c == "down" || c == "up") {
            for (int button = 0; button < host::PAD_BUTTON_COUNT; ++button) {
                if (host::pad_button_name(button) == b)
                    return router.pad_button(pad, button, c == "down");
            }
        }
        for (int axis = 0; axis < host::PAD_AXIS_COUNT; ++axis) {
            // The axis goes by its bare name, such as leftx, with the sign in the value, unlike
            // the control names leftx- and leftx+ used for bindings.
            if (host::pad_axis_name(axis) == b) return router.pad_axis(pad, axis, std::stoi(c));
        }
        // Leaves feed() and marks the test as failed, but the caller goes on with the step's
        // checks, which may then fail as well.
        FAIL() << "no control " << b;
    }
    // "Alt+Return" becomes Return with the Alt flag set; Alt itself is not sent as a key event.
    const bool alt = a.rfind("Alt+", 0) == 0;
    // "LeftShift": the one key here whose name has a space.
    const std::optional<int> usage =
        a == "LeftShift" ? 225 : host::host_key_usage(alt ? a.substr(4) : a);
    ASSERT_TRUE(usage) << a;
    // A repeat counts as down with the repeat flag set, since anything but "up" is down. The label
    // is the third word's first character, or 0 when the event gives none, as for the steps that
    // are about position alone.
    router.key(*usage, b != "up", alt, b == "repeat", c.empty() ? 0 : c[0]);
}

// Asks about all 256 slots: the low seven bits are the make code and the top bit is the extended
// flag, so slot 0xC8 is 0x48 extended, Up. The names come out in slot order, not in the order of
// pressing: with Up held first and 3 pressed later, the result is "3 Up", because 3 is slot 0x04.
std::string held_keys(const host::InputRouter& router) {
    std::string held;
    for (int slot = 0; slot < 256; ++slot) {
        const pc::PcKey key{static_cast<uint8_t>(slot & 0x7F), (slot & 0x80) != 0};
        if (router.held(key)) held += (held.empty() ? "" : " ") + host::pc_key_name(key);
    }
    return held;
}

struct Step {
    const char* event;
    // An empty text means that the router must stay silent, which is checked as strictly as an
    // answer. "host hold" is said both when a hold starts and when it ends, so its meaning depends
    // on the steps before.
    const char* answers;  // what the router said, in order
    const char* held;     // the PC keys held after it
};
struct Sequence {
    const char* name;
    // Empty braces give the default setup: the host's own keys on, no replay, and play going on
    // when the window is hidden.
    host::RouterSetup setup;
    std::vector<Step> steps;
};

host::RouterSetup wasd() {
    host::RouterSetup setup;
    // 26 and 4 are the USB usages of W and A. These bindings serve twice: in play W sends Up,
    // while at the high-score entry the same key types a W.
    setup.keys = {{26, *host::pc_key_named("Up")}, {4, *host::pc_key_named("Left")}};
    return setup;
}
host::RouterSetup bound_p() {
    host::RouterSetup setup;
    // 19 is the usage of P, which without a binding sends ScrollLock. With this one it has to send
    // Left and nothing else.
    setup.keys = {{19, *host::pc_key_named("Left")}};
    return setup;
}
host::RouterSetup watching() {
    host::RouterSetup setup;
    // During a watch no key may reach the PC, so the held column stays empty throughout these
    // sequences, whatever the keyboard, a controller or a touch sends.
    setup.replay = true;
    return setup;
}
host::RouterSetup page_keys() {
    host::RouterSetup setup;
    // F1 and F3 then go to the PC as plain keys, where the default setup would open the keys view
    // or ask for the last recording.
    setup.host_keys = false;
    return setup;
}
host::RouterSetup page() {
    host::RouterSetup setup;
    // Hiding lets go of the held keys and starts a hold, and showing ends it. In the default setup
    // the same event changes nothing and Right stays down.
    setup.pause_when_hidden = true;
    return setup;
}

// The entry's picker is a ring of 37: A to Z, 0 to 9, then space. It starts at A, so one step down
// gives B, two steps up from there pass A and reach space, and one more gives 9. A stick steps
// once per push: -30000 moves it, -20000 is still the same push. Letters are typed with Shift
// around them, digits and space without. When the picker opens, a held key is let go first, and
// the late release of its control sends nothing.
const Sequence SEQUENCES[] = {
    {"keys play at their place; the host keeps its own",
     {},
     {{"Left down", "down Left", "Left"},
      {"F12 down", "host screenshot", "Left"},
      {"Left up", "up Left", ""},
      {"F12 up", "", ""},
      {"Alt+Return down", "host fullscreen", ""},
      {"F9 down", "host volume-", ""},
      {"Y down", "down Y", "Y"},
      {"Y up", "up Y", ""}}},
    {"a bound key's release goes where its press went, through the keys view",
     wasd(),
     {{"W down", "down Up", "Up"},
      {"F1 down", "up Up, host hold", ""},
      {"W up", "", ""},
      {"F1 up", "", ""},
      {"Space down", "host hold", ""},
      {"Space up", "", ""},
      {"W down", "down Up", "Up"},
      {"W up", "up Up", ""}}},
    {"a key held through the keys view does nothing until pressed again",
     {},
     {{"Right down", "down Right", "Right"},
      {"F1 down", "up Right, host hold", ""},
      {"F1 up", "", ""},
      {"Escape down", "host hold", ""},
      {"Right up", "", ""},
      {"Escape up", "", ""}}},
    {"a watched recording: the viewer's keys drive the replay and touch nothing of the PC",
     watching(),
     {{"Left down", "replay back", ""},
      {"focus gained", "", ""},
      {"focus lost", "host hold", ""},
      {"focus gained", "host hold", ""},
      {"Left up", "", ""},
      {"pad1 a down", "", ""},
      {"pad1 leftx -30000", "", ""},
      {"touch Space down", "replay pause", ""},
      {"touch Space up", "", ""},
      {"Right down", "replay forward", ""},
      {"Right repeat", "replay forward", ""},
      {"Right up", "", ""},
      {"P down", "replay pause", ""},
      {"Up down", "replay faster", ""},
      {"F1 down", "host hold", ""},
      {"pad1 a up", "", ""}}},
    {"a watched recording: Esc leaves, a key without a replay meaning is said, F3 is one",
     watching(),
     {{"Escape down", "replay leave", ""},
      {"Escape up", "", ""},
      {"X down", "replay other", ""},
      {"F3 down", "replay other", ""},
      {"F12 down", "host screenshot", ""},
      {"F2 down", "host hold", ""},
      {"Return down", "hall watch", ""},
      {"Escape down", "host hold", ""},
      {"Q down", "replay other", ""}}},
    {"F2's hall of fame: its keys pick and watch, any other closes it; F3 alone watches too",
     {},
     {{"Right down", "down Right", "Right"},
      {"F2 down", "up Right, host hold", ""},
      {"F2 up", "", ""},
      {"Right up", "", ""},
      {"Down down", "hall next", ""},
      {"Down repeat", "", ""},
      {"Down up", "", ""},
      {"Up down", "hall previous", ""},
      {"3 down", "hall place 3", ""},
      {"0 down", "hall place 10", ""},
      {"Return down", "hall watch", ""},
      {"F3 down", "hall last", ""},
      {"Alt+Return down", "", ""},
      {"Space down", "host hold", ""},
      {"Space up", "", ""},
      {"Up up", "", ""},
      {"Up down", "down Up", "Up"},
      {"F3 up", "", "Up"},
      {"F3 down", "hall last", "Up"},
      {"3 down", "", "Up"},
      {"3 up", "", "Up"},
      {"3 down", "down 3", "3 Up"}}},
    {"a lost focus lets go of every source once, and pauses only after the focus was had",
     {},
     {{"Left down", "down Left", "Left"},
      {"focus lost", "up Left", ""},
      {"Left up", "", ""},
      {"focus gained", "", ""},
      {"Space down", "down Space", "Space"},
      {"pad1 dpright down", "down Right", "Space Right"},
      {"pad2 dpright down", "", "Space Right"},
      {"focus lost", "up Space, up Right, host hold", ""},
      {"pad1 dpright up", "", ""},
      {"click", "host hold", ""},
      {"pad2 dpright up", "", ""},
      {"Space up", "", ""},
      {"pad1 dpright down", "down Right", "Right"}}},
    {"controllers during the keys view: let go at its start, a button closes it",
     {},
     {{"pad1 a down", "down Space", "Space"},
      {"F1 down", "up Space, host hold", ""},
      {"pad1 a up", "", ""},
      {"pad1 b down", "host hold", ""},
      {"pad1 b up", "", ""},
      {"pad1 x down", "down N", "N"},
      {"unplug pad1", "up N", ""},
      {"pad1 x up", "", ""}}},
    {"a pad unplugged while the keys view shows stays let go",
     {},
     {{"pad7 dpleft down", "down Left", "Left"},
      {"F1 down", "up Left, host hold", ""},
      {"unplug pad7", "", ""},
      {"Return down", "host hold", ""},
      {"Return up", "", ""}}},
    {"the keyboard and a controller share a key: down with the first, up with the last",
     {},
     {{"Left down", "down Left", "Left"},
      {"pad1 leftx -30000", "", "Left"},
      {"Left up", "", "Left"},
      {"pad1 leftx -13000", "", "Left"},
      {"pad1 leftx 0", "up Left", ""},
      {"pad1 leftx 20000", "down Right", "Right"},
      {"pad1 leftx -20000", "up Right, down Left", "Left"}}},
    {"touch controls hold their key while touched, beside the keyboard",
     {},
     {{"touch Space down", "down Space", "Space"},
      {"Space down", "", "Space"},
      {"touch Space up", "", "Space"},
      {"Space up", "up Space", ""},
      {"Right repeat", "", ""},
      {"touch Left down", "down Left", "Left"},
      {"F1 down", "up Left, host hold", ""},
      {"touch Left up", "", ""},
      {"touch Y down", "host hold", ""},
      {"touch Y up", "", ""}}},
    {"the page: a hidden tab is a host pause with every key let go",
     page(),
     {{"Right down", "down Right", "Right"},
      {"hidden", "up Right, host hold", ""},
      {"Right up", "", ""},
      {"shown", "host hold", ""},
      {"Right down", "down Right", "Right"}}},
    {"the page keeps F1 to F10 for the PC, as it always did",
     page_keys(),
     {{"F1 down", "down Scan:3B", "Scan:3B"},
      {"F1 up", "up Scan:3B", ""},
      {"F3 down", "down Scan:3D", "Scan:3D"}}},
    {"P pauses as Scroll Lock, held while it is; a binding of P comes first",
     {},
     {{"P down", "down ScrollLock", "ScrollLock"},
      {"P up", "up ScrollLock", ""},
      {"Pause down", "down ScrollLock", "ScrollLock"},
      {"P down", "", "ScrollLock"},
      {"Pause up", "", "ScrollLock"},
      {"P up", "up ScrollLock", ""}}},
    {"a bound P plays its binding",
     bound_p(),
     {{"P down", "down Left", "Left"}, {"P up", "up Left", ""}}},
    {"at the entry a letter or digit types its text, whatever the bindings; other keys stay",
     wasd(),
     {{"entry", "host picker", ""},
      {"W down w", "", ""},
      {"text w", "down W, up W", ""},
      {"W up w", "", ""},
      {"A down a", "", ""},
      {"text A", "down Shift, down A, up A, up Shift", ""},
      {"A up a", "", ""},
      {"P down p", "", ""},
      {"text p", "down P, up P", ""},
      {"P up p", "", ""},
      {"1 down &", "", ""},
      {"text &", "", ""},
      {"Backspace down", "down Backspace", "Backspace"},
      {"Backspace up", "up Backspace", ""},
      {"Return down", "down Enter", "Enter"},
      {"Return up", "up Enter", ""},
      {"play", "host picker", ""},
      {"W down w", "down Up", "Up"},
      {"text w", "", "Up"},
      {"W up w", "up Up", ""}}},
    {"at the entry a key labelled with a letter types it wherever it sits; text alone types not",
     {},
     {{"entry", "host picker", ""},
      {"text x", "", ""},
      {"; down m", "", ""},
      {"text m", "down M, up M", ""},
      {"; up m", "", ""},
      {"LeftShift down", "down Shift", "Shift"},
      {"Q down a", "", "Shift"},
      {"text A", "down A, up A", "Shift"},
      {"Q up a", "", "Shift"},
      {"LeftShift up", "up Shift", ""},
      {"Space down", "down Space", "Space"},
      {"text  ", "", "Space"},
      {"Space up", "up Space", ""}}},
    {"the entry's text waits for no view: a key that closes the keys view types nothing",
     {},
     {{"entry", "host picker", ""},
      {"F1 down", "host hold", ""},
      {"F1 up", "", ""},
      {"B down b", "host hold", ""},
      {"text b", "", ""},
      {"B up b", "", ""},
      {"B down b", "", ""},
      {"focus lost", "", ""},
      {"text b", "", ""}}},
    {"a watched recording types nothing at the entry, and shows no picker",
     watching(),
     {{"entry", "", ""},
      {"pad1 a down", "", ""},
      // A key during a watch is the replay's (it leaves at the recording's end), never the PC's.
      {"C down c", "replay other", ""},
      {"text c", "", ""},
      {"C up c", "", ""}}},
    {"a controller's level step shows a level; start types its digit, once",
     {},
     {{"pad1 rightshoulder down", "host level", ""},
      {"pad1 rightshoulder up", "", ""},
      {"pad1 rightshoulder down", "host level", ""},
      {"pad2 rightshoulder down", "host level", ""},
      {"pad1 start down", "down 3, host level", "3"},
      {"pad1 start up", "up 3", ""},
      {"pad1 start down", "down Enter", "Enter"},
      {"pad1 start up", "up Enter", ""}}},
    {"the entry's picker: a controller steps A-Z, 0-9 and space round, types, ends",
     {},
     {{"pad1 dpdown down", "down Down", "Down"},
      {"entry", "up Down, host picker", ""},
      {"pad1 dpdown up", "", ""},
      {"pad1 a down", "down Shift, down A, up A, up Shift", ""},
      {"pad1 a up", "", ""},
      {"pad1 dpdown down", "host picker", ""},
      {"pad1 a down", "down Shift, down B, up B, up Shift", ""},
      {"pad1 dpup down", "host picker", ""},
      {"pad1 dpup down", "host picker", ""},
      {"pad1 a down", "down Space, up Space", ""},
      {"pad1 lefty -30000", "host picker", ""},
      {"pad1 lefty -20000", "", ""},
      {"pad1 lefty 0", "", ""},
      {"pad1 a down", "down 9, up 9", ""},
      {"pad1 b down", "down Backspace, up Backspace", ""},
      {"pad1 x down", "", ""},
      {"pad1 start down", "down Enter, up Enter", ""},
      {"play", "host picker", ""},
      {"pad1 a down", "down Space", "Space"}}},
    {"the entry's picker by touch: the arrows step it, fire types, start ends",
     page(),
     {{"entry", "host picker", ""},
      {"touch Down down", "host picker", ""},
      {"touch Down up", "", ""},
      {"touch Down down", "host picker", ""},
      {"touch Space down", "down Shift, down C, up C, up Shift", ""},
      {"touch Space up", "", ""},
      {"touch Y down", "", ""},
      {"touch Return down", "down Enter, up Enter", ""},
      {"touch Return up", "", ""}}},
    {"the window plays on when hidden; a never-focused window plays on when the focus goes",
     {},
     {{"Right down", "down Right", "Right"},
      {"hidden", "", "Right"},
      {"focus lost", "up Right", ""},
      {"Right up", "", ""}}},
};

TEST(InputRouter, EventSequences) {
    for (const Sequence& sequence : SEQUENCES) {
        // A new sink and a new router for each sequence, so focus, holds, chosen levels and held
        // keys start afresh and the sequences can stand in any order. The sink comes first because
        // the router is built on it and must not outlive it.
        TextSink sink;
        host::InputRouter router(sink, sequence.setup);
        // The steps of a sequence build on one another. A focus loss, for instance, starts a hold
        // after an earlier "focus gained" alone; before that it just lets go of the keys.
        for (const Step& step : sequence.steps) {
            feed(router, step.event);
            // Both checks go on after a failure and print the sequence and the event. Since state
            // carries over, the first failing step of a sequence is the one to look at.
            EXPECT_EQ(sink.take(), step.answers) << sequence.name << ": " << step.event;
            // Compared apart from the answers, because a second source may take over a key without
            // a word: with Left held by keyboard and stick, the keyboard's release says nothing
            // and Left stays held.
            EXPECT_EQ(held_keys(router), step.held) << sequence.name << ": " << step.event;
        }
    }
}

TEST(InputRouter, AScriptedRunPlaysOnWhenTheFocusGoes) {
    host::RouterSetup setup;
    // The one setting that differs from the default. With focus gained and then lost, a default
    // router would add "host hold" to its answers.
    setup.scripted = true;
    TextSink sink;
    host::InputRouter router(sink, setup);
    // Needed for the test to mean anything: without having had the focus, a router does not hold
    // on losing it, scripted or not.
    router.focus_gained();
    router.key(80, true);  // Left
    router.focus_lost();
    // The key is still let go, since its release may never arrive once the focus is elsewhere;
    // just the pause is left out.
    EXPECT_EQ(sink.take(), "down Left, up Left");
    // Asks the router's own state too, so a hold begun without telling the sink would be noticed.
    EXPECT_EQ(router.hold(), host::HostHold::none);
}

}  // namespace
