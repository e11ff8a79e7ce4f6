#pragma once
// --export-video: a recording re-played from power-on, as fast as the host can, into a video
// file with its sound. Frame n of the video shows the screen as it stands at the first tick
// boundary at or after emulated cycle n x pc::cga::FRAME_CYCLES, where the window presents it,
// at the CGA's own 59.92 frames a second (1,193,182 / 19,912); the sound is the speaker through
// the window's renderer, sample s at cycle s x 1,193,182 / 48,000 from the first frame's start,
// so picture and sound stay in step for any length.
#include <cstdint>
#include <optional>
#include <string>

#include "host/options.hpp"

namespace host {

// A point of --from or --to: a tick count ("1200"), or a time ("90s", "1:30", "1:02:03.5").
struct ExportPoint {
    bool is_time = false;
    uint64_t tick = 0;
    double seconds = 0;
};
std::optional<ExportPoint> parse_export_point(const std::string& text);

// The video's size for --scale N (0: 1280 x 960), as the window's at that scale.
struct VideoSize {
    int width, height;
};
VideoSize video_size_for_scale(int scale);

// Writes the video; returns the exit status. Refuses, before any work, an extension other than
// .mp4, .webm and .mkv and a path it cannot write; refuses a recording as --verify refuses it.
// The file appears only when whole: it is written beside, under a temporary name, and renamed.
int run_export_video(const Options& options);

}  // namespace host
