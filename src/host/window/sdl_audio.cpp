/*
 * Opens a mono 16-bit SDL output whose callback pulls samples from a SpeakerQueue, which is
 * created only once a device has opened, so a null queue tells callers that the game is silent.
 */
#include "host/window/sdl_audio.hpp"

#include <string>

#include "host/run/report.hpp"

namespace host {
namespace {

constexpr int SAMPLE_RATE_HZ = 48000;
constexpr int AUDIO_BLOCK_SAMPLES = 512;  // 10.7 ms: with the render delay, under 30 ms

}  // namespace

void Audio::open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        report(std::string("no audio device (") + SDL_GetError() + "): the game runs silent");
        return;
    }
    SDL_AudioSpec want{};
    want.freq = SAMPLE_RATE_HZ;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = AUDIO_BLOCK_SAMPLES;
    want.callback = &Audio::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device takes.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        report(std::string("no audio device (") + SDL_GetError() + "): the game runs silent");
        return;
    }
    // The device opens paused, so the queue exists before the callback first uses it, unchecked.
    // Unpausing must stay last.
    queue_ = std::make_unique<SpeakerQueue>(have.freq, have.samples,
                                            SpeakerQueue::FRAME_AHEAD_MARGIN_SECONDS);
    SDL_PauseAudioDevice(device_, 0);
}

void Audio::close() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    // Zeroing the handle lets the destructor call this again after an explicit close.
    device_ = 0;
}

void Audio::pause(bool paused) {
    if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void Audio::callback(void* self, Uint8* stream, int bytes) {
    auto* audio = static_cast<Audio*>(self);
    // SDL counts bytes: 512 mono samples of 16 bits arrive as 1024.
    audio->queue_->fill({reinterpret_cast<int16_t*>(stream), static_cast<size_t>(bytes / 2)});
}

}  // namespace host
