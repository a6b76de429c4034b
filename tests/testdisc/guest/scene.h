// The scene's pieces: video-memory layout, the parameter stream it builds every frame and the
// player's state.
#ifndef TESTDISC_SCENE_H
#define TESTDISC_SCENE_H

#include "scene_layout.h"
#include "testdisc.h"

// Video memory, as 32-bit view addresses: the TA's parameter and object-list buffers and the
// region array from 0, the background plane's parameter, then two framebuffers of 640 x 480
// RGB565. The textures sit above them in the 64-bit view (scene_layout.h).
#define SCENE_ISP_BASE 0x000000u
#define SCENE_ISP_LIMIT 0x0F0000u
#define SCENE_OL_BASE 0x100000u
#define SCENE_OL_LIMIT 0x180000u
#define SCENE_REGION_BASE 0x180000u
#define BACKGROUND_PARAM 0x1F0000u
#define SCENE_FRAMEBUFFER(n) (0x200000u + 0xA0000u * (n))

// A frame's parameter words, appended in the order the TA takes them.
#define STREAM_WORDS 2048
struct stream {
    unsigned* words;
    unsigned count;
};
void stream_add(struct stream* s, const unsigned* w, unsigned n);

// The player, as the controller moves it.
struct player {
    int x;
    int y;
};

// textures.c: the textures, palette, fog table and background plane; 0 when a transfer failed.
int set_up_scene_memory(void);

// scene_lists.c: the frame's lists. The opaque list goes to `opaque`; the opaque modifier-volume,
// translucent and punch-through lists follow each other in `rest`.
void build_lists(unsigned frame, const struct player* p, struct stream* opaque,
                 struct stream* rest);

#endif
