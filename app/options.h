#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

// Every engine option of the command line, with its default.
struct RunSettings {
    // Required.
    std::string config;
    // Playing.
    bool window = false;
    uint32_t scale = 1;
    float render_aspect = 0.0f;
    bool fullscreen = false;
    bool interpolate = false;
    bool interpolate_auto = false;
    bool sync_display = false;
    bool fps = false;
    uint32_t present_path = 0;  // 0 and 1 Vulkan, 2 DXGI flip model
    uint32_t present_mode = 0;  // 0 vsync or fifo, 1 mailbox, 2 immediate
    std::string bindings;
    const char* disc = nullptr;  // the argument text itself
    std::string vmu;
    std::vector<std::filesystem::path> mods;
    int rumble = 100;
    int volume = 100;
    bool soft_clip = false;
    std::string texture_pack;
    std::string dump_textures;
    std::string flash;
    bool no_create_vmu = false;
    bool unthrottled = false;
    bool audio = false;
    bool no_audio = false;
    // How long to run, and reproducing a run.
    uint64_t max_frames = 0;
    uint64_t max_seconds = 0;
    bool stop_on_ta = false;
    uint64_t rtc_seed = 0;
    std::string press;
    // Reporting what happened.
    std::string report;
    std::string suggest_config;
    std::string dump_ta;
    uint64_t dump_ta_frame = 0;
    uint64_t dump_ta_at_frame = 0;
    uint32_t dump_ta_count = 1;
    std::string dump_vram;
    std::string dump_aram;
    std::string dump_flash;
    std::string dump;
    std::set<uint64_t> screenshot_at;
    bool screenshot_presented = false;
    uint64_t capture_at = 0;
    std::string wav;
    uint64_t sample = 0;
    std::string sample_file;
    std::string profile;
    uint32_t profile_interval = 1000;
    // Comparing runs, and development switches.
    std::string write_hash;
    std::string write_log;
    uint64_t write_log_first = 0;
    uint64_t write_log_count = 0;
    bool mask_segment = false;
    bool interpret = false;
    bool replay = false;
    bool replay_self_check = false;
    std::string replay_only;
    bool validation = false;
    bool framebuffer_writeback = false;
};

// Prints the usage text with the program name, then every extension's own section.
void usage(const char* program, FILE* out);

// Lets every registered extension rewrite the arguments; with none, argc and argv stay as given.
void prepare_arguments(int& argc, char**& argv);

// Parses the options into settings. Returns -1 to go on with the run, or the exit code to end
// with (0 after the usage text, 2 after a command-line error, its message already printed).
int parse_command_line(int argc, char** argv, RunSettings& settings);
