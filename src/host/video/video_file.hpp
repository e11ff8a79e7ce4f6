#pragma once
// A video file with its sound, through FFmpeg's libraries: the container and codecs that the
// file's extension names, pictures handed over as 4:2:0 planes at one constant frame rate, and
// mono 16-bit samples. Nothing of FFmpeg shows here, so the export's logic builds without it.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace host {

enum class VideoContainer { mp4, webm, mkv };

// The container a file name's extension asks for (case blind): .mp4, .webm or .mkv.
std::optional<VideoContainer> container_for_path(const std::string& path);

struct VideoShape {
    int width, height;         // even
    int frame_rate_numerator;  // frames per second as a fraction
    int frame_rate_denominator;
    int sample_rate_hz;
};

// Where the picture of one frame goes before it is encoded: 8-bit Y, then U and V at half the
// width and height, each with its own pitch in bytes.
struct YuvPlanes {
    uint8_t* planes[3];
    int pitches[3];
};

class VideoFile {
  public:
    VideoFile();
    ~VideoFile();  // a file not finished is left as it is: the caller removes it
    VideoFile(const VideoFile&) = delete;
    VideoFile& operator=(const VideoFile&) = delete;

    // Opens `path` (written at once, in `container`'s format). False, with `error`, when the
    // codecs or the file cannot be opened.
    bool open(const std::string& path, VideoContainer container, const VideoShape& shape,
              std::string& error);
    // The planes of the next frame, holding the last frame's picture: change what changed.
    YuvPlanes next_frame(std::string& error);
    bool write_frame(std::string& error);  // the next frame, as it stands
    bool write_samples(std::span<const int16_t> samples, std::string& error);
    bool finish(std::string& error);  // flush everything, close

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace host
