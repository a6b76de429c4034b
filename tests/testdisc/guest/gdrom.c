// The disc through the BIOS's GD-ROM calls: drive state, tables of contents, and a file found
// by walking the ISO 9660 directories the way a game's file system library does.
#include "testdisc.h"

// Function numbers, passed as the last argument of bios_gdrom. The command codes below go in the
// first argument of GD_SEND.
enum { GD_SEND = 0, GD_CHECK = 1, GD_MAINLOOP = 2, GD_INIT = 3, GD_DRIVE_STATUS = 4 };
enum { CMD_PIOREAD = 16, CMD_DMAREAD = 17, CMD_GETTOC = 19 };

#define SECTOR 2048u
#define MAX_SECTORS 8u

// Aligned to the SH-4's 32-byte cache lines, as cache_invalidate runs on this buffer before each
// read. Every gd_read overwrites it, so callers copy out what they need before the next one.
static unsigned char sectors[MAX_SECTORS * SECTOR] __attribute__((aligned(32)));
// Entries 0 to 98 are tracks 1 to 99, then come the first track, the last track and the lead-out:
// 102 words, or 408 bytes.
static unsigned toc[102] __attribute__((aligned(32)));

// Sends one command and runs the drive's main loop until it is done; the status words land
// in status. Returns the final state: 2 done, -1 error, anything else a failure.
static int gd_run(unsigned command, unsigned* params, unsigned* status) {
    // A positive result is the request's handle, needed to ask for its state. Anything else means
    // the command was not queued, reported as -2.
    int req = bios_gdrom(command, (int)params, 0, GD_SEND);
    if (req <= 0) return -2;
    // The bound turns a drive that never finishes into a failed check, by way of -3, instead of a
    // hang.
    for (unsigned i = 0; i < 200000; ++i) {
        // Queued commands advance only when the main loop function is called, so it runs before
        // every state query.
        bios_gdrom(0, 0, 0, GD_MAINLOOP);
        int state = bios_gdrom(req, (int)status, 0, GD_CHECK);
        if (state != 1) return state;
    }
    return -3;
}

// Reads count sectors from a frame address (LBA + 150) into the sector buffer.
static int gd_read(unsigned fad, unsigned count, unsigned command) {
    unsigned params[4] = {fad, count, (unsigned)sectors, 0};
    unsigned status[4] = {0, 0, 0, 0};
    // Drops cached lines so that the CPU sees what a DMA transfer puts in RAM and not old
    // contents.
    cache_invalidate(sectors, count * SECTOR);
    // Completion alone is not enough: the byte count must match too, 4096 for two sectors.
    return gd_run(command, params, status) == 2 && status[2] == count * SECTOR;
}

// Finds a name in a directory's records; a file's identifier carries ";1" after the name.
static int find_record(unsigned dir_fad, unsigned dir_size, const char* name, unsigned* extent,
                       unsigned* size, int* is_dir) {
    unsigned count = (dir_size + SECTOR - 1) / SECTOR;
    // Only the first eight sectors, 16 KB, are searched; a name recorded beyond them counts as not
    // found.
    if (count > MAX_SECTORS) count = MAX_SECTORS;
    if (!gd_read(dir_fad, count, CMD_PIOREAD)) return 0;
    unsigned name_len = 0;
    while (name[name_len]) ++name_len;
    for (unsigned s = 0; s < count; ++s) {
        const unsigned char* block = sectors + s * SECTOR;
        for (unsigned pos = 0; pos + 33 < SECTOR;) {
            const unsigned char* rec = block + pos;
            // Records do not cross sectors, so a zero length means the rest of this sector is
            // padding. The search goes on with the next sector.
            if (rec[0] == 0) break;
            unsigned id_len = rec[32];
            unsigned len = id_len;
            // Cuts the version off: "TESTDATA.BIN;1" has 14 characters and compares as 12. A
            // directory's name has no semicolon and keeps its full length.
            for (unsigned i = 0; i < id_len; ++i)
                if (rec[33 + i] == ';') {
                    len = i;
                    break;
                }
            if (len == name_len && same_bytes(rec + 33, name, name_len)) {
                *extent = read_le32(rec + 2);
                *size = read_le32(rec + 10);
                *is_dir = (rec[25] & 2) != 0;
                return 1;
            }
            pos += rec[0];
        }
    }
    return 0;
}

static void test_drive(void) {
    check_eq("gdrom init", bios_gdrom(0, 0, 0, GD_INIT), 0);
    unsigned drive[2] = {0, 0};
    check_eq("gdrom drive status returns 0", bios_gdrom((int)drive, 0, 0, GD_DRIVE_STATUS), 0);
    check_eq("gdrom drive status: disc in", drive[0], 1);
    check_eq("gdrom drive status: GD-ROM", drive[1], 0x80);
}

// Returns the high-density data track's frame address, 0 when the TOC is wrong.
static unsigned test_toc(void) {
    unsigned status[4];
    unsigned params[4] = {0, (unsigned)toc, 0, 0};
    cache_invalidate(toc, sizeof toc);
    check_eq("gdrom toc area 0 done", gd_run(CMD_GETTOC, params, status), 2);
    check_eq("gdrom toc area 0 bytes", status[2], 408);
    // The top byte holds control and address bits, 0x41 for a data track and 0x01 for audio. The
    // low 24 bits are the frame address, here 0x96 = 150, which is LBA 0.
    check_eq("gdrom toc area 0 track 1", toc[0], 0x41000096);
    check_eq("gdrom toc area 0 track 2 is audio", toc[1] >> 24, 0x01);
    // In the first and last track entries bits 16 to 23 hold the track number, so these two read
    // as tracks 1 and 2.
    check_eq("gdrom toc area 0 first track", toc[99], 0x41010000);
    check_eq("gdrom toc area 0 last track", toc[100], 0x01020000);
    check(toc[2] == 0xFFFFFFFFu, "gdrom toc area 0 ends at track 2");
    check((toc[101] >> 24) == 0x41 && (toc[101] & 0xFFFFFF) > (toc[1] & 0xFFFFFF) &&
              (toc[101] & 0xFFFFFF) <= 45000 + 150,
          "gdrom toc area 0 lead-out");

    params[0] = 1;
    cache_invalidate(toc, sizeof toc);
    check_eq("gdrom toc area 1 done", gd_run(CMD_GETTOC, params, status), 2);
    // 0xB05E is 45150, the high-density area's start at LBA 45000 plus 150.
    check_eq("gdrom toc area 1 data track", toc[2], 0x4100B05E);
    check(toc[0] == 0xFFFFFFFFu && toc[1] == 0xFFFFFFFFu, "gdrom toc area 1 has no low tracks");
    check_eq("gdrom toc area 1 first track", toc[99], 0x41030000);
    check_eq("gdrom toc area 1 last track", toc[100], 0x41030000);
    check((toc[101] >> 24) == 0x41 && (toc[101] & 0xFFFFFF) > 45150, "gdrom toc area 1 lead-out");
    return toc[2] == 0x4100B05E ? toc[2] & 0xFFFFFF : 0;
}

// A directory extent as a frame address: recorded LBAs may be absolute or track-relative.
static unsigned extent_fad(unsigned extent, unsigned track_lba) {
    // With the track at LBA 45000, a relative extent of 20 and an absolute one of 45020 both give
    // 45170.
    return (extent < track_lba ? extent + track_lba : extent) + 150;
}

static void test_data_file(unsigned root_fad, unsigned root_size, unsigned track_lba) {
    unsigned extent, size;
    int is_dir;
    int found = find_record(root_fad, root_size, "DATA", &extent, &size, &is_dir);
    if (!check(found && is_dir, "iso9660 directory DATA in the root")) return;
    // The directory's extent and size are passed by value before the call stores the file's own in
    // the same variables.
    found =
        find_record(extent_fad(extent, track_lba), size, "TESTDATA.BIN", &extent, &size, &is_dir);
    if (!check(found && !is_dir, "iso9660 file DATA/TESTDATA.BIN")) return;
    check_eq("data file size", size, DATA_SIZE);
    unsigned count = (size + SECTOR - 1) / SECTOR;
    // The count is tested first, so a file too large for the buffer is never read.
    if (!check(count <= MAX_SECTORS && gd_read(extent_fad(extent, track_lba), count, CMD_DMAREAD),
               "gdrom read of the data file"))
        return;
    // The expected bytes form a sequence, each call advancing state, so the comparison must run
    // from byte 0 without skipping any.
    unsigned state = DATA_SEED;
    unsigned bad = 0;
    for (unsigned i = 0; i < size; ++i)
        if (sectors[i] != data_byte_next(&state)) ++bad;
    check_eq("data file bytes", bad, 0);
}

static void test_boot_file(unsigned root_fad, unsigned root_size, unsigned track_lba) {
    unsigned extent, size;
    int is_dir;
    int found = find_record(root_fad, root_size, "1ST_READ.BIN", &extent, &size, &is_dir);
    if (!check(found && !is_dir, "iso9660 boot file in the root")) return;
    if (!check(gd_read(extent_fad(extent, track_lba), 1, CMD_PIOREAD),
               "gdrom read of the boot file"))
        return;
    // Only the first sector is compared, or the whole file if it is shorter.
    unsigned n = size < SECTOR ? size : SECTOR;
    check(same_bytes(sectors, (const void*)0x8C010000, n), "boot file on the disc is the program");
}

void test_gdrom(void) {
    test_drive();
    unsigned data_fad = test_toc();
    if (!check(data_fad != 0, "gdrom data track found")) return;
    unsigned track_lba = data_fad - 150;

    // The earlier TOC commands raise nothing; start from a clear GD-ROM bit all the same.
    REG32(HOLLY_ISTNRM) = IRQ_GDROM_END;
    // The primary volume descriptor is in sector 16 of the track, frame 45166 here.
    int pvd = gd_read(data_fad + 16, 1, CMD_PIOREAD);
    check(pvd, "gdrom read of the volume descriptor");
    check(REG32(HOLLY_ISTNRM) & IRQ_GDROM_END, "gdrom read raises its interrupt");
    REG32(HOLLY_ISTNRM) = IRQ_GDROM_END;
    if (!check(pvd && sectors[0] == 1 && same_bytes(sectors + 1, "CD001", 5),
               "iso9660 primary volume descriptor"))
        return;
    // The root directory's record is at byte 156 of the descriptor, with its extent at 2 and its
    // size at 10. Both are read now because the tests below reuse the sector buffer.
    unsigned root_extent = read_le32(sectors + 156 + 2);
    unsigned root_size = read_le32(sectors + 156 + 10);
    unsigned root_fad = extent_fad(root_extent, track_lba);
    test_data_file(root_fad, root_size, track_lba);
    test_boot_file(root_fad, root_size, track_lba);
}
