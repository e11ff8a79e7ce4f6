#pragma once
// The window's export of the recording it replays: the program itself, run again as
// `formation --export-video`, beside the window, so that the export re-plays the recording on a
// PC of its own while this one goes on. Its progress comes back as lines on a pipe.
#include <optional>
#include <string>
#include <vector>

#include "host/options.hpp"

namespace host {

class VideoJob {
  public:
    VideoJob() = default;
    ~VideoJob();  // an export still running is stopped; it leaves no file
    VideoJob(const VideoJob&) = delete;
    VideoJob& operator=(const VideoJob&) = delete;

    // The arguments that export `options.replay_path` to `out` as the window shows it.
    static std::vector<std::string> export_arguments(const Options& options,
                                                     const std::string& out);
    // The next formation-NNN.mp4 free in `folder` (made if missing), or "" with `error`.
    static std::string next_video_path(const std::string& folder, std::string& error);

    // Runs `program` with `arguments`; false, with `error`, when it cannot, or one still runs.
    bool start(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& out, std::string& error);
    bool running() const { return child_ > 0; }
    // What to tell the player since the last look: "exporting 45 %", then "saved NAME" or
    // "no video: see the terminal"; nothing when nothing changed.
    std::optional<std::string> poll();

  private:
    void read_progress();
    int child_ = -1;
    int pipe_ = -1;
    std::string out_, pending_;
    int percent_ = -1, shown_percent_ = -1;
};

}  // namespace host
