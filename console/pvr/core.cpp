/*
 * Routes the game's accesses to the graphics core by address: registers, TA FIFO, YUV converter or
 * direct texture writes. TA words gather in ta_staging until a 32-byte block is complete, and
 * ta_block then records and tracks it. A write to STARTRENDER passes the recorded words to
 * render_hook and schedules an event, whose completion raises the render interrupts. ta_reset
 * empties the recorded list, so the words stay available after a render starts until the game
 * resets the TA or begins new lists.
 */
#include "console/pvr/core.h"

namespace korvid::pvr {

namespace {

struct RegisterDefault {
    std::uint32_t offset;
    std::uint32_t value;
};

// Registers not named here start at zero.
constexpr RegisterDefault register_defaults[] = {
    {reg::id, 0x17FD11DB},
    {reg::revision, 0x00000011},
    {reg::softreset, 0x00000007},
    {reg::fpu_param_cfg, 0x0007DF77},
    {reg::half_offset, 0x00000007},
    {reg::isp_feed_cfg, 0x00402000},
    {reg::sdram_refresh, 0x00000020},
    {reg::sdram_arb_cfg, 0x0000001F},
    {reg::sdram_cfg, 0x15F28997},
    {reg::vo_control, 0x00000108},
    {reg::vo_startx, 0x0000009D},
    {reg::vo_starty, 0x00150015},
    {reg::scaler_ctl, 0x00000400},
    {reg::fb_burstctrl, 0x00090639},
    {reg::pt_alpha_ref, 0x000000FF},
};

// Holly normal interrupt raised at the end of each list type.
constexpr unsigned end_of_list_irq[list_count] = {
    holly::irq::opaque_end,          holly::irq::opaque_mod_end,    holly::irq::translucent_end,
    holly::irq::translucent_mod_end, holly::irq::punch_through_end,
};

// These offsets belong to the Spg object, which answers their reads and takes their writes; regs
// holds no live value for them.
bool is_spg_register(std::uint32_t offset) {
    return (offset >= reg::spg_first && offset <= reg::spg_last) || offset == reg::spg_status;
}

}  // namespace

Core::Core(sched::Scheduler& scheduler, holly::Intc& holly_intc, Spg& spg, korvid::Memory& memory)
    : render_base_cycles(200000),
      render_cycles_per_word(4),
      scheduler(scheduler),
      holly_intc(holly_intc),
      spg(spg),
      memory(memory) {
    for (const RegisterDefault& d : register_defaults) regs[d.offset >> 2] = d.value;
    // The bound keeps list numbers without an interrupt from indexing past the table. The lambda
    // captures this, so the object must stay at one address.
    end_of_list = [this](std::uint32_t list) {
        if (list < list_count) this->holly_intc.raise(end_of_list_irq[list]);
    };
    render_event =
        scheduler.add("pvr-render", [this](std::uint64_t, std::uint64_t) { render_done(); });
}

Core::~Core() = default;

std::uint32_t Core::read(std::uint32_t address, std::uint32_t size) {
    // Only registers can be read back; the FIFO windows return 0.
    if (address < reg::base || address >= reg::base + reg::block_size) return 0;
    std::uint32_t offset = address - reg::base;
    if (is_spg_register(offset)) return spg.read(address, size);
    return regs[offset >> 2];
}

void Core::write(std::uint32_t address, std::uint32_t value, std::uint32_t size) {
    if (address >= reg::base && address < reg::base + reg::block_size) {
        write_register(address - reg::base, value, size);
    } else if (address >= reg::ta_fifo_lo && address < reg::yuv_lo) {
        std::uint32_t index = (address >> 2) & 7;
        // A write to 0x1000001C has index 7 and sends the block at 0x10000000, so the game has to
        // write the words in ascending order.
        ta_staging[index] = value;
        // The eighth word completes a block with whatever the other staging words hold.
        if (index == 7) write_block(address & ~std::uint32_t{0x1F}, ta_staging.data());
    } else if (address >= reg::yuv_lo && address < reg::texture_lo) {
        write_yuv(value);
    } else if (address >= reg::texture_lo && address < reg::fifo_hi) {
        ++texture_words;
        // Keeps the offset within the 16 MB window, aligned to a word: 0x11001234 becomes
        // 0x04001234.
        memory.write32(reg::vram64_base | (address & 0x00FFFFFC), value);
    }
}

void Core::write_block(std::uint32_t address, const std::uint32_t* words) {
    if (address < reg::ta_fifo_lo || address >= reg::yuv_lo) {
        mem::MmioHandler::write_block(address, words);
        return;
    }
    // The hook runs once per Core, before its first block is tracked.
    if (!first_ta_seen) {
        first_ta_seen = true;
        if (first_ta_hook) first_ta_hook();
    }
    ta_block(words);
    // The parameter write pointer moves by the block's 32 bytes, even when ta_block drops the
    // words for lack of room.
    regs[reg::ta_itp_current >> 2] += 32;
}

void Core::write_register(std::uint32_t offset, std::uint32_t value, std::uint32_t size) {
    // Called ahead of the routing below, so writes that are ignored or passed to the Spg are seen
    // too.
    watch_register_write(offset, value, size, renders);
    std::uint32_t& word = regs[offset >> 2];
    if (is_spg_register(offset)) {
        spg.write(reg::base + offset, value, size);
        return;
    }
    switch (offset) {
        case reg::id:
        case reg::revision:
        case reg::ta_yuv_tex_cnt:
            return;
        case reg::softreset:
            word = value;
            if (value & 1) ta_reset();
            return;
        case reg::startrender:
            schedule_render();
            return;
        case reg::fb_r_ctrl: {
            // Compared before word is overwritten, so the Spg hears only of real changes to the
            // clock bit.
            bool changed = ((word ^ value) & reg::fb_r_ctrl_vclk_div) != 0;
            word = value;
            if (changed) spg.set_clock((value & reg::fb_r_ctrl_vclk_div) != 0);
            return;
        }
        case reg::fb_r_sof1:
            word = value & 0x00FFFFFC;
            // Counts writes, including those that repeat the same address.
            ++frame_swaps;
            return;
        case reg::fb_r_sof2:
            word = value & 0x00FFFFFC;
            return;
        case reg::fb_w_sof1:
        case reg::fb_w_sof2:
            word = value & 0x01FFFFFC;
            return;
        case reg::ta_list_init:
            // Without bit 31 the write does nothing. With it, both pointers return to the start
            // addresses the game set earlier, so those registers must be written first.
            if (value & reg::ta_list_init_go) {
                ++list_inits;
                ta_reset();
                regs[reg::ta_next_opb >> 2] = regs[reg::ta_next_opb_init >> 2];
                regs[reg::ta_itp_current >> 2] = regs[reg::ta_isp_base >> 2];
            }
            return;
        case reg::ta_yuv_tex_base:
        case reg::ta_yuv_tex_ctrl:
            word = value;
            // Restarts the converter, discarding a partly gathered macroblock.
            yuv_bytes = 0;
            yuv_macroblock = 0;
            regs[reg::ta_yuv_tex_cnt >> 2] = 0;
            return;
        case reg::ta_list_cont:
            // Unlike TA_LIST_INIT, this leaves the write pointers where they are.
            ta_reset();
            return;
        default:
            word = value;
            return;
    }
}

void Core::write_yuv(std::uint32_t value) {
    ++yuv_words;
    for (std::uint32_t i = 0; i < 4; ++i) {
        // The low byte goes first: 0x44332211 is stored as 11, 22, 33, 44.
        yuv_buffer[yuv_bytes++] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    // 384 is a multiple of 4, so the count meets it exactly after 96 words and the buffer cannot
    // overrun.
    if (yuv_bytes == yuv_macroblock_bytes) {
        yuv_bytes = 0;
        yuv_block();
    }
}

void Core::ta_reset() {
    list_type = list_none;
    ta_state = 0;
    list_stats = {};
    ta_words.clear();
}

void Core::schedule_render() {
    ++renders;
    if (render_hook) render_hook(ta_words);
    // The time grows with the list: 1,000 words take 200,000 + 4 * 1,000 = 204,000 cycles.
    scheduler.schedule(render_event, render_base_cycles + render_cycles_per_word * ta_words.size());
}

void Core::render_done() {
    ++renders_done;
    holly_intc.raise(holly::irq::render_tsp);
    holly_intc.raise(holly::irq::render_isp);
    holly_intc.raise(holly::irq::render_video);
}

}  // namespace korvid::pvr
