#include "window/sdl/audio.h"

#include <SDL.h>

namespace korvid::sdl {

bool AudioDevice::open(int rate, int channels, std::uint16_t buffer_frames, std::string& error) {
    close();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("SDL_InitSubSystem(audio): ") + SDL_GetError();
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
        error = std::string("SDL_OpenAudioDevice: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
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
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int AudioDevice::queue(const void* data, std::uint32_t bytes) {
    return id_ != 0 ? SDL_QueueAudio(id_, data, bytes) : -1;
}

std::uint32_t AudioDevice::queued_bytes() const {
    return id_ != 0 ? SDL_GetQueuedAudioSize(id_) : 0;
}

std::uint64_t AudioDevice::ticks_ms() {
    return SDL_GetTicks64();
}

}  // namespace korvid::sdl
