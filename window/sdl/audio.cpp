/*
 * Plays sound by pushing samples instead of through a callback: open() starts a device that runs
 * at once, queue() appends bytes and queued_bytes() tells how many are left. A nonzero id_ is the
 * one sign of an open device and stands for one reference on the audio subsystem, which close()
 * gives back.
 */
#include "window/sdl/audio.h"

#include <SDL.h>

#include "window/sdl/sdl.h"

namespace korvid::sdl {

bool AudioDevice::open(int rate, int channels, std::uint16_t buffer_frames, std::string& error) {
    close();
    if (init_subsystem(init_audio) != 0) {
        error = "SDL_InitSubSystem(audio): " + sdl::error();
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(channels);
    want.samples = buffer_frames;
    want.callback = nullptr;  // queue mode
    // No changes allowed: SDL converts to whatever the device plays.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (id == 0) {
        error = "SDL_OpenAudioDevice: " + sdl::error();
        // The subsystem reference taken above is returned here because close() does nothing while
        // id_ is 0.
        quit_subsystem(init_audio);
        return false;
    }
    id_ = id;
    SDL_PauseAudioDevice(id_, 0);
    return true;
}

void AudioDevice::close() {
    if (id_ == 0) return;
    SDL_CloseAudioDevice(id_);
    id_ = 0;
    quit_subsystem(init_audio);
}

int AudioDevice::queue(const void* data, std::uint32_t bytes) {
    return id_ != 0 ? SDL_QueueAudio(id_, data, bytes) : -1;
}

std::uint32_t AudioDevice::queued_bytes() const {
    return id_ != 0 ? SDL_GetQueuedAudioSize(id_) : 0;
}

}  // namespace korvid::sdl
