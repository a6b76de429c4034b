#pragma once

#include <cstdint>

// PowerVR register offsets from 0x005F8000 and the address windows of the core.
namespace korvid::pvr::reg {

inline constexpr std::uint32_t base = 0x005F8000;  // register block: 0x005F8000-0x005F9FFF
inline constexpr std::uint32_t block_size = 0x2000;
inline constexpr std::uint32_t words = block_size / 4;

inline constexpr std::uint32_t id = 0x000;              // ID: chip identification, read only
inline constexpr std::uint32_t revision = 0x004;        // REVISION: chip revision, read only
inline constexpr std::uint32_t softreset = 0x008;       // SOFTRESET: bit 0 resets the TA
inline constexpr std::uint32_t startrender = 0x014;     // STARTRENDER: any write starts a render
inline constexpr std::uint32_t param_base = 0x020;      // PARAM_BASE: parameter buffer base
inline constexpr std::uint32_t fb_r_ctrl = 0x044;       // FB_R_CTRL: bit 23 doubles the pixel clock
inline constexpr std::uint32_t fb_w_ctrl = 0x048;       // FB_W_CTRL: render target pack mode
inline constexpr std::uint32_t fb_w_linestride = 0x04C; // FB_W_LINESTRIDE: render line stride
inline constexpr std::uint32_t fb_r_sof1 = 0x050;       // FB_R_SOF1: displayed field 1 address
inline constexpr std::uint32_t fb_r_sof2 = 0x054;       // FB_R_SOF2: displayed field 2 address
inline constexpr std::uint32_t fb_r_size = 0x05C;       // FB_R_SIZE: displayed line length, lines
inline constexpr std::uint32_t fb_w_sof1 = 0x060;       // FB_W_SOF1: render target 1 address
inline constexpr std::uint32_t fb_w_sof2 = 0x064;       // FB_W_SOF2: render target 2 address
inline constexpr std::uint32_t fb_x_clip = 0x068;       // FB_X_CLIP: render target columns
inline constexpr std::uint32_t fb_y_clip = 0x06C;       // FB_Y_CLIP: render target lines
inline constexpr std::uint32_t fpu_shad_scale = 0x074;  // FPU_SHAD_SCALE: modifier-volume shadow
inline constexpr std::uint32_t fpu_param_cfg = 0x07C;   // FPU_PARAM_CFG
inline constexpr std::uint32_t half_offset = 0x080;     // HALF_OFFSET
inline constexpr std::uint32_t isp_backgnd_d = 0x088;   // ISP_BACKGND_D: background depth (float)
inline constexpr std::uint32_t isp_backgnd_t = 0x08C;   // ISP_BACKGND_T: background parameter tag
inline constexpr std::uint32_t isp_feed_cfg = 0x098;    // ISP_FEED_CFG
inline constexpr std::uint32_t sdram_refresh = 0x0A0;   // SDRAM_REFRESH
inline constexpr std::uint32_t sdram_arb_cfg = 0x0A4;   // SDRAM_ARB_CFG
inline constexpr std::uint32_t sdram_cfg = 0x0A8;       // SDRAM_CFG
inline constexpr std::uint32_t fog_col_ram = 0x0B0;     // FOG_COL_RAM: table fog colour
inline constexpr std::uint32_t fog_col_vert = 0x0B4;    // FOG_COL_VERT: per-vertex fog colour
inline constexpr std::uint32_t fog_density = 0x0B8;     // FOG_DENSITY: mantissa 15-8, exponent 7-0
inline constexpr std::uint32_t spg_first = 0x0C8;       // SPG_HBLANK_INT: first SPG register
inline constexpr std::uint32_t spg_last = 0x0E3;        // last byte of SPG_WIDTH
inline constexpr std::uint32_t text_control = 0x0E4;    // TEXT_CONTROL: stride width bits 4-0
inline constexpr std::uint32_t vo_control = 0x0E8;      // VO_CONTROL
inline constexpr std::uint32_t vo_startx = 0x0EC;       // VO_STARTX
inline constexpr std::uint32_t vo_starty = 0x0F0;       // VO_STARTY
inline constexpr std::uint32_t scaler_ctl = 0x0F4;      // SCALER_CTL
inline constexpr std::uint32_t pal_ram_ctrl = 0x108;    // PAL_RAM_CTRL: palette entry format
inline constexpr std::uint32_t spg_status = 0x10C;      // SPG_STATUS: answered by the SPG
inline constexpr std::uint32_t fb_burstctrl = 0x110;    // FB_BURSTCTRL
inline constexpr std::uint32_t pt_alpha_ref = 0x11C;    // PT_ALPHA_REF
inline constexpr std::uint32_t ta_isp_base = 0x128;     // TA_ISP_BASE: object parameter base
inline constexpr std::uint32_t ta_next_opb = 0x134;     // TA_NEXT_OPB: next object pointer block
inline constexpr std::uint32_t ta_itp_current = 0x138;  // TA_ITP_CURRENT: parameter write pointer
inline constexpr std::uint32_t ta_list_init = 0x144;    // TA_LIST_INIT: bit 31 starts new lists
inline constexpr std::uint32_t ta_yuv_tex_base = 0x148;   // TA_YUV_TEX_BASE: YUV output address
inline constexpr std::uint32_t ta_yuv_tex_ctrl = 0x14C;   // TA_YUV_TEX_CTRL: size in macroblocks
inline constexpr std::uint32_t ta_yuv_tex_cnt = 0x150;    // TA_YUV_TEX_CNT: macroblocks done
inline constexpr std::uint32_t ta_list_cont = 0x160;      // TA_LIST_CONT: continue the lists
inline constexpr std::uint32_t ta_next_opb_init = 0x164;  // TA_NEXT_OPB_INIT
inline constexpr std::uint32_t fog_table = 0x200;         // FOG_TABLE: 128 entries
inline constexpr std::uint32_t fog_table_entries = 128;
inline constexpr std::uint32_t palette_ram = 0x1000;      // PALETTE_RAM: 1024 entries
inline constexpr std::uint32_t palette_entries = 1024;

inline constexpr std::uint32_t fb_r_ctrl_vclk_div = 1u << 23;  // FB_R_CTRL: pixel clock select
inline constexpr std::uint32_t ta_list_init_go = 1u << 31;     // TA_LIST_INIT: start

// The FIFO windows mapped at 0x10000000-0x12000000.
inline constexpr std::uint32_t ta_fifo_lo = 0x10000000;  // TA polygon FIFO
inline constexpr std::uint32_t yuv_lo = 0x10800000;      // YUV converter
inline constexpr std::uint32_t texture_lo = 0x11000000;  // direct texture path
inline constexpr std::uint32_t fifo_hi = 0x12000000;
inline constexpr std::uint32_t vram64_base = 0x04000000;  // 64-bit video-memory access area

}  // namespace korvid::pvr::reg
