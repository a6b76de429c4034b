// The BIOS system calls a game makes at start-up: system information, font, flash and misc.
#include "testdisc.h"

// The console's settings as the run harness gives them for this disc's configuration
// (region "USA": the third region, language 1, no PAL broadcast).
static const char system_text[] = "00110Dreamcast  ";

// The init call has to come first, since the checks after it read the block it fills at
// 0x8C000068. The 24 bytes checked are 8 of console id, 5 of text and 11 of zeros.
static void test_sysinfo(void) {
    check_eq("sysinfo init returns 0", bios_sysinfo(0, 0, 0, 0), 0);
    const unsigned char* info = (const unsigned char*)0x8C000068;
    int id_ok = 1;
    for (int i = 0; i < 8; ++i) id_ok &= info[i] == 0xFF;
    check(id_ok, "sysinfo console id from a fresh flash");
    check(same_bytes(info + 8, system_text, 5), "sysinfo region, language and broadcast");
    int zero = 1;
    for (int i = 13; i < 24; ++i) zero &= info[i] == 0;
    check(zero, "sysinfo tail is zero");
    check_eq("sysinfo id returns its address", bios_sysinfo(0, 0, 0, 3), 0x8C000068);
    check_eq("sysinfo icon size", bios_sysinfo(0, 0, 0, 2), 704);
}

static void test_font(void) {
    check_eq("font address", bios_font(0), 0xA0100020);
    check_eq("font lock", bios_font(1), 0);
    check_eq("font unlock", bios_font(2), 0);
}

static void test_flashrom(void) {
    // Address and size of each partition, indexed by partition number. Together they tile the 128
    // KB flash without gaps: 0x18000 + 8192 is 0x1A000, for example.
    static const unsigned expected[5][2] = {
        {0x1A000, 8192}, {0x18000, 8192}, {0x1C000, 16384}, {0x10000, 32768}, {0x00000, 65536},
    };
    int info_ok = 1;
    for (int p = 0; p < 5; ++p) {
        // Cleared on each pass so that a call that writes nothing fails on the size, which is
        // never 0 in the table.
        unsigned part[2] = {0, 0};
        info_ok &= bios_flashrom(p, (int)part, 0, 0) == 0;
        info_ok &= part[0] == expected[p][0] && part[1] == expected[p][1];
    }
    check(info_ok, "flashrom partition info");
    // The pattern is one the call would not plausibly write, so a changed first word shows that
    // the buffer was touched.
    unsigned unused[2] = {0x55555555u, 0x55555555u};
    check_eq("flashrom unknown partition", bios_flashrom(5, (int)unused, 0, 0), 0xFFFFFFFFu);
    check(unused[0] == 0x55555555u, "flashrom unknown partition writes nothing");

    unsigned char buf[64];
    check_eq("flashrom read returns 0", bios_flashrom(0x1A000, (int)buf, 16, 1), 0);
    check(same_bytes(buf, system_text, 16), "flashrom system area");
    // The same 16 bytes are expected 0xA0 bytes into the partition as at its start.
    bios_flashrom(0x1A0A0, (int)buf, 16, 1);
    check(same_bytes(buf, system_text, 16), "flashrom system area copy");
    // One byte more than the 16-byte signature is read, to include the partition number after it.
    bios_flashrom(0x1C000, (int)buf, 17, 1);
    check(same_bytes(buf, "KATANA_FLASH____", 16) && buf[16] == 2, "flashrom partition 2 header");
    // This is the 64-byte block right after the one that holds the header.
    bios_flashrom(0x1C040, (int)buf, 64, 1);
    check(read_le16(buf) == 5 && buf[7] == 1 && buf[9] == 1, "flashrom settings record");
}

static void test_misc(void) {
    check_eq("sysmisc init", bios_sysmisc(0, 0, 0, 0), 0x00C0BEBC);
    check_eq("sysmisc disc present", bios_sysmisc(2, 0, 0, 0), 0);
    // The -1 in the third argument selects the misc functions; the GD-ROM calls proper pass 0
    // there, so function 0 means something different in each.
    check_eq("gdrom misc init", bios_gdrom(0, 0, -1, 0), 0);
    check_eq("gdrom misc setup", bios_gdrom(0, 0, -1, 1), 0);
    check_eq("gdrom misc unknown", bios_gdrom(0, 0, -1, 2), 0xFFFFFFFFu);
    check_eq("gdrom second vector misc", bios_gdrom2(0, 0, -1, 0), 0);
}

static void test_ip_bin(void) {
    // Reads the boot sector's copy in RAM, so it must not have been overwritten since the disc was
    // booted.
    const unsigned char* ip = (const unsigned char*)IP_BIN;
    check(same_bytes(ip, "SEGA SEGAKATANA ", 16), "ip.bin loaded at 0x8c008000");
    check(same_bytes(ip + 0x60, "1ST_READ.BIN    ", 16), "ip.bin names the boot file");
}

void test_bios(void) {
    test_ip_bin();
    test_sysinfo();
    test_font();
    test_flashrom();
    test_misc();
}
