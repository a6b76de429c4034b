#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "console/core/holly_intc.h"
#include "console/core/mmio.h"
#include "console/core/scheduler.h"
#include "console/core/spg.h"
#include "console/pvr/registers.h"
#include "guest/runtime/memory.h"

namespace korvid::pvr {

// List types as the TA's parameter control words number them.
enum ListType : std::uint32_t {
    list_opaque = 0,
    list_opaque_mod = 1,
    list_translucent = 2,
    list_translucent_mod = 3,
    list_punch_through = 4,
    list_count = 5,
    list_none = 7,  // no list open
};

// The PowerVR2 as the game's code observes it: registers, the TA FIFO with its raw word list,
// the YUV converter and the direct texture path; it does not draw.
class Core : public mem::MmioHandler {
public:
    struct ListStats {
        std::uint32_t polygons = 0;
        std::uint32_t sprites = 0;
        std::uint32_t modifier_volumes = 0;
        std::uint32_t vertices = 0;
        std::uint32_t parameters = 0;
        std::uint32_t ends = 0;
    };

    // Eight megabytes of words, the most a frame's lists can occupy in video memory.
    static constexpr std::size_t ta_word_limit = 2 * 1024 * 1024;
    static constexpr std::uint32_t yuv_macroblock_bytes = 384;

    Core(sched::Scheduler& scheduler, holly::Intc& holly_intc, Spg& spg, korvid::Memory& memory);
    ~Core() override;
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    std::uint32_t read(std::uint32_t address, std::uint32_t size) override;
    void write(std::uint32_t address, std::uint32_t value, std::uint32_t size) override;
    void write_block(std::uint32_t address, const std::uint32_t* words) override;

    // Follows one 32-byte TA block through the parameter tracker.
    void ta_block(const std::uint32_t* words);
    // STARTRENDER: hands the word list to the render hook and schedules render done.
    void schedule_render();
    // Converts the gathered 4:2:0 macroblock into UYVY texels in video memory.
    void yuv_block();
    void ta_reset();

    std::function<void(std::uint32_t list)> end_of_list;
    std::array<ListStats, list_count> list_stats{};
    std::uint64_t ta_blocks = 0;
    std::uint64_t other_params = 0;
    std::uint32_t list_type = list_none;
    std::vector<std::uint32_t> ta_words;
    std::uint32_t ta_state = 0;
    std::function<void()> first_ta_hook;
    std::function<void(const std::vector<std::uint32_t>& words)> render_hook;

    std::uint64_t renders = 0;
    std::uint64_t renders_done = 0;
    std::uint64_t frame_swaps = 0;
    std::uint64_t yuv_words = 0;
    std::uint64_t texture_words = 0;
    std::uint64_t list_inits = 0;
    // Blocks tracked but not kept because the word list had reached ta_word_limit.
    std::uint64_t ta_blocks_dropped = 0;

    const std::uint64_t render_base_cycles;
    const std::uint64_t render_cycles_per_word;

    std::array<std::uint8_t, yuv_macroblock_bytes> yuv_buffer{};
    std::uint32_t yuv_bytes = 0;
    std::uint32_t yuv_macroblock = 0;

    sched::Scheduler& scheduler;
    holly::Intc& holly_intc;
    Spg& spg;
    korvid::Memory& memory;

    std::array<std::uint32_t, reg::words> regs{};
    std::array<std::uint32_t, 8> ta_staging{};
    std::int32_t render_event = -1;
    bool first_ta_seen = false;

private:
    void write_register(std::uint32_t offset, std::uint32_t value, std::uint32_t size);
    void write_yuv(std::uint32_t value);
    void render_done();
};

// Prints the KORVID_PVR_WATCH line for a register write when its offset is watched.
void watch_register_write(std::uint32_t offset, std::uint32_t value, std::uint32_t size,
                          std::uint64_t renders);

}  // namespace korvid::pvr
