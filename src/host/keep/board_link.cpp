/*
 * Sends a game's recording to a score board over HTTP and words the answer for the player. The
 * free functions work on text alone: they check the board's address, build the address to post to,
 * trim a recording and turn a status and body into a BoardReply. BoardSender posts on its own
 * thread, one game at a time, with busy_ under the mutex deciding whether a new send may start.
 */
#include "host/keep/board_link.hpp"

#include <cctype>
#include <charconv>
#include <nlohmann/json.hpp>

#include "host/keep/file_access.hpp"

namespace host {
namespace {

bool starts_with_no_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

bool same_no_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && starts_with_no_case(a, b);
}

// The tick a recording's line starts with, if it is an event line.
std::optional<uint64_t> line_tick(std::string_view line) {
    size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    uint64_t tick = 0;
    const auto [end, failed] =
        std::from_chars(line.data() + start, line.data() + line.size(), tick);
    if (failed != std::errc() || end == line.data() + start) return std::nullopt;
    return tick;
}

bool is_comment_line(std::string_view line) {
    const size_t start = line.find_first_not_of(" \t");
    return start != std::string_view::npos && line[start] == '#';
}

bool is_stop_line(std::string_view line) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) return false;
    line.remove_prefix(start);
    return line.substr(0, 4) == "stop" && (line.size() == 4 || line[4] == ' ' || line[4] == '\t' ||
                                           line[4] == '\r' || line[4] == '#');
}

}  // namespace

// Checks run from the whole address down to its parts, stopping at the first failure with `error`
// set; on success `error` is left as it was.
bool check_board_url(std::string_view url, std::string& error) {
    const std::string shown = "the board URL \"" + shown_text(url) + "\"";
    for (const char c : url) {
        // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative and pass for
        // control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte == 0x7F) {
            error = shown + " holds a space or a control character";
            return false;
        }
    }
    bool secure = true;
    if (starts_with_no_case(url, "https://")) {
        url.remove_prefix(8);
    } else if (starts_with_no_case(url, "http://")) {
        secure = false;
        url.remove_prefix(7);
    } else {
        error = shown + " is not an https:// address";
        return false;
    }
    if (url.find_first_of("?#") != std::string_view::npos) {
        error = shown + " has a query or a fragment; give the board's address alone";
        return false;
    }
    // Without a slash, find() gives npos and the whole rest is the authority. An @ further on, in
    // the path, is therefore allowed.
    const std::string_view authority = url.substr(0, url.find('/'));
    if (authority.find('@') != std::string_view::npos) {
        error = shown + " holds a user or a password; the board takes no credentials";
        return false;
    }
    // The host, without its port: a bracketed IPv6 address, or up to the colon.
    std::string_view host_name = authority;
    std::string_view port;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            error = shown + " has an unclosed [ in its host";
            return false;
        }
        // The brackets stay part of the host, since an IPv6 address has colons of its own:
        // "[::1]:8080" splits into "[::1]" and ":8080".
        host_name = authority.substr(0, close + 1);
        port = authority.substr(close + 1);
        if (!port.empty() && port.front() != ':') {
            error = shown + " has something after its host's ]";
            return false;
        }
    } else {
        const size_t colon = authority.find(':');
        host_name = authority.substr(0, colon);
        if (colon != std::string_view::npos) port = authority.substr(colon);
    }
    if (host_name.empty()) {
        error = shown + " names no host";
        return false;
    }
    if (!port.empty()) {
        port.remove_prefix(1);
        unsigned number = 0;
        // The number must use up the whole port: "80a" stops early and is refused, as are a lone
        // colon, 0 and 65536.
        const auto [end, failed] = std::from_chars(port.data(), port.data() + port.size(), number);
        if (port.empty() || failed != std::errc() || end != port.data() + port.size() ||
            number == 0 || number > 65535) {
            error = shown + " has a port that is not a number from 1 to 65535";
            return false;
        }
    }
    // Plain http passes only for this machine, whatever the port, as host_name no longer holds it.
    if (!secure && !same_no_case(host_name, "127.0.0.1") && !same_no_case(host_name, "localhost") &&
        host_name != "[::1]") {
        error = shown + " is plain http to another machine; only https is sent over a network";
        return false;
    }
    return true;
}

// Trailing slashes go first, so that a board ending in "/x//" with game 7 gives
// "/x/api/games?game=7".
std::string submit_url(std::string_view board, std::optional<int> game) {
    std::string url(board);
    while (!url.empty() && url.back() == '/') url.pop_back();
    url += "/api/games";
    if (game) url += "?game=" + std::to_string(*game);
    return url;
}

// The stop tick itself is kept: with stop_tick 100, events at 90 and 100 stay and one at 101 goes.
// Old stop lines are dropped, leaving just the "stop 100" added at the end. Lines that start with
// no tick stay, unless they are comments.
std::string recording_up_to(std::string_view recording, uint64_t stop_tick) {
    std::string cut;
    cut.reserve(recording.size() + 32);
    while (!recording.empty()) {
        const size_t end = recording.find('\n');
        const std::string_view line = recording.substr(0, end);
        recording.remove_prefix(end == std::string_view::npos ? recording.size() : end + 1);
        if (is_stop_line(line) || is_comment_line(line)) continue;
        if (const std::optional<uint64_t> tick = line_tick(line); tick && *tick > stop_tick)
            continue;
        cut.append(line);
        cut += '\n';
    }
    cut += "stop " + std::to_string(stop_tick) + "\n";
    return cut;
}

std::string without_comment_lines(std::string_view recording) {
    std::string kept;
    kept.reserve(recording.size());
    while (!recording.empty()) {
        const size_t end = recording.find('\n');
        const std::string_view line = recording.substr(0, end);
        const bool last = end == std::string_view::npos;
        recording.remove_prefix(last ? recording.size() : end + 1);
        if (is_comment_line(line)) continue;
        kept.append(line);
        // A last line without a newline gets none here either, so a recording without comments
        // comes back byte for byte.
        if (!last) kept += '\n';
    }
    return kept;
}

BoardReply board_reply(long status, std::string_view body) {
    // With exceptions off, a body that is not JSON gives a discarded value, which is no object, so
    // it falls through to the plain answer at the end.
    const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
    const bool object = answer.is_object();
    if (status == 202 && object && answer.contains("id")) {
        const nlohmann::json& id = answer["id"];
        const std::string shown = id.is_string() ? id.get<std::string>() : id.dump();
        return {true, "the board queued the game as " + shown_text(shown, 40) +
                          "; it counts once the board has re-played it"};
    }
    if (object && answer.contains("error") && answer["error"].is_string())
        return {false, "the board refused the game (" + std::to_string(status) +
                           "): " + shown_text(answer["error"].get<std::string>(), 200)};
    return {false, "the board answered " + std::to_string(status) +
                       (body.empty() ? std::string() : ": " + shown_text(body, 100))};
}

BoardSender::~BoardSender() {
    // The thread uses this object's mutex_ and busy_, so it must end before they go.
    if (thread_.joinable()) thread_.join();
}

bool BoardSender::busy() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return busy_;
}

bool BoardSender::send(std::string board, std::string recording, std::optional<int> game,
                       std::function<void(const BoardReply&)> done) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (busy_) return false;
        busy_ = true;
    }
    // A finished thread stays joinable until joined, and assigning over a joinable std::thread
    // ends the program.
    if (thread_.joinable()) thread_.join();  // the last one is over: it said so under the lock
    thread_ = std::thread([this, board = std::move(board), recording = std::move(recording), game,
                           done = std::move(done)] {
        const BoardReply reply = post_recording(board, recording, game);
        done(reply);
        // Cleared only after done() returns, so busy() is still true and send() still refuses
        // while the reply is being handled.
        const std::lock_guard<std::mutex> lock(mutex_);
        busy_ = false;
    });
    return true;
}

}  // namespace host
