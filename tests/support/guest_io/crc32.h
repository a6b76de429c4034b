/* A table-driven CRC-32 (the zlib polynomial) for guest programs: compute-bound work that
   every guest architecture compiles to loads, shifts and table lookups. */
#ifndef KORVID_TESTS_CRC32_H
#define KORVID_TESTS_CRC32_H

static unsigned int crc_table[256];

static void make_crc_table(void) {
    for (unsigned int i = 0; i < 256; ++i) {
        unsigned int c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        crc_table[i] = c;
    }
}

static unsigned int crc32(const unsigned char* p, unsigned int n) {
    unsigned int c = 0xFFFFFFFFu;
    while (n--) c = crc_table[(c ^ *p++) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

#endif
