// Devices whose data path reaches device registers, each pointed at registers that restart a
// transfer: every transfer runs to its end once, a start while it is busy is ignored, and a start
// that a copy makes on another engine runs after that copy, with what the copy wrote after it.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "console/bios/bios.h"
#include "console/core/dma_bus.h"
#include "console/core/dmac.h"
#include "console/core/system.h"
#include "console/disc/disc.h"
#include "console/holly/g2_dma.h"
#include "console/holly/sys_block.h"
#include "console/maple/bus.h"
#include "console/maple/memory_card.h"
#include "console/pvr/core.h"

namespace korvid::test {
namespace {

constexpr std::uint32_t sector_words = gdrom::user_sector_bytes / 4;
constexpr std::uint64_t run_cycles = 20'000'000;  // how long each case runs the console

// A disc of one data sector whose words the case chooses.
class OneSectorDisc : public gdrom::Disc {
public:
    OneSectorDisc() { tracks.push_back({1, 0, 1, gdrom::user_sector_bytes, true}); }
    bool read_sector(std::uint32_t lba, std::uint8_t* out) override {
        if (lba != 0) return false;
        std::memcpy(out, words.data(), gdrom::user_sector_bytes);
        return true;
    }
    std::array<std::uint32_t, sector_words> words{};
};

// The console's devices that move data, mapped where the run harness maps them.
struct Console {
    Console() {
        system.install();
        bios.install();
        bios.disc = &disc;
        system.memory.map_p4(0xFFA00000, 0xFFA00044, &dmac);
        system.memory.map(0x005F7800, 0x005F7900, &g2);
        system.memory.map(0x005F6C00, 0x005F6D00, &maple);
        system.memory.map(0x005F6800, 0x005F6900, &sys);
        system.memory.map(0x10000000, 0x12000000, &pvr);
        auto owned = std::make_unique<maple::MemoryCard>();
        card = owned.get();
        maple.attach_sub_unit(0, 0, std::move(owned));
    }

    void write32(std::uint32_t address, std::uint32_t value) {
        system.memory.write32(address, value);
    }
    void write_words(std::uint32_t address, const std::vector<std::uint32_t>& words) {
        for (std::size_t i = 0; i < words.size(); ++i) {
            write32(address + 4 * static_cast<std::uint32_t>(i), words[i]);
        }
    }
    // The guest's GD-ROM calls: a one-sector read of LBA 0 to `destination`, started.
    void read_sector_to(std::uint32_t destination) {
        constexpr std::uint32_t params = 0x8C200000;
        write_words(params, {150, 1, destination, 0});
        sh4::GuestContext& ctx = system.ctx;
        ctx.r[4] = 16;  // PIO read
        ctx.r[5] = params;
        ctx.r[7] = 0;  // send
        bios.gdrom_call(ctx, system.memory);
        ctx.r[7] = 2;  // main loop: starts it
        bios.gdrom_call(ctx, system.memory);
    }
    bool raised(unsigned bit) const { return system.holly_intc.is_raised(bit); }
    // Bytes that no other data in these cases holds: byte i of block `seed`.
    void fill(std::uint32_t address, std::uint32_t bytes, std::uint32_t seed) {
        for (std::uint32_t i = 0; i < bytes; ++i) {
            system.memory.write8(address + i, pattern(i, seed));
        }
    }
    static std::uint8_t pattern(std::uint32_t i, std::uint32_t seed) {
        return static_cast<std::uint8_t>(i * 7 + seed * 16 + 1);
    }
    // Whether `bytes` bytes at `address` are block `seed`'s.
    bool holds(std::uint32_t address, std::uint32_t bytes, std::uint32_t seed) {
        for (std::uint32_t i = 0; i < bytes; ++i) {
            if (system.memory.read8(address + i) != pattern(i, seed)) return false;
        }
        return true;
    }

    System system;
    hle::Bios bios{system};
    OneSectorDisc disc;
    sh4::Dmac dmac{system.memory, system.dma_bus};
    holly::G2Dma g2{system.scheduler, system.holly_intc, system.memory, system.dma_bus};
    maple::Bus maple{system.scheduler, system.holly_intc, system.memory, system.dma_bus};
    pvr::Core pvr{system.scheduler, system.holly_intc, system.spg, system.memory};
    holly::SysBlock sys{dmac, system.holly_intc, system.memory, pvr, system.dma_bus};
    maple::MemoryCard* card = nullptr;
};

constexpr std::uint32_t ram_block = 0x8C100000;
constexpr std::uint32_t dmac_block = 0xFFA00000;  // SAR0, DAR0, DMATCR0, CHCR0, channel 1 ...
constexpr std::uint32_t dmaor = 0xFFA00040;
constexpr std::uint32_t dmac_auto_32_bytes = 0x5441;  // DE, 32-byte units, auto, both stepping
constexpr std::uint32_t g2_block = 0x005F7800;        // STAG0, STAR0, LEN0, DIR0, TSEL0, EN0 ...
constexpr std::uint32_t g2_st0 = 0xA05F7818;
constexpr std::uint32_t maple_block = 0x005F6C00;
constexpr std::uint32_t mden = 0xA05F6C14;
constexpr std::uint32_t mdst = 0xA05F6C18;
constexpr std::uint32_t c2dst = 0xA05F6808;

// Channel 1 copies longs upwards from its source and downwards from its destination: the first
// word lands on a start register, the later ones on the registers below it, which the start
// reads.
constexpr std::uint32_t dmac_down_longs = 0x9431;  // DE, 4-byte units, auto, SM +, DM -
constexpr std::uint32_t dmac_auto_longs = 0x5431;  // DE, 4-byte units, auto, both stepping
constexpr std::uint32_t words_block = 0x8C180000;  // what channel 1 copies
constexpr std::uint32_t data_block = 0x8C110000;   // what the restarted transfer copies
constexpr std::uint32_t stale_block = 0x8C130000;  // where stale registers point

void start_channel_1_down(Console& c, std::uint32_t destination,
                          const std::vector<std::uint32_t>& words) {
    c.write_words(words_block, words);
    c.write32(dmaor, 0x8201);
    c.write_words(dmac_block + 0x10, {words_block, destination,
                                      static_cast<std::uint32_t>(words.size()), dmac_down_longs});
}

// Register images that restart the channel they land on.
const std::vector<std::uint32_t> dmac_restart = {ram_block, dmac_block, 1, dmac_auto_32_bytes,
                                                 0,         0,          0, 0};
const std::vector<std::uint32_t> g2_restart = {g2_block, 0x0C100000, 0x20, 0, 0, 1, 1, 0};

// Word k of a reply or sector that lands at the Maple block is the register at 4 k.
constexpr std::uint32_t maple_mdstar_word = 1;
constexpr std::uint32_t maple_mden_word = 5;
constexpr std::uint32_t maple_mdst_word = 6;
constexpr std::uint32_t maple_mmsel_word = 0xE8 / 4;

void expect_dmac_ran_once(Console& c) {
    EXPECT_EQ(c.dmac.transfers, 1u);
    EXPECT_NE(c.dmac.chcr[0] & sh4::Dmac::chcr_te, 0u);
    EXPECT_EQ(c.dmac.dmatcr[0], 0u);
    EXPECT_FALSE(c.dmac.busy[0]);
}

void expect_g2_ran_once(Console& c) {
    EXPECT_EQ(c.g2.transfers, 1u);
    EXPECT_EQ(c.g2.refused, 0u);
    EXPECT_EQ(c.g2.read(g2_st0 & 0x1FFFFFFF, 4), 0u);
    EXPECT_EQ(c.g2.regs[0], g2_block + 0x20);  // STAG advanced once by the length
    EXPECT_TRUE(c.raised(holly::irq::g2_dma0_end));
}

void expect_gdrom_read_done(Console& c) {
    EXPECT_EQ(c.bios.gdrom_sectors_read, 1u);
    EXPECT_EQ(c.bios.gdrom.state, hle::gdrom_status::done);
    EXPECT_TRUE(c.raised(holly::irq::gdrom_dma_end));
}

struct Case {
    const char* name;
    std::function<void(Console&)> start;
    std::function<void(Console&)> check;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        {"MapleRepliesOntoTheMapleRegisters",
         [](Console& c) {
             // Two block reads answered onto the registers: the first reply clears MDEN (and
             // with it MDST), the second sets MDEN and MDST again while replies are written.
             auto data_word = [&](std::uint32_t block, std::uint32_t reply_word) {
                 return reinterpret_cast<std::uint32_t*>(&c.card->image[512 * block]) +
                        (reply_word - 3);
             };
             for (std::uint32_t block = 0; block < 2; ++block) {
                 *data_word(block, maple_mden_word) = block;
                 *data_word(block, maple_mdst_word) = 1;
                 *data_word(block, maple_mmsel_word) = 1;
             }
             const std::uint32_t read_block = maple::cmd::block_read | 0x01 << 8 | 2u << 24;
             c.write_words(0x8C001000,
                           {2, maple_block, read_block, maple::function_storage, 0, 0x80000002,
                            maple_block, read_block, maple::function_storage, 0x01000000});
             c.write32(0xA05F6C04, 0x0C001000);
             c.write32(mden, 1);
             c.write32(mdst, 1);
         },
         [](Console& c) {
             EXPECT_EQ(c.maple.transfers, 1u);
             EXPECT_EQ(c.maple.frames, 2u);
             EXPECT_EQ(c.maple.mdstar, maple::function_storage);  // the replies landed
             EXPECT_EQ(c.maple.mden, 1u);
             EXPECT_EQ(c.maple.mdst, 0u);
             EXPECT_TRUE(c.maple.pending.empty());
             EXPECT_FALSE(c.maple.completing);
             EXPECT_EQ(c.system.scheduler.deadlines[c.maple.event], sched::Scheduler::never);
             EXPECT_TRUE(c.raised(holly::irq::maple_dma_end));
         }},
        {"DmacChannelOntoItsOwnRegisters",
         [](Console& c) {
             c.write_words(ram_block, dmac_restart);
             c.write32(dmaor, 0x8201);
             c.write_words(dmac_block, dmac_restart);
         },
         expect_dmac_ran_once},
        {"DmacChannelOntoAnotherChannelsRegisters",
         [](Console& c) {
             c.fill(data_block, 64, 1);
             c.fill(stale_block, 64, 2);
             c.write_words(dmac_block, {stale_block, stale_block + 0x100, 1});
             // CHCR0, then DMATCR0, DAR0 and SAR0 of the transfer it starts.
             start_channel_1_down(c, dmac_block + 0xC,
                                  {dmac_auto_32_bytes, 2, 0x8C120000, data_block});
         },
         [](Console& c) {
             EXPECT_EQ(c.dmac.transfers, 2u);
             EXPECT_TRUE(c.holds(0x8C120000, 64, 1));
             EXPECT_EQ(c.system.memory.read32(stale_block + 0x100), 0u);
             EXPECT_EQ(c.dmac.dar[0], 0x8C120040u);
             EXPECT_FALSE(c.dmac.busy[0] || c.dmac.busy[1]);
         }},
        {"DmacChannelOntoTheChannelTwoRegisters",
         [](Console& c) {
             c.fill(data_block, 64, 1);
             c.dmac.sar[2] = data_block;
             c.write32(0xA05F6800, 0x10000000);  // the TA FIFO, 32 bytes: stale
             c.write32(0xA05F6804, 0x20);
             // SB_C2DST, then SB_C2DLEN and SB_C2DSTAT (texture memory at 0x100).
             start_channel_1_down(c, c2dst, {1, 0x40, 0x11000100});
         },
         [](Console& c) {
             EXPECT_EQ(c.sys.transfers, 1u);
             EXPECT_EQ(c.sys.texture_bytes, 0x40u);
             EXPECT_EQ(c.sys.ta_bytes, 0u);
             EXPECT_TRUE(c.holds(0xA4000100, 64, 1));
             EXPECT_EQ(c.dmac.transfers, 1u);
             EXPECT_TRUE(c.raised(holly::irq::ch2_dma_end));
         }},
        {"DmacChannelOntoTheG2Registers",
         [](Console& c) {
             c.fill(data_block, 64, 1);
             c.fill(stale_block, 64, 2);
             c.write_words(0xA0000000 | g2_block,
                           {0x00800100, stale_block & 0x1FFFFFFF, 0x20, 0, 0, 1});
             // ST0, then EN0, TSEL0, DIR0, LEN0, STAR0 and STAG0 (sound memory).
             start_channel_1_down(c, g2_st0,
                                  {1, 1, 0, 0, 0x40, data_block & 0x1FFFFFFF, 0x00800000});
         },
         [](Console& c) {
             EXPECT_EQ(c.g2.transfers, 1u);
             EXPECT_EQ(c.g2.bytes, 0x40u);
             EXPECT_TRUE(c.holds(0x00800000, 64, 1));
             EXPECT_EQ(c.system.memory.read32(0x00800100), 0u);
             EXPECT_EQ(c.g2.regs[0], 0x00800040u);  // STAG advanced by the new length
             EXPECT_TRUE(c.raised(holly::irq::g2_dma0_end));
         }},
        {"G2ChannelOntoTheChannelTwoRegisters",
         [](Console& c) {
             // SB_C2DSTAT (texture memory at 0x200), SB_C2DLEN, SB_C2DST, then five more words.
             c.fill(data_block, 32, 1);
             c.dmac.sar[2] = data_block;
             c.write32(dmaor, 0x8201);
             c.write_words(0x8C170000, {0x11000200, 0x20, 1, 0, 0, 0, 0, 0});
             c.write_words(0xA0000000 | g2_block, {0x005F6800, 0x0C170000, 0x20, 0, 0, 1});
             c.write32(g2_st0, 1);
         },
         [](Console& c) {
             EXPECT_EQ(c.g2.transfers, 1u);
             EXPECT_EQ(c.sys.transfers, 1u);
             EXPECT_EQ(c.sys.texture_bytes, 0x20u);
             EXPECT_TRUE(c.holds(0xA4000200, 32, 1));
         }},
        {"DmacChannelsThatRestartEachOtherArePacedByTheBus",
         [](Console& c) {
             // Each channel writes the other's four registers, its start last: the pair restarts
             // itself for ever.
             constexpr std::uint32_t to_channel_1 = words_block;
             constexpr std::uint32_t to_channel_0 = words_block + 0x10;
             c.write_words(to_channel_1, {to_channel_0, dmac_block, 4, dmac_auto_longs});
             c.write_words(to_channel_0, {to_channel_1, dmac_block + 0x10, 4, dmac_auto_longs});
             c.write32(dmaor, 0x8201);
             c.write_words(dmac_block, {to_channel_1, dmac_block + 0x10, 4, dmac_auto_longs});
         },
         [](Console& c) {
             // As many transfers as the bus's time pays for, and no more.
             const std::uint64_t cost = mem::DmaBus::cost(16, mem::DmaBus::cycles_per_byte);
             const std::uint64_t work = c.dmac.transfers * cost;
             EXPECT_GE(work, run_cycles);
             EXPECT_LE(work, run_cycles + mem::DmaBus::backlog_limit + 2 * cost);
         }},
        {"G2ChannelOntoItsOwnRegisters",
         [](Console& c) {
             c.write_words(0x8C100000, g2_restart);
             c.write_words(0xA0000000 | g2_block, {g2_block, 0x0C100000, 0x20, 0, 0, 1});
             c.write32(g2_st0, 1);
         },
         expect_g2_ran_once},
        {"GdromSectorOntoTheMapleRegisters",
         [](Console& c) {
             // The sector starts a walk of a list in RAM with one frame to an empty port.
             c.write_words(0x8C200400, {0x80010000, 0x0C201000, maple::cmd::get_condition});
             c.disc.words[maple_mdstar_word] = 0x0C200400;
             c.disc.words[maple_mden_word] = 1;
             c.disc.words[maple_mdst_word] = 1;
             c.disc.words[maple_mmsel_word] = 1;
             c.read_sector_to(maple_block);
         },
         [](Console& c) {
             expect_gdrom_read_done(c);
             EXPECT_EQ(c.maple.transfers, 1u);
             EXPECT_EQ(c.maple.empty_frames, 1u);
             EXPECT_EQ(c.system.memory.read32(0x8C201000), maple::Bus::empty_reply);
         }},
        {"GdromSectorOntoTheDmacRegisters",
         [](Console& c) {
             c.write_words(ram_block, dmac_restart);
             c.write32(dmaor, 0x8201);
             std::copy(dmac_restart.begin(), dmac_restart.end(), c.disc.words.begin());
             c.disc.words[(dmaor - dmac_block) / 4] = 0x8201;
             c.read_sector_to(dmac_block);
         },
         [](Console& c) {
             expect_gdrom_read_done(c);
             expect_dmac_ran_once(c);
         }},
        {"GdromSectorOntoTheG2Registers",
         [](Console& c) {
             c.write_words(0x8C100000, g2_restart);
             std::copy(g2_restart.begin(), g2_restart.end(), c.disc.words.begin());
             c.read_sector_to(0xA0000000 | g2_block);
         },
         [](Console& c) {
             expect_gdrom_read_done(c);
             expect_g2_ran_once(c);
         }},
    };
    return table;
}

class DeviceDestination : public ::testing::TestWithParam<Case> {};

TEST_P(DeviceDestination, EveryTransferEndsOnce) {
    Console c;
    GetParam().start(c);
    c.system.scheduler.run_until(c.system.scheduler.now + run_cycles);
    GetParam().check(c);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceDestination, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace korvid::test
