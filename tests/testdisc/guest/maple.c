// The Maple bus: transfer lists, a controller poll with the devices on port A, and the memory
// card's block write and read-back.
#include "testdisc.h"

#define FN_VIBRATION 0x00010000u

static unsigned frames[256] __attribute__((aligned(32)));
unsigned replies[8][REPLY_WORDS] __attribute__((aligned(32)));
static unsigned frame_words;
static unsigned* last_entry;

void list_start(void) {
    frame_words = 0;
    last_entry = 0;
    for (unsigned r = 0; r < 8; ++r)
        for (unsigned i = 0; i < REPLY_WORDS; ++i) replies[r][i] = 0xDEADBEEFu;
}

// Appends one frame: the port comes from the recipient's top bits as real hardware uses it.
void list_add(unsigned recipient, unsigned command, const unsigned* payload, unsigned n,
              unsigned reply) {
    unsigned port = recipient >> 6;
    unsigned* e = frames + frame_words;
    e[0] = (port << 16) | n;
    e[1] = (unsigned)replies[reply] & 0x1FFFFFFFu;
    e[2] = command | (recipient << 8) | ((port << 6) << 16) | (n << 24);
    for (unsigned i = 0; i < n; ++i) e[3 + i] = payload[i];
    last_entry = e;
    frame_words += 3 + n;
}

// Marks the last frame and hands the list to the bus.
void list_finish(void) {
    last_entry[0] |= 0x80000000u;
    cache_writeback(frames, frame_words * 4);
    cache_writeback(replies, sizeof replies);
    REG32(MAPLE_MDSTAR) = (unsigned)frames & 0x1FFFFFFFu;
}

// Starts the DMA and waits for its end interrupt.
int list_run(void) {
    list_finish();
    unsigned done = irq.maple_end;
    REG32(MAPLE_MDST) = 1;
    int ok = wait_count(&irq.maple_end, done + 1) && REG32(MAPLE_MDST) == 0;
    cache_invalidate(replies, sizeof replies);
    return ok;
}

// Waits until no DMA is in flight; 0 when one is still running after about a field.
static int wait_idle(void) {
    unsigned start = tmu2_now();
    while (REG32(MAPLE_MDST) != 0)
        if (start - tmu2_now() > 208937u) return 0;
    return 1;
}

unsigned maple_header(unsigned command, unsigned recipient, unsigned sender, unsigned words) {
    return command | (recipient << 8) | (sender << 16) | (words << 24);
}

static void setup_maple(void) {
    REG32(MAPLE_MDEN) = 0;
    REG32(MAPLE_MDTSEL) = 0;  // started by software, not by vertical blank
    REG32(MAPLE_MSYS) = 0x3A980000u;
    REG32(MAPLE_MDAPRO) = 0x6155407Fu;  // the whole of RAM may receive replies
    REG32(MAPLE_MDEN) = 1;
}

static void test_bus_poll(void) {
    list_start();
    unsigned fn = FN_CONTROLLER;
    list_add(ADDR_A, MAPLE_GETCOND, &fn, 1, 0);
    list_add(ADDR_A_SUB0, MAPLE_DEVINFO, 0, 0, 1);
    list_add(ADDR_A_SUB1, MAPLE_DEVINFO, 0, 0, 2);
    list_add(ADDR_B, MAPLE_DEVINFO, 0, 0, 3);
    if (!check(list_run(), "maple dma end interrupt")) return;

    // The controller names its sub-units (card 0, vibration pack 1) in the sender.
    check_eq("maple controller condition header", replies[0][0],
             maple_header(MAPLE_DATA, 0x00, 0x23, 3));
    check_eq("maple controller function", replies[0][1], FN_CONTROLLER);
    check_eq("maple controller buttons released", replies[0][2], 0x0000FFFFu);
    check_eq("maple controller sticks centred", replies[0][3], 0x80808080u);

    const unsigned char* card = (const unsigned char*)&replies[1][1];
    check_eq("maple card info header", replies[1][0], maple_header(5, 0x00, ADDR_A_SUB0, 28));
    check_eq("maple card function", replies[1][1], 0x0E000000u);
    check(same_bytes(card + 18, "Visual Memory ", 14), "maple card name");
    check_eq("maple vibration pack info header", replies[2][0],
             maple_header(5, 0x00, ADDR_A_SUB1, 28));
    check_eq("maple vibration pack function", replies[2][1], FN_VIBRATION);
    check_eq("maple empty port answers no device", replies[3][0], 0xFFFFFFFFu);
    check_eq("maple empty port writes one word", replies[3][1], 0xDEADBEEFu);
}

// The poll most games use: the bus sends the list by itself at every vertical blank.
static void test_vblank_poll(void) {
    list_start();
    unsigned fn = FN_CONTROLLER;
    list_add(ADDR_A, MAPLE_GETCOND, &fn, 1, 0);
    list_finish();
    unsigned done = irq.maple_end;
    unsigned fields = irq.vblank_in;
    REG32(MAPLE_MDTSEL) = 1;
    int ok = wait_count(&irq.maple_end, done + 2);
    REG32(MAPLE_MDTSEL) = 0;
    check(ok && irq.vblank_in >= fields + 1, "maple dma started by every vertical blank");
    check(wait_idle(), "maple vertical-blank dma stops");
    cache_invalidate(replies, sizeof replies);
    check_eq("maple vertical-blank poll reply", replies[0][0],
             maple_header(MAPLE_DATA, 0x00, 0x23, 3));
}

void test_maple(void) {
    setup_maple();
    test_bus_poll();
    test_vblank_poll();
}

// A card location word: partition 0, the phase, then the block number big-endian.
unsigned card_location(unsigned block, unsigned phase) {
    return (phase << 8) | ((block >> 8) << 16) | ((block & 0xFF) << 24);
}

static unsigned card_word(unsigned i) {
    return (i * 0x9E3779B1u) ^ 0x564D5530u;
}

void test_card(void) {
    // Media information, then the block written in four phases of 128 bytes and synced.
    list_start();
    unsigned media[2] = {FN_STORAGE, 0};
    list_add(ADDR_A_SUB0, MAPLE_MEDIAINFO, media, 2, 0);
    for (unsigned phase = 0; phase < 4; ++phase) {
        unsigned payload[34];
        payload[0] = FN_STORAGE;
        payload[1] = card_location(CARD_BLOCK, phase);
        for (unsigned i = 0; i < 32; ++i) payload[2 + i] = card_word(phase * 32 + i);
        list_add(ADDR_A_SUB0, MAPLE_BWRITE, payload, 34, 1 + phase);
    }
    unsigned sync[2] = {FN_STORAGE, card_location(CARD_BLOCK, 4)};
    list_add(ADDR_A_SUB0, MAPLE_BSYNC, sync, 2, 5);
    if (!check(list_run(), "maple card write dma")) return;

    const unsigned char* info = (const unsigned char*)&replies[0][2];
    check_eq("card media info header", replies[0][0],
             maple_header(MAPLE_DATA, 0x00, ADDR_A_SUB0, 7));
    check(read_le16(info) == 255 && read_le16(info + 6) == 254 && read_le16(info + 16) == 200,
          "card media info: formatted, 200 user blocks");
    int acked = 1;
    for (unsigned phase = 0; phase < 4; ++phase)
        acked &= replies[1 + phase][0] == maple_header(MAPLE_ACK, 0x00, ADDR_A_SUB0, 0);
    check(acked, "card block write phases acknowledged");
    check_eq("card write sync acknowledged", replies[5][0],
             maple_header(MAPLE_ACK, 0x00, ADDR_A_SUB0, 0));

    list_start();
    unsigned read[2] = {FN_STORAGE, card_location(CARD_BLOCK, 0)};
    list_add(ADDR_A_SUB0, MAPLE_BREAD, read, 2, 0);
    if (!check(list_run(), "maple card read dma")) return;
    check_eq("card block read header", replies[0][0],
             maple_header(MAPLE_DATA, 0x00, ADDR_A_SUB0, 130));
    check_eq("card block read location", replies[0][2], card_location(CARD_BLOCK, 0));
    unsigned bad = 0;
    for (unsigned i = 0; i < 128; ++i)
        if (replies[0][3 + i] != card_word(i)) ++bad;
    check_eq("card block read back", bad, 0);
}
