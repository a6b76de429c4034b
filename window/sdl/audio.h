#pragma once

// Audio playback through SDL2, part of the program's thin layer over SDL: nothing outside this
// folder includes SDL's headers.

#include <cstdint>
#include <string>

namespace korvid::sdl {

// The default playback device in queue mode, fed signed 16-bit little-endian interleaved
// samples; SDL plays the queue on its own thread. Owns one reference on SDL's audio subsystem
// while open.
class AudioDevice {
public:
    AudioDevice() = default;
    ~AudioDevice() { close(); }
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Starts SDL's audio subsystem, opens the device at `rate` Hz with a device buffer of
    // `buffer_frames` and starts playback. On failure `error` names the SDL call and SDL's
    // reason, and the device stays closed.
    bool open(int rate, int channels, std::uint16_t buffer_frames, std::string& error);
    void close();
    bool is_open() const { return id_ != 0; }

    // Appends bytes to the playback queue; the result is SDL's (0, or negative on failure).
    int queue(const void* data, std::uint32_t bytes);
    // Bytes waiting in the playback queue.
    std::uint32_t queued_bytes() const;

private:
    std::uint32_t id_ = 0;
};

}  // namespace korvid::sdl
