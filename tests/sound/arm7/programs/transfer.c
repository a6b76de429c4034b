/* Single transfers in every addressing mode: LDR, STR, LDRB and STRB with immediate and
   shifted-register offsets, added or subtracted, pre-indexed with and without write-back and
   post-indexed; LDRSB and LDRSH with immediate and register offsets; SWP and SWPB. One line
   per form: the loaded or stored value, how far the base moved and a fold of the buffer. */
#include "probe.h"

/* Executes each form of load and store on this buffer and hashes what it did to the register, the
   base and the memory. TRANSFERS is expanded twice, once into wrapper functions and once into the
   table that main walks. Before each table case main refills the buffer with the same bytes, then
   calls the wrapper and folds its two output words and the whole buffer into the form's hash. The
   swaps have their own functions and loop, and share one output line. */
static unsigned char buffer[512] __attribute__((aligned(4)));

/* The seed is fixed, so every call produces the same 512 bytes and a case cannot see the stores of
   an earlier one. */
static void fill_buffer(void) {
    unsigned x = 0x9E3779B9;
    for (unsigned i = 0; i < sizeof buffer; ++i) {
        x = x * 1664525u + 1013904223u;
        /* The top byte is taken because the low bits of a generator modulo 2^32 repeat after short
           periods; bit 0 merely alternates. */
        buffer[i] = (unsigned char)(x >> 24);
    }
}

/* Folding all 128 words means that a store to a wrong address inside the buffer changes the hash
   as much as a wrong value does. */
static unsigned fold_buffer(unsigned hash) {
    const unsigned* words = (const unsigned*)buffer;
    for (unsigned i = 0; i < sizeof buffer / 4; ++i) hash = fold(hash, words[i]);
    return hash;
}

/* The base movement comes back as an unsigned word, so a downward move wraps: write-back of #-4
   gives 0xFFFFFFFC. Forms without write-back give 0. */
typedef void (*xfer_fn)(unsigned char* p, unsigned o, unsigned v, unsigned flags,
                        unsigned* out);

/* Rd is v (loaded into or stored from), Rn is p, Rm is o; out = {v, p moved}. */
#define XFER_FN(name, text)                                                                  \
    static void name(unsigned char* p, unsigned o, unsigned v, unsigned flags,               \
                     unsigned* out) {                                                        \
        unsigned char* base = p;                                                             \
        __asm__ volatile("msr cpsr_f, %[fl]\n\t" text                                        \
                         : [p] "+&r"(base), [v] "+&r"(v)                                     \
                         : [o] "r"(o), [fl] "r"(flags)                                       \
                         : "memory", "cc");                                                  \
        out[0] = v;                                                                          \
        out[1] = (unsigned)(base - p);                                                       \
    }

/* name, text, and the alignment the address needs (4 word, 2 halfword, 1 byte); the offset
   register holds 16, 32 or 48, which every shift below keeps word-aligned and inside the
   buffer. */
#define TRANSFERS(X)                                                        \
    X(ldr_imm_pre, "ldr %[v], [%[p], #8]", 4)                               \
    X(ldr_imm_pre_down, "ldr %[v], [%[p], #-8]", 4)                         \
    X(ldr_imm_pre_wb, "ldr %[v], [%[p], #12]!", 4)                          \
    X(ldr_imm_pre_down_wb, "ldr %[v], [%[p], #-4]!", 4)                     \
    X(ldr_imm_post, "ldr %[v], [%[p]], #4", 4)                              \
    X(ldr_imm_post_down, "ldr %[v], [%[p]], #-12", 4)                       \
    X(ldr_reg_pre, "ldr %[v], [%[p], %[o]]", 4)                             \
    X(ldr_reg_pre_down_wb, "ldr %[v], [%[p], -%[o]]!", 4)                   \
    X(ldr_reg_lsl_pre_wb, "ldr %[v], [%[p], %[o], lsl #2]!", 4)             \
    X(ldr_reg_lsr_post, "ldr %[v], [%[p]], %[o], lsr #1", 4)                \
    X(ldr_reg_asr_post_down, "ldr %[v], [%[p]], -%[o], asr #2", 4)          \
    X(ldr_reg_ror_pre, "ldr %[v], [%[p], %[o], ror #2]", 4)                 \
    X(ldr_reg_lsr32_pre_down, "ldr %[v], [%[p], -%[o], lsr #32]", 4)        \
    X(ldrt_post, "ldrt %[v], [%[p]], #4", 4)                                \
    X(ldrt_reg_post_down, "ldrt %[v], [%[p]], -%[o]", 4)                    \
    X(ldrb_imm_pre, "ldrb %[v], [%[p], #7]", 1)                             \
    X(ldrb_imm_pre_down_wb, "ldrb %[v], [%[p], #-3]!", 1)                   \
    X(ldrb_imm_post, "ldrb %[v], [%[p]], #5", 1)                            \
    X(ldrb_reg_pre_wb, "ldrb %[v], [%[p], %[o]]!", 1)                       \
    X(ldrb_reg_asr32_pre_down, "ldrb %[v], [%[p], -%[o], asr #32]", 1)      \
    X(ldrb_reg_rrx_post, "ldrb %[v], [%[p]], %[o], rrx", 1)                 \
    X(ldrbt_post_down, "ldrbt %[v], [%[p]], #-1", 1)                        \
    X(str_imm_pre, "str %[v], [%[p], #8]", 4)                               \
    X(str_imm_pre_down_wb, "str %[v], [%[p], #-4]!", 4)                     \
    X(str_imm_post, "str %[v], [%[p]], #12", 4)                             \
    X(str_reg_pre_down, "str %[v], [%[p], -%[o]]", 4)                       \
    X(str_reg_lsl_pre_wb, "str %[v], [%[p], %[o], lsl #1]!", 4)             \
    X(str_reg_post, "str %[v], [%[p]], %[o]", 4)                            \
    X(strt_post, "strt %[v], [%[p]], #-8", 4)                               \
    X(strb_imm_pre, "strb %[v], [%[p], #3]", 1)                             \
    X(strb_imm_pre_wb, "strb %[v], [%[p], #-7]!", 1)                        \
    X(strb_imm_post_down, "strb %[v], [%[p]], #-2", 1)                      \
    X(strb_reg_pre, "strb %[v], [%[p], %[o], lsr #2]", 1)                   \
    X(strb_reg_post_down, "strb %[v], [%[p]], -%[o]", 1)                    \
    X(strbt_post, "strbt %[v], [%[p]], #1", 1)                              \
    X(ldrsb_imm_pre, "ldrsb %[v], [%[p], #5]", 1)                           \
    X(ldrsb_imm_pre_down_wb, "ldrsb %[v], [%[p], #-9]!", 1)                 \
    X(ldrsb_imm_post, "ldrsb %[v], [%[p]], #3", 1)                          \
    X(ldrsb_reg_pre_wb, "ldrsb %[v], [%[p], %[o]]!", 1)                     \
    X(ldrsb_reg_post_down, "ldrsb %[v], [%[p]], -%[o]", 1)                  \
    X(ldrsh_imm_pre, "ldrsh %[v], [%[p], #6]", 2)                           \
    X(ldrsh_imm_pre_down_wb, "ldrsh %[v], [%[p], #-10]!", 2)                \
    X(ldrsh_imm_post, "ldrsh %[v], [%[p]], #2", 2)                          \
    X(ldrsh_reg_pre, "ldrsh %[v], [%[p], -%[o]]", 2)                        \
    X(ldrsh_reg_post, "ldrsh %[v], [%[p]], %[o]", 2)

/* The wrapper has no use for the alignment; it goes only into the case table, where it sets main's
   address step. */
#define DEFINE_TRANSFER(name, text, align) XFER_FN(name, text)
TRANSFERS(DEFINE_TRANSFER)

struct xfer_case {
    const char* name;
    xfer_fn run;
    /* Step between the tested addresses, so that each one suits the size of the access. */
    unsigned align;
};

#define TRANSFER_CASE(name, text, align) {#name, name, align},
static const struct xfer_case cases[] = {TRANSFERS(TRANSFER_CASE)};

/* The largest reach upward is 48 with lsl #2: 204 + 192 is 396, still inside the 512 bytes.
   Downward, the lowest address is 200 - 48 = 152. Shifts by 32 turn all three offsets into 0. */
static const unsigned offsets[] = {16, 32, 48};
/* For loads this is the old content of the destination, which the loaded value has to replace
   completely. For byte stores only the low byte may reach memory: 0x67, 0x98 or 0x80. */
static const unsigned stored[] = {0x01234567, 0xFEDCBA98, 0x80};

/* Swaps: out = {value read, value left in the register that was stored}. */
static void swap_word(unsigned char* p, unsigned v, unsigned* out) {
    unsigned old;
    /* old is early-clobber so that it gets a register apart from v and p; v then still holds the
       stored value after the swap and can be reported. */
    __asm__ volatile("swp %[old], %[v], [%[p]]" : [old] "=&r"(old) : [v] "r"(v), [p] "r"(p) : "memory");
    out[0] = old;
    out[1] = v;
}

static void swap_byte(unsigned char* p, unsigned v, unsigned* out) {
    unsigned old;
    /* SWPB stores only the low byte of v and zero-extends the byte it reads. At offset 200 v is
       0x5AC8, so 0xC8 goes to memory and the 0x5A must not. */
    __asm__ volatile("swpb %[old], %[v], [%[p]]" : [old] "=&r"(old) : [v] "r"(v), [p] "r"(p) : "memory");
    out[0] = old;
    out[1] = v;
}

int main(void) {
    for (unsigned i = 0; i < COUNT(cases); ++i) {
        const struct xfer_case* c = &cases[i];
        unsigned hash = fold_start, count = 0;
        /* The eight bytes from 200 cover both word positions and every byte position within a
           word. Word forms run at 2 addresses, halfword forms at 4 and byte forms at 8, so with 3
           offsets and 3 values the counts are 18, 36 and 72. */
        for (unsigned at = 200; at < 208; at += c->align)
            for (unsigned o = 0; o < COUNT(offsets); ++o)
                for (unsigned v = 0; v < COUNT(stored); ++v) {
                    unsigned out[2];
                    /* Refilled for every run, since the stores change the buffer and the hash
                       covers all of it. */
                    fill_buffer();
                    c->run(buffer + at, offsets[o], stored[v], 0, out);  /* C clear for RRX */
                    hash = fold_buffer(fold(fold(hash, out[0]), out[1]));
                    ++count;
                }
        report(c->name, count, hash);
    }
    unsigned hash = fold_start;
    for (unsigned at = 200; at < 208; ++at) {
        unsigned out[2];
        fill_buffer();
        /* SWP runs only at the word-aligned offsets 200 and 204, while SWPB runs at all eight. */
        if ((at & 3) == 0) {
            swap_word(buffer + at, 0xCAFEF00D + at, out);
            hash = fold_buffer(fold(fold(hash, out[0]), out[1]));
        }
        /* There is no refill after a word swap, so at 200 and 204 the byte swap reads back what
           SWP stored. At 200 that word is 0xCAFEF0D5, and the byte read is 0xD5. */
        swap_byte(buffer + at, 0x5A00 + at, out);
        hash = fold_buffer(fold(fold(hash, out[0]), out[1]));
    }
    /* The count is written out: 2 word swaps plus 8 byte swaps. It has to follow any change to the
       loop bounds. */
    report("swp swpb", 10, hash);
    return 0;
}
