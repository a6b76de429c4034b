/*
 * Runs a small SH-4 program on the booted console and compares what it loads through the BIOS
 * GD-ROM calls with the disc's contents. SetUp opens the disc, boots and copies the program into
 * RAM; call() then passes the start frame, sector count and destination in registers and runs it
 * to its return. The program leaves its results in r0 to r2. Each test runs twice, once per value
 * of the bool parameter, and both ways must give the same results.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "console/bios/bios.h"
#include "console/core/system.h"
#include "console/disc/disc.h"
#include "console/disc/iso9660.h"
#include "console/disc/mod_disc.h"
#include "guest/runtime/runtime.h"
#include "guest/sh4/interpreter.h"

namespace korvid::hle {
namespace {

constexpr std::uint32_t load_address = 0x8C010000;
constexpr std::uint32_t return_address = 0x8C000100;  // the caller's PR; never executed
constexpr std::uint32_t destination = 0x8C100000;

// A file that cannot be opened gives an empty vector, which the size checks in SetUp turn into a
// failure.
std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// The routine runs on the booted console, by translated-code calls into the interpreter or
// wholly interpreted, and reaches the BIOS through the GD-ROM vector.
class GdromGuest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        std::string error;
        disc = gdrom::open_disc(std::string(KORVID_BIOS_DISC_DIR) + "/disc.gdi", error);
        ASSERT_NE(disc, nullptr) << error;
        program = read_file(std::string(KORVID_GUEST_DIR) + "/console_bios_gdrom_read.bin");
        ASSERT_FALSE(program.empty()) << "guest program missing";
        ip_bin = read_file(std::string(KORVID_BIOS_DISC_SRC) + "/ip.bin");
        ASSERT_EQ(ip_bin.size(), 32768u);

        bios.disc = disc.get();
        system.install();
        bios.boot(load_address);
        // The copy follows boot, so the program is what stands at load_address when a test starts.
        // The mask turns the address into an offset in the 16 MB of RAM: 0x8C010000 becomes
        // 0x10000.
        std::copy(program.begin(), program.end(),
                  system.memory.main_ram + (load_address & 0xFFFFFF));
        system.interpret_all = GetParam();
    }

    // r4 to r6 carry the first three arguments in the SH-4 calling convention, and pr holds the
    // address to return to. A failed ASSERT in here leaves this helper, not the calling test.
    void call(std::uint32_t frame, std::uint32_t count, std::uint32_t dest) {
        sh4::GuestContext& ctx = system.ctx;
        ctx.r[4] = frame;
        ctx.r[5] = count;
        ctx.r[6] = dest;
        ctx.pr = return_address;
        if (system.interpret_all) {
            ctx.pc = load_address;
            sh4::InterpretLimits limits;
            limits.native_lo = bios_entry::sysinfo;
            limits.native_hi = bios_entry::end;
            // Interpretation ends when the program returns to return_address, so that address
            // needs no code behind it.
            ASSERT_EQ(sh4::interpret(ctx, system.memory, return_address, limits, nullptr), 0);
        } else {
            sh4::run_guest(ctx, system.memory, load_address);
        }
    }

    System system;
    // Bios keeps working on system, so system has to be declared first.
    Bios bios{system};
    std::unique_ptr<gdrom::Disc> disc;
    std::vector<std::uint8_t> program;
    std::vector<std::uint8_t> ip_bin;
};

TEST_P(GdromGuest, ReadsTheDataTrackIntoRam) {
    // Frame 45150 is LBA 45000, the data track's first sector: the start of IP.BIN.
    call(45150, 3, destination);
    const sh4::GuestContext& ctx = system.ctx;
    EXPECT_EQ(ctx.r[0], 2u);
    EXPECT_EQ(ctx.r[1], 3u * 2048);
    EXPECT_GT(ctx.r[2], 1u);  // the read took several main-loop calls
    const std::uint8_t* ram = system.memory.main_ram + (destination & 0xFFFFFF);
    EXPECT_TRUE(std::equal(ip_bin.begin(), ip_bin.begin() + 3 * 2048, ram));
    // The byte after the third sector is still zero, so the read did not run past the requested
    // count.
    EXPECT_EQ(ram[3 * 2048], 0);
    EXPECT_EQ(bios.gdrom_sectors_read, 3u);
    // Each pass counted in r2 makes two GD-ROM calls, and one more is made outside the loop: r2 =
    // 4 would give 9.
    EXPECT_EQ(bios.counters["gdrom"], 2 * ctx.r[2] + 1);
    EXPECT_TRUE(system.holly_intc.is_raised(holly::irq::gdrom_dma_end));
    EXPECT_EQ(system.memory.faults.total, 0u);
}

TEST_P(GdromGuest, ReadsTheFilesystemSectorsOfTheDisc) {
    // Sectors 16-25 of the data track: the volume descriptors and the first directory.
    call(45150 + 16, 10, destination);
    EXPECT_EQ(system.ctx.r[0], 2u);
    EXPECT_EQ(system.ctx.r[1], 10u * 2048);
    std::uint8_t sector[2048];
    for (std::uint32_t i = 0; i < 10; ++i) {
        ASSERT_TRUE(gdrom::read_user_sector(*disc, 45016 + i, sector));
        EXPECT_TRUE(std::equal(sector, sector + 2048,
                               system.memory.main_ram + (destination & 0xFFFFFF) + 2048 * i))
            << "sector " << i;
    }
    // An ISO 9660 volume descriptor has its type in byte 0 and "CD001" from byte 1, hence the odd
    // offset.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(system.memory.main_ram) + 0x100001, 5), "CD001");
}

TEST_P(GdromGuest, ReadsAFileTheModOverlayReplaced) {
    // Each mode has its own folder, so the two instances do not delete each other's files when run
    // in parallel.
    std::filesystem::path folder = std::filesystem::path(KORVID_BIOS_DISC_DIR).parent_path() /
                                   (GetParam() ? "mod-interpreted" : "mod-called");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // 5000 bytes fill two sectors and 904 bytes of a third, which is why three sectors are read
    // below.
    std::vector<std::uint8_t> modded(5000);
    for (std::size_t i = 0; i < modded.size(); ++i) modded[i] = std::uint8_t(i * 29 + 5);
    // The temporary stream closes at the end of the statement, so the data is on disk before
    // apply_mods looks at the folder.
    std::ofstream(folder / "data.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(modded.data()), std::streamsize(modded.size()));
    std::string log;
    disc = gdrom::apply_mods(std::move(disc), {folder}, log);
    ASSERT_NE(disc, nullptr) << log;
    // The old disc was handed to apply_mods, so the raw pointer in bios has to be set to the new
    // one.
    bios.disc = disc.get();

    std::vector<gdrom::IsoEntry> entries;
    ASSERT_TRUE(gdrom::list_iso9660(*disc, entries));
    const gdrom::IsoEntry* file = nullptr;
    for (const gdrom::IsoEntry& e : entries) {
        if (e.path == "DATA.BIN") file = &e;
    }
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->size, modded.size());
    call(file->lba + 150, 3, destination);
    EXPECT_EQ(system.ctx.r[0], 2u);
    EXPECT_TRUE(std::equal(modded.begin(), modded.end(),
                           system.memory.main_ram + (destination & 0xFFFFFF)));
}

INSTANTIATE_TEST_SUITE_P(Modes, GdromGuest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "interpreted" : "called"; });

}  // namespace
}  // namespace korvid::hle
