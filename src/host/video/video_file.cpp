/*
 * Writes pictures and mono 16-bit samples into a video file through FFmpeg's libraries. open()
 * sets up the container, both encoders and the reusable frames, and must succeed before anything
 * else is called. Each picture is drawn into the planes that next_frame() lends and is sent by
 * write_frame(), while write_samples() gathers samples until they fill an audio frame. Both paths
 * end in Impl::send, which moves the finished packets into the file at once. finish() empties the
 * encoders and completes the file; without it the video has no trailer.
 */
#include "host/video/video_file.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cctype>
#include <cstring>
#include <thread>
#include <vector>

namespace host {
namespace {

std::string av_message(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The names are string literals, so the pointers stay valid however the struct is copied.
struct ContainerCodecs {
    const char* format;  // FFmpeg's name of the container
    const char* video;   // its encoders' names
    const char* audio;
};

ContainerCodecs codecs_for(VideoContainer container) {
    switch (container) {
        case VideoContainer::mp4:
            return {"mp4", "libx264", "aac"};
        case VideoContainer::webm:
            return {"webm", "libvpx-vp9", "libopus"};
        // Matroska marks the padding of Opus's last frame, so its sound ends with the picture.
        case VideoContainer::mkv:
            return {"matroska", "libx264", "libopus"};
    }
    // Reached only by a value that is none of the enumerators.
    return {"mp4", "libx264", "aac"};
}

// The encoders' speed settings: the picture is mostly still and of few colours, so the fastest
// presets lose little, and every core may encode.
void tune_video(AVCodecContext* codec, VideoContainer container) {
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of one.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    if (container == VideoContainer::webm) {
        // These are the encoder's private options and must be set before avcodec_open2. Their
        // results are not checked, so an encoder build that lacks one runs with its default.
        av_opt_set(codec->priv_data, "deadline", "realtime", 0);
        av_opt_set_int(codec->priv_data, "cpu-used", 8, 0);
        av_opt_set_int(codec->priv_data, "row-mt", 1, 0);
        // A base-two logarithm: 2 asks for up to four tile columns, which can be encoded in
        // parallel.
        av_opt_set_int(codec->priv_data, "tile-columns", 2, 0);
        av_opt_set_int(codec->priv_data, "crf", 32, 0);
        // With a rate of zero libvpx takes crf as a constant quality; any other rate would act as
        // a cap on it.
        codec->bit_rate = 0;
        codec->thread_count = cores;
        return;
    }
    av_opt_set(codec->priv_data, "preset", "superfast", 0);
    av_opt_set(codec->priv_data, "crf", "20", 0);
    codec->thread_count = 0;  // x264 picks its own
}

}  // namespace

// Goes by the extension alone, in any case, so "a.MP4" is an mp4. A dot before the last slash
// belongs to a folder, so "clips.v2/out" has no extension and gives nothing.
std::optional<VideoContainer> container_for_path(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = path.substr(dot + 1);
    // tolower is undefined for negative values, which a plain char may hold, hence the cast to
    // unsigned char first.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "mp4") return VideoContainer::mp4;
    if (extension == "webm") return VideoContainer::webm;
    if (extension == "mkv") return VideoContainer::mkv;
    return {};
}

// Owns the FFmpeg objects. The pointers start null and the free functions accept null, so the
// destructor can clean up after an open() that failed at any step. The two streams belong to
// `format` and are freed with it.
struct VideoFile::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* video_stream = nullptr;
    AVStream* audio_stream = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    // Frames and samples sent so far. As each encoder's time base is one frame or one sample,
    // these counts are the timestamps themselves.
    int64_t frames = 0;
    int64_t samples = 0;
    int frame_size = 1024;         // samples an audio frame
    std::vector<int16_t> waiting;  // samples not yet a whole audio frame
    bool header_written = false;

    ~Impl() {
        av_frame_free(&picture);
        av_frame_free(&sound);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (format != nullptr) {
            // Still open only if finish() did not get as far as closing it, since avio_closep also
            // sets the pointer to null.
            if (format->pb != nullptr) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Everything the encoder has ready, into the file.
    bool drain(AVCodecContext* codec, AVStream* stream, std::string& error) {
        for (;;) {
            // EAGAIN means the encoder wants more input before it gives another packet, and EOF
            // that it has been flushed. Both are normal ends of the loop.
            const int got = avcodec_receive_packet(codec, packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
            if (got < 0) {
                error = "the encoder failed: " + av_message(got);
                return false;
            }
            // The encoder counts in its own time base, but writing the header may have given the
            // stream another, so the timestamps are converted for each packet.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Orders the packets of both streams by time before writing. It takes over the
            // packet's data and leaves the packet blank, ready for the next round.
            const int written = av_interleaved_write_frame(format, packet);
            if (written < 0) {
                error = "cannot write the video: " + av_message(written);
                return false;
            }
        }
    }

    // A null frame tells the encoder that no more input will come, and the drain then collects all
    // it still held. Draining after each frame also keeps the encoder's output from filling up and
    // blocking the next one.
    bool send(AVCodecContext* codec, AVStream* stream, AVFrame* frame, std::string& error) {
        const int sent = avcodec_send_frame(codec, frame);
        if (sent < 0 && sent != AVERROR_EOF) {
            error = "the encoder refused a frame: " + av_message(sent);
            return false;
        }
        return drain(codec, stream, error);
    }

    // `count` waiting samples as one audio frame, in the encoder's sample format.
    bool send_samples(int count, std::string& error) {
        // The encoder may still hold a reference to the last sound buffer; writing into it then
        // would change samples not yet encoded.
        const int ready = av_frame_make_writable(sound);
        if (ready < 0) {
            error = "no room for the sound: " + av_message(ready);
            return false;
        }
        // Equal to frame_size except for the last frame from finish(), which may be shorter. It
        // must not be larger, as the buffer was allocated for frame_size samples.
        sound->nb_samples = count;
        const int16_t* in = waiting.data();
        // open() accepts only the four formats handled here. With one channel, planar and
        // interleaved layouts are the same, so data[0] holds everything.
        switch (audio->sample_fmt) {
            case AV_SAMPLE_FMT_S16:
            case AV_SAMPLE_FMT_S16P:
                std::memcpy(sound->data[0], in, sizeof(int16_t) * static_cast<size_t>(count));
                break;
            default: {  // AV_SAMPLE_FMT_FLT or FLTP: mono is the same in either
                float* out = reinterpret_cast<float*>(sound->data[0]);
                // Scales to the range from -1 to just below 1: -32768 becomes -1.0 and 16384
                // becomes 0.5.
                for (int i = 0; i < count; ++i) out[i] = static_cast<float>(in[i]) / 32768.0f;
            }
        }
        sound->pts = samples;
        samples += count;
        // The samples have been copied into the frame by now, so they can be dropped whatever the
        // encoder answers.
        waiting.erase(waiting.begin(), waiting.begin() + count);
        return send(audio, audio_stream, sound, error);
    }
};

VideoFile::VideoFile() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is a complete type that unique_ptr can delete.
VideoFile::~VideoFile() = default;

// Returns false with `error` set at the first step that fails, and leaves what was already made to
// ~Impl. The file itself is opened near the end, after both encoders have proved usable.
bool VideoFile::open(const std::string& path, VideoContainer container, const VideoShape& shape,
                     std::string& error) {
    Impl& m = *impl_;
    // The encoders' own statistics are not the player's business; their errors are.
    av_log_set_level(AV_LOG_ERROR);
    const ContainerCodecs names = codecs_for(container);
    // Only allocates the context, with the container chosen by name and not guessed from the path.
    int status = avformat_alloc_output_context2(&m.format, nullptr, names.format, path.c_str());
    if (status < 0 || m.format == nullptr) {
        error = std::string("FFmpeg has no ") + names.format + " container: " + av_message(status);
        return false;
    }
    const AVCodec* video_codec = avcodec_find_encoder_by_name(names.video);
    const AVCodec* audio_codec = avcodec_find_encoder_by_name(names.audio);
    if (video_codec == nullptr || audio_codec == nullptr) {
        error = std::string("FFmpeg's libraries here have no ") +
                (video_codec == nullptr ? names.video : names.audio) + " encoder";
        return false;
    }
    // Some containers keep the codec's parameters once in the file's header and not in the stream.
    // The encoder has to know this before it is opened, so the flag is set ahead of each
    // avcodec_open2.
    const bool global_header = (m.format->oformat->flags & AVFMT_GLOBALHEADER) != 0;

    m.video = avcodec_alloc_context3(video_codec);
    m.video->width = shape.width;
    m.video->height = shape.height;
    // One unit is one frame, the inverse of the frame rate, so the timestamp of a picture is
    // simply its number.
    m.video->time_base = {shape.frame_rate_denominator, shape.frame_rate_numerator};
    m.video->framerate = {shape.frame_rate_numerator, shape.frame_rate_denominator};
    m.video->pix_fmt = AV_PIX_FMT_YUV420P;
    m.video->sample_aspect_ratio = {1, 1};
    // These tags tell a player how to read the planes; they convert nothing, so they have to agree
    // with the way the planes are filled.
    m.video->color_range = AVCOL_RANGE_MPEG;
    m.video->colorspace = AVCOL_SPC_BT709;
    m.video->color_primaries = AVCOL_PRI_BT709;
    m.video->color_trc = AVCOL_TRC_BT709;
    // A key frame at least every ten seconds: 10 x 1,193,182 / 19,912 gives 599 frames.
    m.video->gop_size = 10 * shape.frame_rate_numerator / shape.frame_rate_denominator;
    if (global_header) m.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    tune_video(m.video, container);
    status = avcodec_open2(m.video, video_codec, nullptr);
    if (status < 0) {
        error = std::string("cannot open the ") + names.video + " encoder: " + av_message(status);
        return false;
    }

    m.audio = avcodec_alloc_context3(audio_codec);
    m.audio->sample_rate = shape.sample_rate_hz;
    av_channel_layout_default(&m.audio->ch_layout, 1);
    m.audio->sample_fmt = AV_SAMPLE_FMT_NONE;
    // The first of the formats our mono 16-bit samples convert to that the encoder takes.
    for (const AVSampleFormat* f = audio_codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f) {
        if (*f == AV_SAMPLE_FMT_S16 || *f == AV_SAMPLE_FMT_S16P || *f == AV_SAMPLE_FMT_FLT ||
            *f == AV_SAMPLE_FMT_FLTP) {
            m.audio->sample_fmt = *f;
            break;
        }
    }
    // Still unset when the loop found no match, or when the encoder lists no formats at all.
    if (m.audio->sample_fmt == AV_SAMPLE_FMT_NONE) {
        error = std::string("the ") + names.audio + " encoder takes no sample format we make";
        return false;
    }
    m.audio->bit_rate = 96000;
    m.audio->time_base = {1, shape.sample_rate_hz};
    if (global_header) m.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    status = avcodec_open2(m.audio, audio_codec, nullptr);
    if (status < 0) {
        error = std::string("cannot open the ") + names.audio + " encoder: " + av_message(status);
        return false;
    }

    m.video_stream = avformat_new_stream(m.format, nullptr);
    m.audio_stream = avformat_new_stream(m.format, nullptr);
    if (m.video_stream == nullptr || m.audio_stream == nullptr) {
        error = "cannot add the video's streams";
        return false;
    }
    // Copied only after avcodec_open2, which fills in the codec's header data that the container
    // needs.
    avcodec_parameters_from_context(m.video_stream->codecpar, m.video);
    avcodec_parameters_from_context(m.audio_stream->codecpar, m.audio);
    // A wish, not a guarantee: avformat_write_header may choose another time base, which drain()
    // allows for.
    m.video_stream->time_base = m.video->time_base;
    m.video_stream->avg_frame_rate = m.video->framerate;
    m.audio_stream->time_base = m.audio->time_base;

    m.picture = av_frame_alloc();
    m.sound = av_frame_alloc();
    m.packet = av_packet_alloc();
    m.picture->format = AV_PIX_FMT_YUV420P;
    m.picture->width = shape.width;
    m.picture->height = shape.height;
    m.picture->color_range = AVCOL_RANGE_MPEG;
    m.picture->colorspace = AVCOL_SPC_BT709;
    if (av_frame_get_buffer(m.picture, 0) < 0) {
        error = "no room for a picture";
        return false;
    }
    // Black, until the first frame draws.
    for (int plane = 0; plane < 3; ++plane) {
        // In 4:2:0 the two colour planes have half the rows of the brightness plane.
        const int rows = plane == 0 ? shape.height : shape.height / 2;
        // In the limited range, 16 is black and 128 is no colour. linesize may include padding
        // beyond the width, so whole lines are filled.
        std::memset(m.picture->data[plane], plane == 0 ? 16 : 128,
                    static_cast<size_t>(m.picture->linesize[plane]) * static_cast<size_t>(rows));
    }
    m.sound->format = m.audio->sample_fmt;
    m.sound->sample_rate = m.audio->sample_rate;
    av_channel_layout_copy(&m.sound->ch_layout, &m.audio->ch_layout);
    // Known only once the encoder is open: AAC takes 1024 samples at a time, Opus at its usual 20
    // ms takes 960 at 48 kHz. Zero means that any size will do, and the default stands.
    if (m.audio->frame_size > 0) m.frame_size = m.audio->frame_size;
    // Set before the buffer is allocated, because it decides the buffer's size.
    m.sound->nb_samples = m.frame_size;
    if (av_frame_get_buffer(m.sound, 0) < 0) {
        error = "no room for the sound";
        return false;
    }

    status = avio_open(&m.format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (status < 0) {
        error = "cannot write " + path + ": " + av_message(status);
        return false;
    }
    status = avformat_write_header(m.format, nullptr);
    if (status < 0) {
        error = "cannot write the video's header: " + av_message(status);
        return false;
    }
    // From here on finish() may write a trailer, which needs a header before it.
    m.header_written = true;
    return true;
}

// Lends the planes of the one picture used for all frames, still holding what was last drawn, so a
// caller need only redraw what changed. The pointers may differ after each write_frame, so they
// have to be fetched anew for each frame. Null planes mean failure.
YuvPlanes VideoFile::next_frame(std::string& error) {
    Impl& m = *impl_;
    // The encoder may still hold the last frame; then this copies it, as it must.
    const int ready = av_frame_make_writable(m.picture);
    if (ready < 0) {
        error = "no room for a picture: " + av_message(ready);
        return {{nullptr, nullptr, nullptr}, {0, 0, 0}};
    }
    return {{m.picture->data[0], m.picture->data[1], m.picture->data[2]},
            {m.picture->linesize[0], m.picture->linesize[1], m.picture->linesize[2]}};
}

bool VideoFile::write_frame(std::string& error) {
    Impl& m = *impl_;
    // Timestamps run 0, 1, 2 without gaps, so an unchanged picture has to be written again to take
    // up its time.
    m.picture->pts = m.frames++;
    return m.send(m.video, m.video_stream, m.picture, error);
}

bool VideoFile::write_samples(std::span<const int16_t> samples, std::string& error) {
    Impl& m = *impl_;
    m.waiting.insert(m.waiting.end(), samples.begin(), samples.end());
    // With a frame size of 1024, a first 801 samples just wait; 801 more make 1602, of which one
    // frame goes out and 578 stay.
    while (static_cast<int>(m.waiting.size()) >= m.frame_size)
        if (!m.send_samples(m.frame_size, error)) return false;
    return true;
}

// To be called once, after the last frame and sample, since a flushed encoder takes no more input.
bool VideoFile::finish(std::string& error) {
    Impl& m = *impl_;
    if (!m.header_written) {
        error = "the video was never opened";
        return false;
    }
    // The loop in write_samples leaves less than one frame here, which goes out as a short last
    // frame. It must be sent before the audio encoder is flushed below.
    if (!m.waiting.empty() && !m.send_samples(static_cast<int>(m.waiting.size()), error))
        return false;
    if (!m.send(m.video, m.video_stream, nullptr, error)) return false;
    if (!m.send(m.audio, m.audio_stream, nullptr, error)) return false;
    // Comes after both flushes, as it writes out the packets still held for interleaving and then
    // the container's closing data.
    const int status = av_write_trailer(m.format);
    if (status < 0) {
        error = "cannot finish the video: " + av_message(status);
        return false;
    }
    // Closing flushes what is still buffered, so a full disk may show only here; the result is
    // checked before the caller keeps the file.
    const int closed = avio_closep(&m.format->pb);
    if (closed < 0) {
        error = "cannot close the video: " + av_message(closed);
        return false;
    }
    return true;
}

}  // namespace host
