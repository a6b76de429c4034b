/*
 * Exercises the BIOS from three sides: what `install` puts in flash and memory, what `boot` leaves
 * in registers and low RAM, and what the service calls return. Service tests act as guest code
 * would: they load argument registers, run the service on the context and read the result from r0,
 * memory or flash. Tests that need settings, a disc, flash contents or register values in place
 * before `install` or `boot` build their own console; the others use the fixture, which has
 * already installed both.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "console/disc/disc.h"
#include "console/flash/flash.h"
#include "guest/runtime/registry.h"
#include "tests/console/bios/bios_fixture.h"
#include "tests/console/bios/pattern_disc.h"

namespace korvid::hle::test {
namespace {

constexpr std::uint32_t entry = 0x8C010000;

std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}

std::vector<std::uint8_t> fresh_flash(std::uint8_t language, std::uint8_t region,
                                      std::uint8_t broadcast) {
    std::vector<std::uint8_t> image(flash::image_size);
    flash::build_flash(image.data(), language, region, broadcast, flash::default_system_text);
    return image;
}

using BiosInstall = BiosTest;

TEST(BiosFlash, BlankFlashIsSynthesisedWithTheSettings) {
    System system;
    Bios bios(system);
    bios.language = 1;
    bios.region = 2;
    bios.broadcast = 1;
    bios.install();
    std::vector<std::uint8_t> image(bios.flash, bios.flash + flash::image_size);
    EXPECT_EQ(image, fresh_flash(1, 2, 1));
}

TEST(BiosFlash, LoadedFlashWithTheSystemTextIsKept) {
    System system;
    Bios bios(system);
    for (std::uint32_t i = 0; i < flash::image_size; ++i) bios.flash[i] = std::uint8_t(i * 13);
    // These 11 characters, two blanks included, are enough for `install` to keep the image; the
    // rest here is just a pattern.
    std::memcpy(bios.flash + 0x1A005, "Dreamcast  ", 11);
    std::vector<std::uint8_t> loaded(bios.flash, bios.flash + flash::image_size);
    bios.install();
    EXPECT_EQ(std::vector<std::uint8_t>(bios.flash, bios.flash + flash::image_size), loaded);
}

TEST(BiosFlash, ForeignFlashIsReplaced) {
    System system;
    Bios bios(system);
    for (std::uint32_t i = 0; i < flash::image_size; ++i) bios.flash[i] = std::uint8_t(i * 13);
    // The eleventh byte, at 0x1A00F, keeps its pattern value 0xC3 instead of a blank, and that one
    // difference gets the whole image rebuilt with the default settings.
    std::memcpy(bios.flash + 0x1A005, "Dreamcast ", 10);  // one blank short
    bios.install();
    EXPECT_EQ(std::vector<std::uint8_t>(bios.flash, bios.flash + flash::image_size),
              fresh_flash(1, 1, 0));
}

TEST_F(BiosInstall, VectorsAndEntryPoints) {
    struct Case {
        std::uint32_t vector, entry;
    };
    for (Case c : {Case{0x8C0000B0, 0x8C001000}, Case{0x8C0000B4, 0x8C001002},
                   Case{0x8C0000B8, 0x8C001004}, Case{0x8C0000BC, 0x8C001006},
                   Case{0x8C0000E0, 0x8C001008}, Case{0x8C0000C0, 0x8C00100A}}) {
        EXPECT_EQ(word(c.vector), c.entry);
        EXPECT_NE(sh4::find_entry(c.entry, nullptr), nullptr) << std::hex << c.entry;
    }
    EXPECT_EQ(Bios::active(), &bios);
}

TEST_F(BiosInstall, EntryPointsAreRegisteredOncePerProcess) {
    {
        // The registry is shared by the whole process, while a `Bios` is not. `second` takes over
        // as the active one, and its destructor leaves none active rather than giving the role
        // back to `bios`.
        Bios second(system);
        second.install();
        EXPECT_EQ(Bios::active(), &second);
    }
    EXPECT_EQ(Bios::active(), nullptr);  // the destroyed instance no longer answers
    bios.install();
    std::size_t records = 0;
    for (const sh4::TranslatedFunction& f : sh4::translation_registry()) {
        // Registered starts are physical addresses: 0x8C001000 is held as 0x0C001000. Six entries
        // two bytes apart fill the range up to 0x0C00100C; a registration at each of this test's
        // three installs, the fixture's included, would leave at least 18.
        if (f.start >= 0x0C001000 && f.start < 0x0C00100C) {
            ++records;
            EXPECT_EQ(f.end, 0u);
            EXPECT_EQ(f.resume, nullptr);
        }
    }
    EXPECT_EQ(records, 6u);
}

TEST_F(BiosInstall, EntryPointsCallTheActiveInstance) {
    sh4::EntryFn sysmisc = sh4::find_entry(0x8C001008, nullptr);
    ASSERT_NE(sysmisc, nullptr);
    set_regs(0, 0, 0, 0);
    // The entry is a plain function without a `Bios` argument, so it has to find the active
    // instance itself; the counter shows that this one answered.
    sysmisc(system.ctx, system.memory);
    EXPECT_EQ(system.ctx.r[0], 0x00C0BEBCu);
    EXPECT_EQ(bios.counters["sysmisc"], 1u);
}

TEST(BiosBoot, RegisterState) {
    System system;
    Bios bios(system);
    system.install();
    // Values that a boot must wipe; without them the zero checks below would pass even if `boot`
    // left these fields alone.
    system.ctx.cycles = 5000;
    system.ctx.deadline = 7000;
    system.ctx.mach = 0x1234;
    system.ctx.fr[3] = 2.5f;
    bios.boot(entry);
    const sh4::GuestContext& ctx = system.ctx;
    const std::uint32_t bank[8] = {0xAC0005D8, 0x00000009, 0xAC00940C, 0,
                                   0xAC008300, 0xF4000000, 0xF4002000, 0x00000070};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(ctx.r[i], 0u) << "r" << i;
        EXPECT_EQ(ctx.r_bank[i], bank[i]) << "r" << i << "_bank";
    }
    for (int i = 8; i < 15; ++i) EXPECT_EQ(ctx.r[i], 0u) << "r" << i;
    EXPECT_EQ(ctx.r[15], 0x8C00F400u);
    EXPECT_EQ(ctx.pc, entry);
    EXPECT_EQ(ctx.pr, 0xAC00043Cu);
    EXPECT_EQ(ctx.gbr, 0x8C000000u);
    EXPECT_EQ(ctx.vbr, 0x8C000000u);
    EXPECT_EQ(ctx.ssr, 0x40000001u);
    EXPECT_EQ(ctx.spc, 0x8C000776u);
    EXPECT_EQ(ctx.sgr, 0x8D000000u);
    EXPECT_EQ(ctx.dbr, 0x8C000010u);
    EXPECT_EQ(sh4::read_sr(ctx), 0x400000F1u);
    EXPECT_EQ(ctx.t, 1u);
    EXPECT_EQ(ctx.fpscr, 0x00040001u);
    EXPECT_EQ(ctx.mach, 0u);
    EXPECT_EQ(ctx.fr[3], 0.0f);
    EXPECT_EQ(ctx.cycles, 0u);  // sysinfo ran on a copy
    EXPECT_EQ(ctx.deadline, 0u);
    EXPECT_EQ(bios.counters["sysinfo"], 1u);
}

TEST(BiosBoot, LowRamVectorsAndSystemId) {
    System system;
    Bios bios(system);
    bios.region = 2;
    bios.broadcast = 1;
    system.install();
    bios.boot(entry);
    const std::uint8_t* ram = system.memory.main_ram;
    // The ranges that hold data: five vectors from 0xB0 to 0xC3, the sixth at 0xE0 and the system
    // identifier from 0x68 to 0x7F. The rest of the first 64 KiB must read 0xFF, and the first
    // byte above it 0.
    auto in_written = [](std::uint32_t i) {
        return (i >= 0xB0 && i < 0xC4) || (i >= 0xE0 && i < 0xE4) || (i >= 0x68 && i < 0x80);
    };
    for (std::uint32_t i = 0; i < 0x10000; ++i) {
        if (!in_written(i)) {
            ASSERT_EQ(ram[i], 0xFF) << std::hex << i;
        }
    }
    EXPECT_EQ(ram[0x10000], 0);
    std::vector<std::uint8_t> id(ram + 0x68, ram + 0x80);
    std::vector<std::uint8_t> expected(24, 0);
    std::fill(expected.begin(), expected.begin() + 8, 0xFF);
    // Region is the third digit and broadcast the fifth: the default 00110 becomes 00211. With 8
    // bytes of 0xFF before the five digits, 11 zero bytes remain.
    std::memcpy(expected.data() + 8, "00211", 5);
    EXPECT_EQ(id, expected);
    EXPECT_EQ(system.memory.read32(0x8C0000BC), 0x8C001006u);
}

TEST(BiosBoot, IpBinFromTheTestDisc) {
    std::string dir = KORVID_BIOS_DISC_DIR;
    std::string error;
    std::unique_ptr<gdrom::Disc> disc = gdrom::open_disc(dir + "/disc.gdi", error);
    ASSERT_NE(disc, nullptr) << error;
    std::vector<std::uint8_t> ip = read_file(std::string(KORVID_BIOS_DISC_SRC) + "/ip.bin");
    ASSERT_EQ(ip.size(), 32768u);

    System system;
    Bios bios(system);
    // `bios.disc` is a plain pointer; the test keeps the disc, which is declared first and so
    // outlives the BIOS.
    bios.disc = disc.get();
    system.install();
    bios.boot(entry);
    std::vector<std::uint8_t> loaded(system.memory.main_ram + 0x8000,
                                     system.memory.main_ram + 0x10000);
    EXPECT_EQ(loaded, ip);
}

TEST(BiosBoot, ShortDataTrackLoadsOnlyItsReadableSectors) {
    // Sectors 45000 to 45004 can be read, 5 of the 16 that fit between 0x8000 and 0x10000. RAM
    // offset 0x8800 then holds byte 0 of sector 45001, and the space of the other 11 sectors keeps
    // its 0xFF fill.
    PatternDisc disc(45000, 100, 5);
    System system;
    Bios bios(system);
    bios.disc = &disc;
    system.install();
    bios.boot(entry);
    const std::uint8_t* ram = system.memory.main_ram;
    for (std::uint32_t i = 0; i < 5 * 2048; ++i) {
        ASSERT_EQ(ram[0x8000 + i], pattern_byte(45000 + i / 2048, i % 2048)) << i;
    }
    for (std::uint32_t i = 0x8000 + 5 * 2048; i < 0x10000; ++i) ASSERT_EQ(ram[i], 0xFF) << i;
}

TEST(BiosBoot, TrackedWritesSeeTheIpBinCopy) {
    PatternDisc disc(0, 100, 100);
    System system;
    Bios bios(system);
    bios.disc = &disc;
    // Tracking is on before `install` and `boot`, so their writes are counted. The total is 6 + 24
    // + 8192 = 8222: a vector counts once as a word, the identifier once per byte and the disc
    // data once per 4 bytes.
    system.memory.track_writes = true;
    system.memory.select_fast_paths();
    system.install();
    bios.boot(entry);
    // Six vectors, 24 bytes of system identifier, 16 sectors of 512 words.
    EXPECT_EQ(system.memory.write_count, 6u + 24u + 16u * 512u);
    EXPECT_EQ(system.memory.main_ram[0x8000 + 2048 * 15 + 2047], pattern_byte(15, 2047));
}

// sysinfo, font and sysmisc: function code in, r0 out.
using BiosServices = BiosTest;

TEST_F(BiosServices, SmallServicesTable) {
    using Service = void (Bios::*)(sh4::GuestContext&, Memory&);
    struct Case {
        Service service;
        const char* name;
        std::uint32_t r1, r4, r7, r0;
    };
    // The selector sits in a different register for each service: r7 for `sysinfo`, r1 for `font`,
    // r4 for `sysmisc`. With r7 = 2, `sysinfo` accepts 9 in r4 and refuses 10. 0x8C000068 is where
    // the system identifier lies after a boot.
    const Case cases[] = {
        {&Bios::sysinfo, "sysinfo", 0, 9, 2, 704},
        {&Bios::sysinfo, "sysinfo", 0, 10, 2, fail},
        {&Bios::sysinfo, "sysinfo", 0, 0, 3, 0x8C000068},
        {&Bios::sysinfo, "sysinfo", 0, 0, 1, fail},
        {&Bios::font, "font", 0, 0, 0, 0xA0100020},
        {&Bios::font, "font", 1, 0, 0, 0},
        {&Bios::font, "font", 2, 0, 0, 0},
        {&Bios::font, "font", 3, 0, 0, fail},
        {&Bios::sysmisc, "sysmisc", 0, 0, 0, 0x00C0BEBC},
        {&Bios::sysmisc, "sysmisc", 0, 1, 0, 0},
        {&Bios::sysmisc, "sysmisc", 0, 2, 0, fail},  // no disc
        {&Bios::sysmisc, "sysmisc", 0, 7, 0, 0},
    };
    for (const Case& c : cases) {
        system.ctx.r[1] = c.r1;
        set_regs(c.r4, 0, 0, c.r7);
        std::uint64_t cycles = system.ctx.cycles;
        (bios.*c.service)(system.ctx, system.memory);
        EXPECT_EQ(system.ctx.r[0], c.r0)
            << c.name << " r1 " << c.r1 << " r4 " << c.r4 << " r7 " << c.r7;
        // A call costs 100 cycles whether it succeeds or fails.
        EXPECT_EQ(system.ctx.cycles, cycles + 100);
    }
    EXPECT_EQ(bios.counters["sysinfo"], 4u);
    EXPECT_EQ(bios.counters["sysinfo.unknown"], 1u);
    EXPECT_EQ(bios.counters["font"], 4u);
    EXPECT_EQ(bios.counters["sysmisc"], 4u);

    PatternDisc disc(0, 10, 10);
    bios.disc = &disc;
    set_regs(2, 0, 0, 0);
    bios.sysmisc(system.ctx, system.memory);
    EXPECT_EQ(system.ctx.r[0], 0u);
}

using Flashrom = BiosTest;

TEST_F(Flashrom, PartitionInfo) {
    // With r7 = 0, r4 names the partition and r5 the place for two words, its start and its size.
    set_regs(3, 0x8C100000, 0, 0);
    bios.flashrom(system.ctx, system.memory);
    EXPECT_EQ(system.ctx.r[0], 0u);
    EXPECT_EQ(word(0x8C100000), 0x10000u);
    EXPECT_EQ(word(0x8C100004), 0x8000u);
    // Partition 5 is refused, and the first word of the destination is still 0 afterwards.
    set_regs(5, 0x8C100010, 0, 0);
    bios.flashrom(system.ctx, system.memory);
    EXPECT_EQ(system.ctx.r[0], fail);
    EXPECT_EQ(word(0x8C100010), 0u);
    set_regs(0, 0, 0, 4);
    bios.flashrom(system.ctx, system.memory);
    EXPECT_EQ(system.ctx.r[0], fail);
    EXPECT_EQ(bios.counters["flashrom"], 3u);
    EXPECT_EQ(bios.counters["flashrom.unknown"], 1u);
}

TEST_F(Flashrom, ReadCopiesFromTheOffsetTakenModuloTheFlashSize) {
    set_regs(0x1A000, 0x8C100000, 16, 1);
    bios.flashrom(system.ctx, system.memory);
    EXPECT_EQ(system.ctx.r[0], 0u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ram(0x8C100000)), 16), "00110Dreamcast  ");
    // 0x3A000 lies 0x20000, the size of the flash, past 0x1A000, so both reads give the same
    // bytes.
    set_regs(0x3A000, 0x8C100100, 16, 1);
    bios.flashrom(system.ctx, system.memory);
    EXPECT_EQ(bytes(0x8C100100, 16), bytes(0x8C100000, 16));
}

// A length past the end of the flash (the guest's r6 is any 32-bit value) stops at its end.
TEST_F(Flashrom, ReadsAndWritesStopAtTheEndOfTheFlash) {
    struct Case {
        const char* name;
        std::uint32_t function, offset, length;
        std::uint32_t moved;  // bytes that reach their destination
        std::uint32_t r0;
    };
    // `moved` is what fits between the wrapped offset and the end: 0x3FFFF becomes 0x1FFFF and
    // leaves 1 byte, 0x1FFF0 leaves 16. A read returns 0, a write the number of bytes written.
    const Case cases[] = {
        {"read across the end", 1, 0x3FFFF, 2, 1, 0},
        {"read of 4 GB", 1, 0x1FFF0, 0xFFFFFFFF, 16, 0},
        {"write across the end", 2, 0x1FFFE, 3, 2, 2},
        {"write of 4 GB", 2, 0x1FFF8, 0xFFFFFFFF, 8, 8},
    };
    constexpr std::uint32_t buffer = 0x8C100000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(bios.flash, 0xFF, flash::image_size);
        std::memset(ram(buffer), 0x11, 64);
        const std::uint32_t at = c.offset % flash::image_size;
        for (std::uint32_t i = 0; at + i < flash::image_size; ++i) {
            bios.flash[at + i] = static_cast<std::uint8_t>(0xA0 + i);
        }
        set_regs(c.offset, buffer, c.length, c.function);
        bios.flashrom(system.ctx, system.memory);
        EXPECT_EQ(system.ctx.r[0], c.r0);
        // 32 is twice the longest move, so a read that goes too far shows in the buffer.
        for (std::uint32_t i = 0; i < 32; ++i) {
            const bool moved = i < c.moved;
            if (c.function == 1) {
                EXPECT_EQ(ram(buffer)[i], moved ? 0xA0 + i : 0x11) << i;
            } else if (at + i < flash::image_size) {
                // A write ANDs the buffer's 0x11 into the flash: 0xA0 becomes 0x00 and 0xA1
                // becomes 0x01. A plain copy would leave 0x11.
                EXPECT_EQ(bios.flash[at + i], (0xA0 + i) & 0x11) << i;
            }
        }
        // Nothing wrapped around to the start of the flash.
        EXPECT_EQ(bios.flash[0], 0xFF);
    }
}

TEST_F(Flashrom, WriteCanOnlyClearBits) {
    bios.flash[0x10040] = 0xF0;
    bios.flash[0x10041] = 0xFF;
    ram(0x8C100000)[0] = 0x3C;
    ram(0x8C100000)[1] = 0x81;
    // A length of 0 returns 0 bytes written and leaves the flash byte as it was.
    set_regs(0x10040, 0x8C100000, 0, 2);
    bios.flashrom(system.ctx, system.memory);
    EXPECT_EQ(system.ctx.r[0], 0u);
    EXPECT_EQ(bios.flash[0x10040], 0xF0);
    set_regs(0x10040, 0x8C100000, 2, 2);
    bios.flashrom(system.ctx, system.memory);
    EXPECT_EQ(system.ctx.r[0], 2u);
    // 0xF0 & 0x3C is 0x30: the bits already clear in the flash stay clear although the source has
    // them set.
    EXPECT_EQ(bios.flash[0x10040], 0x30);
    EXPECT_EQ(bios.flash[0x10041], 0x81);
}

TEST_F(Flashrom, EraseFillsTheWholePartition) {
    std::memset(bios.flash, 0x11, flash::image_size);
    // Partition 3 runs from 0x10000 to 0x17FFF; an offset in the middle of it still erases it from
    // start to end.
    set_regs(0x12345, 0, 0, 3);  // inside partition 3
    bios.flashrom(system.ctx, system.memory);
    EXPECT_EQ(system.ctx.r[0], 0u);
    for (std::uint32_t i = 0; i < flash::image_size; ++i) {
        std::uint8_t expected = i >= 0x10000 && i < 0x18000 ? 0xFF : 0x11;
        ASSERT_EQ(bios.flash[i], expected) << std::hex << i;
    }
    std::memset(bios.flash, 0x11, flash::image_size);
    // Unlike a read, an erase does not wrap its offset: 0x20000 is just past the end, so the call
    // fails and changes no byte.
    set_regs(0x20000, 0, 0, 3);
    bios.flashrom(system.ctx, system.memory);
    EXPECT_EQ(system.ctx.r[0], fail);
    for (std::uint32_t i = 0; i < flash::image_size; ++i) ASSERT_EQ(bios.flash[i], 0x11);
}

}  // namespace
}  // namespace korvid::hle::test
