/*
 * Keeps the window's last volume, size and full screen in a small TOML file and brings them back.
 * Reading goes from the path to the text to parse_window_state, which refuses a file with any
 * unknown or out-of-range entry instead of taking part of it. Writing formats the state, first
 * reads what is already at the path to learn whether it has to be kept aside, then puts the new
 * file in place with a rename.
 */
#include "host/keep/window_state.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <toml++/toml.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace host {
namespace {

// Only a TOML integer counts, so 80.0 and "80" are refused. The bounds are tested on TOML's 64-bit
// value before the cast, so a huge number cannot wrap into the range.
bool read_int(const toml::node& node, int lowest, int highest, std::optional<int>& out) {
    const auto* value = node.as_integer();
    if (value == nullptr || value->get() < lowest || value->get() > highest) return false;
    out = static_cast<int>(value->get());
    return true;
}

std::string range(int lowest, int highest) {
    return " must be a whole number from " + std::to_string(lowest) + " to " +
           std::to_string(highest);
}

}  // namespace

std::optional<WindowState> parse_window_state(std::string_view text, const std::string& name,
                                              std::string& error) {
    toml::table document;
    try {
        document = toml::parse(text, name);
    } catch (const toml::parse_error& e) {
        error = name + ":" + std::to_string(e.source().begin.line) + ": " +
                std::string(e.description());
        return std::nullopt;
    }
    auto fail = [&](const toml::source_region& where, const std::string& what) {
        error = name + ":" + std::to_string(where.begin.line) + ": " + what;
        return std::nullopt;
    };
    WindowState state;
    // toml++ keeps a table sorted by key, so [sound] is checked before [window] whatever their
    // order in the file, and the first fault said need not be the topmost one.
    for (auto&& [section, node] : document) {
        const toml::table* table = node.as_table();
        if (table == nullptr || (section != "window" && section != "sound")) {
            std::string what = "unknown section \"";
            what.append(section.str()).append("\" (a state file has [window] and [sound])");
            return fail(section.source(), what);
        }
        for (auto&& [key, value] : *table) {
            std::string what = "[";
            what.append(section.str()).append("] ").append(key.str());
            if (section == "sound" && key == "volume") {
                if (!read_int(value, 0, 100, state.volume))
                    return fail(value.source(), what + range(0, 100));
            } else if (section == "window" && (key == "width" || key == "height")) {
                if (!read_int(value, MIN_WINDOW_SIDE, MAX_WINDOW_SIDE,
                              key == "width" ? state.width : state.height))
                    return fail(value.source(), what + range(MIN_WINDOW_SIDE, MAX_WINDOW_SIDE));
            } else if (section == "window" && key == "fullscreen") {
                const auto* flag = value.as_boolean();
                if (flag == nullptr) return fail(value.source(), what + " must be true or false");
                state.fullscreen = flag->get();
            } else {
                return fail(key.source(), "unknown field " + what);
            }
        }
    }
    // A size is both sides or neither.
    if (state.width.has_value() != state.height.has_value())
        return fail(document.source(), "[window] width and height go together");
    return state;
}

std::string format_window_state(const WindowState& state) {
    std::string text =
        "# How the window was left: written by formation when a window closes, never read but by\n"
        "# it. The settings file (formation.toml) is yours; this one is not: delete it to start\n"
        "# afresh.\n";
    // The width stands for the whole size here, as parse_window_state lets a size through only
    // with both sides. An empty state gives the comment lines alone, which parse back to an empty
    // state.
    if (state.width || state.fullscreen) {
        text += "\n[window]\n";
        if (state.width) text += "width = " + std::to_string(*state.width) + "\n";
        if (state.height) text += "height = " + std::to_string(*state.height) + "\n";
        if (state.fullscreen)
            text += std::string("fullscreen = ") + (*state.fullscreen ? "true" : "false") + "\n";
    }
    if (state.volume) text += "\n[sound]\nvolume = " + std::to_string(*state.volume) + "\n";
    return text;
}

WindowState read_window_state_file(const std::string& path, std::string& message) {
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) return {};
    // Opening something like a named pipe could wait for ever, so anything but a regular file is
    // turned away before the open.
    if (!std::filesystem::is_regular_file(path, ignored)) {
        message = path + ": not a regular file";
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A failed open leaves in failed without end of file. An empty file is no error: it parses to
    // an empty state.
    if (!in && !in.eof()) {
        message = path + ": cannot read it";
        return {};
    }
    std::optional<WindowState> state = parse_window_state(text.str(), path, message);
    return state.value_or(WindowState{});
}

bool write_window_state_file(const std::string& path, const WindowState& state,
                             std::string& message) {
    namespace fs = std::filesystem;
    std::error_code error;
    // A failure here is not looked at, because mkstemp below then fails as well and gives the
    // reason.
    fs::create_directories(fs::path(path).parent_path(), error);
    std::string unread;
    // The state read is dropped; only the message counts. A missing or readable file leaves unread
    // empty and is simply replaced further down.
    if (fs::exists(path, error) && (read_window_state_file(path, unread), !unread.empty())) {
        // What cannot be read is kept, not written over: a new name, never over another.
        for (int n = 1; n < 1000; ++n) {
            const std::string aside = path + ".damaged-" + std::to_string(n);
            // link refuses a name that exists, where rename would replace it: with .damaged-1
            // taken, errno is EEXIST and the loop tries .damaged-2.
            if (::link(path.c_str(), aside.c_str()) == 0) {
                ::unlink(path.c_str());
                break;
            }
            if (errno != EEXIST) break;
        }
    }
    // In the same folder as the target, so that the rename stays within one file system. mkstemp
    // writes the real name over the X's, and rename and unlink use it.
    std::string temporary = path + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        message = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const std::string text = format_window_state(state);
    // Flushed before the rename, so the new name never points at contents still waiting to be
    // written. A short write counts as a failure.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
              ::fsync(fd) == 0;
    // close stands first so that it runs even when the write failed.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        message = "cannot write " + path + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace host
