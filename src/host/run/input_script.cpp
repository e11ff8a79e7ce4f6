/*
 * Turns the text of an input script into key events and plays them back by tick.
 * parse_input_script takes the text line by line, splits each into words and handles the
 * recording, stop, seed and high-score lines; the rest go to parse_event, which expands an action
 * into presses and releases. The helpers throw ParseError on bad input, and the line loop catches
 * it and adds the line number. The events are sorted by tick at the end, an order ScriptPlayer
 * relies on as it walks the list once.
 */
#include "host/run/input_script.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "host/input/key_names.hpp"
#include "host/keep/file_access.hpp"

namespace host {
namespace {

// Stays inside this file: the helpers that throw it are called within the try block of
// parse_input_script, which turns it into the caller's `error`.
struct ParseError {
    std::string message;
};

// One line split into words; a double-quoted string is one word (kept with its quotes), with
// \" and \\ as escapes. A # outside quotes ends the line.
std::vector<std::string> split_words(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == '#') break;
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        std::string word;
        if (c == '"') {
            // The opening quote stays on the word, which is how parse_event tells a typed string
            // from a key name.
            word += '"';
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                // A backslash before anything but a quote or another backslash is an ordinary
                // character: \n stays as a backslash and an n.
                if (d == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
                    word += line[i++];
                } else if (d == '"') {
                    closed = true;
                    break;
                } else {
                    word += d;
                }
            }
            if (!closed) throw ParseError{"the quoted string has no closing \""};
            word += '"';
            // A space, a comment or the end of the line must follow, so "ab"c is refused instead
            // of being read as two words.
            if (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) &&
                line[i] != '#')
                throw ParseError{"text straight after the closing \""};
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) &&
                   line[i] != '#')
                word += line[i++];
        }
        words.push_back(word);
    }
    return words;
}

// A key with its modifiers, outermost first: Ctrl+Shift+A is {Ctrl, Shift} and A.
struct Chord {
    std::vector<pc::PcKey> modifiers;
    pc::PcKey key;
};

// Peels off one modifier at each plus sign until none is left or the text starts with one.
// "Ctrl+Shift+A" gives Ctrl, then Shift, then the key A; "Ctrl+" leaves an empty text and is
// refused below.
Chord parse_chord(std::string_view text) {
    Chord chord{};
    for (;;) {
        size_t plus = text.find('+');
        // A lone "+" or a trailing one is no key name; "Ctrl+" names nothing.
        if (plus == std::string_view::npos || plus == 0) break;
        std::string_view prefix = text.substr(0, plus);
        std::optional<pc::PcKey> modifier = pc_key_named(prefix);
        // Compared by scan code, with extended keys ruled out, so an extended key that shares the
        // scan code of left Ctrl does not pass as a modifier.
        bool is_modifier =
            modifier && !modifier->extended &&
            (modifier->scan == PC_LEFT_CTRL.scan || modifier->scan == PC_LEFT_SHIFT.scan);
        if (!is_modifier) throw ParseError{"unknown modifier \"" + std::string(prefix) + "\""};
        chord.modifiers.push_back(*modifier);
        text.remove_prefix(plus + 1);
    }
    if (text.empty()) throw ParseError{"a key name is missing after the modifier"};
    std::optional<pc::PcKey> key = pc_key_named(text);
    if (!key) throw ParseError{"unknown key \"" + std::string(text) + "\""};
    chord.key = *key;
    return chord;
}

// Modifiers go down before the key, so they are already held when the key arrives. The events
// share one tick and rely on their order in the list, which the stable sort keeps.
void add_chord_press(std::vector<KeyEvent>& events, uint64_t tick, const Chord& chord) {
    for (pc::PcKey m : chord.modifiers) events.push_back({tick, m, true});
    events.push_back({tick, chord.key, true});
}

// Releases in the reverse order of the presses: the key, then its modifiers.
void add_chord_release(std::vector<KeyEvent>& events, uint64_t tick, const Chord& chord) {
    events.push_back({tick, chord.key, false});
    for (auto m = chord.modifiers.rbegin(); m != chord.modifiers.rend(); ++m)
        events.push_back({tick, *m, false});
}

// Tests before adding, since an unsigned sum would wrap round to a small tick and sort the event
// to the front.
uint64_t later(uint64_t tick, uint64_t delta) {
    if (tick > UINT64_MAX - delta) throw ParseError{"the tick is too large"};
    return tick + delta;
}

// `previous_tick`: the tick of the event line before, which "+N" counts from.
void parse_event(const std::vector<std::string>& words, uint64_t previous_tick,
                 std::vector<KeyEvent>& events) {
    // "+N": N ticks after the event line before (0 before the first), the compact form a
    // shared link carries; the plain form names every tick.
    const bool delta = words[0].size() > 1 && words[0][0] == '+';
    // A lone "+" is too short to count as a delta, so it goes to parse_unsigned whole and is
    // refused as a tick.
    std::optional<uint64_t> tick =
        parse_unsigned(delta ? std::string_view(words[0]).substr(1) : words[0], UINT64_MAX);
    if (!tick) throw ParseError{"\"" + words[0] + "\" is not a tick number"};
    // Counts from the tick written on the line before, not from its last release: after "100 tap
    // A", which lets go at 103, "+1" means 101.
    if (delta) tick = later(previous_tick, *tick);
    if (words.size() < 2) throw ParseError{"an action (down, up, tap or type) is missing"};
    const std::string& action = words[1];
    if (words.size() < 3) throw ParseError{"a key is missing after \"" + action + "\""};
    if (words.size() > 3) throw ParseError{"unexpected \"" + words[3] + "\" after the key"};
    const std::string& key = words[2];

    if (action == "type") {
        if (key.size() < 2 || key.front() != '"')
            throw ParseError{"type takes a quoted string, as in type \"abc\""};
        std::string_view text(key);
        text = text.substr(1, text.size() - 2);
        // Each character is a tap of its own: "ab" typed at 100 presses a at 100, releases it at
        // 103, presses b at 106 and releases it at 109. A shifted character has its own Shift
        // press and release around it. When the event limit is passed, the loop just returns, and
        // the caller's count check reports the error.
        uint64_t t = *tick;
        for (char c : text) {
            // Checked as the string is typed: a long one would fill memory before its line ends.
            if (events.size() > MAX_SCRIPT_EVENTS) return;
            std::optional<TypedKey> typed = pc_key_for_character(c);
            if (!typed) throw ParseError{std::string("cannot type the character '") + c + "'"};
            Chord chord{};
            if (typed->shifted) chord.modifiers.push_back(PC_LEFT_SHIFT);
            chord.key = typed->key;
            add_chord_press(events, t, chord);
            add_chord_release(events, later(t, TAP_HOLD_TICKS), chord);
            t = later(t, TYPE_SPACING_TICKS);
        }
        return;
    }
    // front() is valid here, because split_words makes no empty words.
    if (key.front() == '"') throw ParseError{"only type takes a quoted string"};
    Chord chord = parse_chord(key);
    // The key stays held until a later "up" line; nothing here checks that one follows.
    if (action == "down") {
        add_chord_press(events, *tick, chord);
    } else if (action == "up") {
        add_chord_release(events, *tick, chord);
    } else if (action == "tap") {
        add_chord_press(events, *tick, chord);
        add_chord_release(events, later(*tick, TAP_HOLD_TICKS), chord);
    } else {
        throw ParseError{"unknown action \"" + action + "\" (down, up, tap or type)"};
    }
}

// Checks the shape of the line only. The version and the digest are handed on as text, not
// compared with this build's.
RecordingHeader parse_recording_line(const std::vector<std::string>& words) {
    if (words.size() != 5 || words[1] != "formation" || words[3] != "course")
        throw ParseError{"a recording line reads \"recording formation VERSION course DIGEST\""};
    const std::string& digest = words[4];
    const bool hex = digest.size() == 16 && std::all_of(digest.begin(), digest.end(), [](char c) {
                         return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                     });
    if (!hex) throw ParseError{"the course digest must be 16 hex digits, not \"" + digest + "\""};
    return RecordingHeader{words[2], digest};
}

KeptScore parse_high_score(const std::vector<std::string>& words) {
    const char* usage =
        "high-score takes the points and the initials' bytes in hex, as in "
        "high-score 12345 414243";
    if (words.size() != 3) throw ParseError{usage};
    std::optional<uint64_t> points = parse_unsigned(words[1], MAX_POINTS);
    if (!points || *points % POINTS_PER_UNIT != 0)
        throw ParseError{"\"" + words[1] + "\" is not a score the game can make (0 to " +
                         std::to_string(MAX_POINTS) + ", a multiple of 5)"};
    if (words[2].size() != 6) throw ParseError{usage};
    KeptScore score;
    // The score is kept in units, not points: at 5 points a unit, 12345 becomes 2469. The multiple
    // test above makes the division exact.
    score.units = static_cast<uint16_t>(*points / POINTS_PER_UNIT);
    for (size_t i = 0; i < 3; ++i) {
        // Two digits make one byte: "414243" is cut into 41, 42 and 43, which give A, B and C.
        std::optional<uint64_t> byte = parse_unsigned("0x" + words[2].substr(2 * i, 2), 0xFF);
        if (!byte || !std::isxdigit(static_cast<unsigned char>(words[2][2 * i])) ||
            !storable_initial(static_cast<unsigned char>(*byte)))
            throw ParseError{"\"" + words[2] + "\" are not three initials the entry can store"};
        score.initials[i] = static_cast<char>(*byte);
    }
    return score;
}

}  // namespace

// The whole text must be the number: signs, spaces and trailing characters give nothing, as does a
// value too large for 64 bits. "0x1F" gives 31, "010" gives 10 because a leading zero does not
// mean octal, and a bare "0x" is refused.
std::optional<uint64_t> parse_unsigned(std::string_view text, uint64_t max) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
    return value;
}

std::optional<InputScript> parse_input_script(std::istream& in, std::string& error) {
    std::string text(std::istreambuf_iterator<char>(in), {});
    return parse_input_script(std::string_view(text), error);
}

std::optional<InputScript> parse_input_script(std::string_view text, std::string& error) {
    InputScript script;
    if (text.size() > SCRIPT_CAP_BYTES) {
        error = "larger than " + std::to_string(SCRIPT_CAP_BYTES / MEGABYTE) + " MB";
        return std::nullopt;
    }
    // As every reader of a named file does (check_text): a byte-order mark is not the text.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // Line numbers start at 1, so 0 in these line variables means that no such line has been seen.
    int seed_line = 0;
    int stop_line = 0;
    int last_event_line = 0;
    int latest_event_line = 0;
    uint64_t last_line_tick = 0;     // the tick written on the last event line
    uint64_t latest_event_tick = 0;  // the latest event so far, a tap's release included
    bool first = true;
    int high_score_line = 0;
    std::string line;
    size_t next_line = 0;
    for (int number = 1; next_line < text.size(); ++number) {
        // The last line may lack its newline: find() then returns npos, the end is clamped to the
        // text's size, and next_line passes it, which ends the loop.
        const size_t end = std::min(text.find('\n', next_line), text.size());
        line.assign(text.substr(next_line, end - next_line));
        next_line = end + 1;
        try {
            // Drops the carriage return of a file with Windows line ends.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.find('\0') != std::string::npos)
                throw ParseError{"a NUL byte (\\x00): not a text file"};
            std::vector<std::string> words = split_words(line);
            // Blank and comment lines leave `first` set, so a recording line may come after them.
            if (words.empty()) continue;
            const bool is_first = first;
            first = false;
            if (words[0] == "recording") {
                if (!is_first) throw ParseError{"the recording line must be the first line"};
                script.recording = parse_recording_line(words);
                continue;
            }
            // This also refuses a second stop line.
            if (stop_line != 0)
                throw ParseError{"nothing may follow the stop on line " +
                                 std::to_string(stop_line)};
            if (words[0] == "stop") {
                if (words.size() != 2) throw ParseError{"stop takes one tick, as in stop 5000"};
                std::optional<uint64_t> tick = parse_unsigned(words[1], UINT64_MAX);
                if (!tick) throw ParseError{"\"" + words[1] + "\" is not a tick number"};
                // Measured against the latest event, releases included: after "100 tap A", "stop
                // 102" is refused because the release falls at 103, while "stop 103" is accepted.
                if (last_event_line != 0 && *tick < latest_event_tick)
                    throw ParseError{"the stop at tick " + words[1] +
                                     " comes before the event on line " +
                                     std::to_string(latest_event_line)};
                stop_line = number;
                script.stop_tick = *tick;
                continue;
            }
            if (words[0] == "seed") {
                if (words.size() != 2) throw ParseError{"seed takes one number, as in seed 1234"};
                std::optional<uint64_t> seed = parse_unsigned(words[1], 0xFFFF);
                if (!seed) throw ParseError{"the seed must be a number from 0 to 65535"};
                if (seed_line != 0)
                    throw ParseError{"a second seed (the first is on line " +
                                     std::to_string(seed_line) + ")"};
                seed_line = number;
                script.seed = static_cast<uint16_t>(*seed);
                continue;
            }
            if (words[0] == "high-score") {
                if (high_score_line != 0)
                    throw ParseError{"a second high-score (the first is on line " +
                                     std::to_string(high_score_line) + ")"};
                high_score_line = number;
                script.high_score = parse_high_score(words);
                continue;
            }
            // Marks where this line's events begin, since parse_event appends to the list shared
            // by the whole script.
            const size_t before = script.events.size();
            parse_event(words, last_line_tick, script.events);
            // A bound on what a script may ask for: a long typed string makes many events.
            if (script.events.size() > MAX_SCRIPT_EVENTS)
                throw ParseError{"more than " + std::to_string(MAX_SCRIPT_EVENTS) +
                                 " key events in the script"};
            // Such a line leaves last_line_tick alone, so a "+N" on the next line counts from the
            // event line before it.
            if (script.events.size() == before) continue;  // an empty typed string
            // The first event a line adds carries the line's own tick, with a "+N" already worked
            // out.
            const uint64_t tick = script.events[before].tick;
            // Compared with the tick written on the line before, not with its releases, so a
            // recording may press another key while a tap is still held. Equal ticks pass too.
            if (script.recording && last_event_line != 0 && tick < last_line_tick)
                throw ParseError{"tick " + std::to_string(tick) + " goes back before tick " +
                                 std::to_string(last_line_tick) + " of line " +
                                 std::to_string(last_event_line)};
            last_event_line = number;
            last_line_tick = tick;
            for (size_t i = before; i < script.events.size(); ++i) {
                // An earlier line can reach further than a later one: after "100 type "ab"", which
                // ends at 109, a line at 105 leaves the latest event where it was.
                if (script.events[i].tick < latest_event_tick) continue;
                latest_event_tick = script.events[i].tick;
                latest_event_line = number;
            }
        } catch (const ParseError& e) {
            // The message quotes the line's words: escaped, and never a file's worth.
            error = "line " + std::to_string(number) + ": " + shown_text(e.message, 200);
            return std::nullopt;
        }
    }
    // Lines may come in any order; events of one tick keep the order they were written in.
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const KeyEvent& a, const KeyEvent& b) { return a.tick < b.tick; });
    return script;
}

ScriptPlayer::ScriptPlayer(std::vector<KeyEvent> events) : events_(std::move(events)) {}

// Events of ticks that were skipped are delivered late instead of lost, as the loop takes all that
// are due up to `tick`. Each goes out once unless rewind() is called.
void ScriptPlayer::deliver_due(uint64_t tick) {
    deliver_due(tick, [](const KeyEvent& e) {
        if (e.press) {
            pc::key_press(e.key);
        } else {
            pc::key_release(e.key);
        }
    });
}

}  // namespace host
