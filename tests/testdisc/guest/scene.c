// The scene as a game's main loop plays it: one frame a field, each frame showing the last
// render, reading the controller, moving the player and sending its display lists to the TA
// (the opaque list by store queues, the others by channel-2 DMA) before starting the render.
#include "scene.h"

#include "pad.h"

static void set_up_video(void) {
    REG32(PVR_SOFTRESET) = 1;
    REG32(PVR_SOFTRESET) = 0;
    REG32(PVR_TA_ISP_BASE) = SCENE_ISP_BASE;
    REG32(PVR_TA_ISP_LIMIT) = SCENE_ISP_LIMIT;
    REG32(PVR_TA_OL_BASE) = SCENE_OL_BASE;
    REG32(PVR_TA_OL_LIMIT) = SCENE_OL_LIMIT;
    REG32(PVR_TA_NEXT_OPB_INIT) = SCENE_OL_BASE + 0x40000u;
    REG32(PVR_TA_GLOB_TILE_CLIP) = (14u << 16) | 19u;  // 640 x 480
    // Eight-word object-pointer blocks for the opaque, opaque modifier-volume, translucent and
    // punch-through lists.
    REG32(PVR_TA_ALLOC_CTRL) = 0x00010111u;
    REG32(PVR_PARAM_BASE) = SCENE_ISP_BASE;
    REG32(PVR_REGION_BASE) = SCENE_REGION_BASE;
    REG32(PVR_FB_W_CTRL) = 0x00000001u;  // RGB565
    REG32(PVR_FB_W_LINESTRIDE) = 640 * 2 / 8;
    REG32(PVR_FB_X_CLIP) = 639u << 16;
    REG32(PVR_FB_Y_CLIP) = 479u << 16;
    set_vga_video();
    REG32(PVR_FB_R_SOF1) = SCENE_FRAMEBUFFER(1);
    REG32(PVR_FB_R_CTRL) = FB_R_CTRL_VGA_565;
    REG32(PVR_FPU_SHAD_SCALE) = 0x80;    // shadows halve the colour
    REG32(PVR_PT_ALPHA_REF) = 0x40;
    REG32(PVR_TEXT_CONTROL) = 0;
}

static unsigned opaque_words[STREAM_WORDS] __attribute__((aligned(32)));
static unsigned rest_words[STREAM_WORDS] __attribute__((aligned(32)));

// Sends the frame's lists and renders them into the frame's framebuffer; 0 when a list did not
// end with its interrupt or the render did not finish.
static int render_frame(unsigned frame, const struct player* p) {
    struct stream opaque = {opaque_words, 0};
    struct stream rest = {rest_words, 0};
    build_lists(frame, p, &opaque, &rest);

    unsigned opaque_end = irq.opaque_end + 1, modvol_end = irq.opaque_modvol_end + 1;
    unsigned translucent_end = irq.translucent_end + 1;
    unsigned punch_through_end = irq.punch_through_end + 1;
    unsigned dma_end = irq.ch2_end + 1, render_done = irq.render_done + 1;
    unsigned missing = 0;
    REG32(PVR_TA_LIST_INIT) = 0x80000000u;
    (void)REG32(PVR_TA_LIST_INIT);
    sq_send(TA_FIFO, opaque.words, opaque.count / 8);
    missing += !sleep_until(&irq.opaque_end, opaque_end);
    dma_send(TA_FIFO, rest.words, rest.count / 8);
    missing += !sleep_until(&irq.ch2_end, dma_end);
    REG32(DMAC_CHCR2) = 0;
    missing += !sleep_until(&irq.punch_through_end, punch_through_end);
    missing += irq.opaque_modvol_end != modvol_end;
    missing += irq.translucent_end != translucent_end;

    REG32(PVR_FB_W_SOF1) = SCENE_FRAMEBUFFER(frame & 1);
    REG32(PVR_STARTRENDER) = 0xFFFFFFFFu;
    missing += !sleep_until(&irq.render_done, render_done);
    return missing == 0;
}

void run_scene(void) {
    set_up_video();
    check(set_up_scene_memory(), "scene textures in video memory");
    struct player player = {PLAYER_X, PLAYER_Y};
    unsigned missed = 0, pad_errors = 0, render_errors = 0;
    unsigned renders = irq.render_done;
    unsigned fields = irq.vblank_in;
    for (unsigned frame = 0; frame < SCENE_FRAMES; ++frame) {
        // One frame a field: wake at vertical blank and show the last render.
        if (!sleep_until(&irq.vblank_in, fields + 1) || irq.vblank_in != fields + 1) ++missed;
        fields = irq.vblank_in;
        if (frame > 0) REG32(PVR_FB_R_SOF1) = SCENE_FRAMEBUFFER((frame - 1) & 1);
        if (!pad_frame(frame, &player)) ++pad_errors;
        if (!render_frame(frame, &player)) ++render_errors;
    }
    check_eq("scene: a frame every field", missed, 0);
    check_eq("scene: every frame's lists ended and rendered", render_errors, 0);
    check_eq("scene: renders done", irq.render_done - renders, SCENE_FRAMES);
    check_eq("scene: controller read every frame", pad_errors, 0);
    put_str("PASS scene: the player moved on ");
    put_dec(pad.moves);
    put_str(" frames and ended at ");
    put_dec((unsigned)player.x);
    put_str(", ");
    put_dec((unsigned)player.y);
    put_str("\n");
}
