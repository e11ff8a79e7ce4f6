#pragma once
// The speaker through an SDL audio device; silent (and saying so once) when there is none.
#include <SDL.h>

#include <memory>

#include "host/sound/speaker_audio.hpp"

namespace host {

class Audio {
  public:
    ~Audio() { close(); }
    void open();
    void close();
    SpeakerQueue* queue() { return queue_.get(); }
    // While the host holds emulated time, the speaker holds its peace.
    void pause(bool paused);

  private:
    static void callback(void* self, Uint8* stream, int bytes);
    SDL_AudioDeviceID device_ = 0;
    std::unique_ptr<SpeakerQueue> queue_;
};

}  // namespace host
