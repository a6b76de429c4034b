// The controller and the memory-card save, once a frame.
#ifndef TESTDISC_PAD_H
#define TESTDISC_PAD_H

#include "scene.h"

struct pad_counts {
    unsigned polls;         // frames whose controller read completed
    unsigned moves;         // frames that moved the player
    unsigned saves;         // saves written
    unsigned save_due;      // A was newly pressed: save with the next poll
    unsigned last_pressed;  // the buttons held at the last poll, a bit set for each
};
extern struct pad_counts pad;

int pad_frame(unsigned frame, struct player* p);

#endif
