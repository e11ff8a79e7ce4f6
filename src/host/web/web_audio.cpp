#include "host/web/web_audio.hpp"

#include <algorithm>

#include "host/web/page_bridge.hpp"

namespace host::web {
namespace {

// About one frame and a bit: the render delay must cover the samples of one feed, so that every
// change they span is queued before they are rendered.
constexpr int BLOCK_SECONDS_DIVISOR = 50;  // 20 ms
// More than this at once (after a stall) is not worth rendering: the page skips ahead.
constexpr int MAX_SAMPLES_PER_FEED_DIVISOR = 10;  // 100 ms

}  // namespace

void WebSpeaker::speaker_changed(uint64_t cycles, pc::SpeakerState state) {
    if (queue_) queue_->speaker_changed(cycles, state);
}

void WebSpeaker::feed(uint64_t now_cycles) {
    if (!queue_) {
        int rate = page::audio_sample_rate();
        if (rate <= 0) return;
        queue_ = std::make_unique<SpeakerQueue>(rate, rate / BLOCK_SECONDS_DIVISOR);
        samples_.resize(static_cast<size_t>(rate / MAX_SAMPLES_PER_FEED_DIVISOR));
        // The tone that sounds now, so that a tune already under way is heard.
        queue_->speaker_changed(now_cycles, pc::speaker_state());
    }
    queue_->publish_time(now_cycles);
    int wanted = std::min(page::audio_samples_wanted(), static_cast<int>(samples_.size()));
    if (wanted <= 0) return;
    queue_->fill(std::span(samples_).first(static_cast<size_t>(wanted)));
    page::audio_push(samples_.data(), wanted);
}

}  // namespace host::web
