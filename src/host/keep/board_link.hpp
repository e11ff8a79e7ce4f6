#pragma once
// Sending a finished game to a score board (formation-board): which board URLs are accepted,
// the recording cut at the game's end, the answer in words, and the POST itself (libcurl, where
// the build found it), on a thread of its own for the window. Nothing is ever sent unless the
// player named a board; what is sent is the recording alone, with the initials typed in it.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace host {

// A board is https://HOST[:PORT][/PATH]; plain http only to this machine (127.0.0.1, localhost,
// [::1]), where nothing crosses a network. A user or password in the URL is refused, as are a
// query, a fragment, spaces and control bytes. False with `error` saying why.
bool check_board_url(std::string_view url, std::string& error);

// Where a recording goes: the board's /api/games, with ?game=N when a game is named.
std::string submit_url(std::string_view board, std::optional<int> game);

// The recording of a run as far as `stop_tick`: every line up to it (the header, the seed, the
// events at or before it), the run's own stop line left out, then "stop STOP_TICK". Lines that
// are only a comment are left out: the recorder's first names the file, and so the player's home.
std::string recording_up_to(std::string_view recording, uint64_t stop_tick);

// The recording as it is sent from a file: the same, without the lines that are only a comment.
std::string without_comment_lines(std::string_view recording);

struct BoardReply {
    bool queued = false;  // 202 with an id
    std::string text;     // "queued as 12" or why not, for the player
};

// The board's answer to a POST in words: the id it was queued as, or its "error", or what went
// wrong with the exchange itself.
BoardReply board_reply(long status, std::string_view body);

// Whether this build can send at all (libcurl was found when it was built).
bool board_client_built();

// POSTs `recording` to `board` (checked first), waiting for the answer; at most `timeout_s`.
BoardReply post_recording(const std::string& board, const std::string& recording,
                          std::optional<int> game, long timeout_s = 30);

// One sending at a time on a thread of its own, so that whoever asks never waits on the network;
// `done` is called on that thread with the answer. A second send while one is under way is
// refused (false). The destructor waits for the one under way.
class BoardSender {
  public:
    BoardSender() = default;
    BoardSender(const BoardSender&) = delete;
    BoardSender& operator=(const BoardSender&) = delete;
    ~BoardSender();
    bool send(std::string board, std::string recording, std::optional<int> game,
              std::function<void(const BoardReply&)> done);
    bool busy() const;

  private:
    mutable std::mutex mutex_;
    bool busy_ = false;
    std::thread thread_;
};

}  // namespace host
