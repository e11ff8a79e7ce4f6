#pragma once
// The speaker in a browser: the window host's band-limited square wave, rendered on the page's
// thread once a frame and handed to Web Audio. Silent until the page has an audio context,
// which a browser allows only after the first key or click.
#include <cstdint>
#include <memory>
#include <vector>

#include "host/sound/speaker_audio.hpp"
#include "pc/pc.hpp"

namespace host::web {

class WebSpeaker : public pc::SpeakerSink {
  public:
    void speaker_changed(uint64_t cycles, pc::SpeakerState state) override;

    // Once a frame, with emulated time `now_cycles`: starts the sound as soon as the page can play
    // it, and gives the page the samples it asks for.
    void feed(uint64_t now_cycles);

    bool playing() const { return queue_ != nullptr; }

  private:
    // Made when the sound starts: before that, nobody would take the changes off the queue.
    std::unique_ptr<SpeakerQueue> queue_;
    std::vector<int16_t> samples_;
};

}  // namespace host::web
