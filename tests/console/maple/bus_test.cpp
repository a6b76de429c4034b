/*
 * Drives the Maple DMA from the guest's side: the fixture writes a command list into memory, sets
 * the registers, runs the scheduler up to the bus event and checks replies, timing and counters.
 * Devices handle their frames while the list is walked, inside the register write that starts it.
 * Replies and the end interrupt wait until the scheduler reaches the deadline. Entries are
 * appended at a shared cursor, so the list must be complete before the start.
 */
#include "console/maple/bus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/core/dc_memory.h"
#include "console/core/holly_intc.h"
#include "console/core/scheduler.h"
#include "console/core/sh4_intc.h"
#include "console/maple/controller.h"
#include "console/maple/memory_card.h"
#include "console/maple/vibration_pack.h"
#include "tests/support/files/scratch.h"

namespace korvid::maple::test {
namespace {

// MDSTAR keeps only address bits 5 to 28, so the list has to begin on a 32-byte boundary.
constexpr std::uint32_t list_base = 0x0C001000;
constexpr std::uint32_t reply_base = 0x0C004000;

// Reverses the four bytes, so 0x12345678 becomes 0x78563412. Swapping twice gives the word back,
// which lets one function both prepare frames and decode replies.
std::uint32_t swap(std::uint32_t w) {
    return (w >> 24) | ((w >> 8) & 0xFF00) | ((w << 8) & 0xFF0000) | (w << 24);
}

// Packs four byte-sized fields, command lowest: header(1, 0x20, 0, 0) is 0x00002001. Each argument
// must stay below 256, or it spills into the next field.
constexpr std::uint32_t header(std::uint32_t command, std::uint32_t recipient, std::uint32_t sender,
                               std::uint32_t words) {
    return command | recipient << 8 | sender << 16 | words << 24;
}

// A device that answers every frame with a fixed code and payload and counts its calls.
class FakeDevice : public Device {
public:
    explicit FakeDevice(int* destroyed = nullptr) : destroyed_(destroyed) {}
    // The counter is written from the destructor, so it has to outlive a device that was given
    // one.
    ~FakeDevice() override {
        if (destroyed_) ++*destroyed_;
    }
    std::uint32_t function_code() const override { return 0x12345678; }
    std::uint8_t handle(std::uint8_t command, const std::uint32_t* payload, std::uint32_t count,
                        std::vector<std::uint8_t>& reply) override {
        last_command = command;
        // The payload is copied so that a test can compare it after the walk. A count of zero
        // leaves an empty vector.
        last_payload.assign(payload, payload + count);
        reply = answer;
        return code;
    }
    std::uint8_t code = cmd::acknowledge;
    std::vector<std::uint8_t> answer;
    std::uint8_t last_command = 0;
    std::vector<std::uint32_t> last_payload;

private:
    // Not owned; null means that nobody counts this device.
    int* destroyed_;
};

class BusTest : public ::testing::Test {
protected:
    // Appends a frame entry; header and payload are stored as MMSEL asks.
    void frame(std::uint32_t port, std::uint32_t reply_at, std::uint32_t head,
               const std::vector<std::uint32_t>& payload, bool last, bool swapped = false) {
        std::uint32_t n = static_cast<std::uint32_t>(payload.size());
        // Bit 31 ends the list, the port starts at bit 16 and the payload length in words sits in
        // the low bits: port 2 with one word, last, gives 0x80020001. This word and the reply
        // address are stored unswapped under either MMSEL setting.
        mem.write32(at, (last ? 0x80000000 : 0) | port << 16 | n);
        mem.write32(at + 4, reply_at);
        mem.write32(at + 8, swapped ? swap(head) : head);
        for (std::uint32_t i = 0; i < n; ++i) {
            mem.write32(at + 12 + 4 * i, swapped ? swap(payload[i]) : payload[i]);
        }
        // Three fixed words plus the payload: an entry with one payload word moves the cursor by
        // 16 bytes.
        at += 12 + 4 * n;
    }
    // A pattern entry is a single control word with no reply address or header, so the cursor
    // moves by only 4 bytes.
    void pattern(std::uint32_t pattern_bits, bool last) {
        mem.write32(at, (last ? 0x80000000 : 0) | pattern_bits << 8);
        at += 4;
    }
    // MDST comes last because its write walks the list at once, with the address, byte order and
    // enable set before it. The walk begins at list_base, wherever the cursor stands.
    void start(std::uint32_t mmsel = 1) {
        bus.write(Bus::reg_mdstar, list_base, 4);
        bus.write(Bus::reg_mmsel, mmsel, 4);
        bus.write(Bus::reg_mden, 1, 4);
        bus.write(Bus::reg_mdst, 1, 4);
    }
    // Absolute scheduler time at which the pending walk finishes, or Scheduler::never when none is
    // pending.
    std::uint64_t deadline() const { return scheduler.deadlines[bus.event]; }
    bool done() const { return holly.is_raised(holly::irq::maple_dma_end); }

    // Declaration order matters: holly, dma_bus and bus are constructed from members that stand
    // above them.
    mem::DcMemory mem;
    sched::Scheduler scheduler;
    sh4::Intc sh4;
    holly::Intc holly{sh4};
    mem::DmaBus dma_bus{scheduler};
    Bus bus{scheduler, holly, mem, dma_bus};
    std::uint32_t at = list_base;
};

// The parameter is the MMSEL value: with 1 headers and payloads are stored as built, with 0 they
// are byte-swapped.
class BusByteOrderTest : public BusTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(BusByteOrderTest, ControllerPollAndCardWriteReadBack) {
    const std::uint32_t mmsel = GetParam();
    const bool swapped = mmsel == 0;
    korvid::test::ScratchDir dir{"korvid-maple"};
    auto card = std::make_unique<MemoryCard>();
    card->format();
    // A card without a file refuses block writes, so it is saved once before the bus gets it.
    ASSERT_TRUE(card->save_as(dir.file("card.bin")));
    // The bus takes ownership below; this pointer stays usable only while the card remains
    // attached.
    MemoryCard* card_ptr = card.get();
    bus.attach(0, std::make_unique<Controller>());
    // Two occupied sub-units set bits 0 and 1 of the sender, hence 0x20 | 0x01 | 0x02 = 0x23 in
    // the poll's reply.
    bus.attach_sub_unit(0, 0, std::move(card));
    bus.attach_sub_unit(0, 1, std::make_unique<VibrationPack>());

    const std::uint32_t block5 = 0x05000000;  // partition 0, phase 0, block 5
    std::vector<std::uint32_t> write_payload = {function_storage, block5};
    for (std::uint32_t i = 0; i < 32; ++i) write_payload.push_back(0xD0000000 + i);
    frame(0, reply_base, header(cmd::get_condition, 0x20, 0x00, 1), {function_controller}, false,
          swapped);
    // The length counts the function code, the block number and 32 data words, 34 in all, so the
    // write covers 128 bytes.
    frame(0, reply_base + 0x100,
          header(cmd::block_write, 0x01, 0x00, static_cast<std::uint32_t>(write_payload.size())),
          write_payload, false, swapped);
    // This reply is placed last because it takes 131 words, or 524 bytes, more than the 0x100
    // bytes between reply addresses.
    frame(0, reply_base + 0x200, header(cmd::block_read, 0x01, 0x00, 2), {function_storage, block5},
          true, swapped);
    start(mmsel);

    EXPECT_EQ(bus.read(Bus::reg_mdst, 4), 1u);
    EXPECT_EQ(mem.read32(reply_base), 0u);  // replies wait for the end of the transfer
    scheduler.run_until(deadline());
    ASSERT_TRUE(done());
    EXPECT_EQ(bus.read(Bus::reg_mdst, 4), 0u);

    auto word = [&](std::uint32_t address) {
        std::uint32_t w = mem.read32(address);
        return swapped ? swap(w) : w;
    };
    // The controller names its sub-units 0 and 1 in the sender address.
    EXPECT_EQ(word(reply_base), header(cmd::data_transfer, 0x00, 0x23, 3));
    EXPECT_EQ(word(reply_base + 4), function_controller);
    // Released buttons read as one bits in the low half; the two triggers in the high half are at
    // zero.
    EXPECT_EQ(word(reply_base + 8), 0x0000FFFFu);
    EXPECT_EQ(word(reply_base + 12), 0x80808080u);

    EXPECT_EQ(word(reply_base + 0x100), header(cmd::acknowledge, 0x00, 0x01, 0));
    // The first data word is 0xD0000000, stored low byte first, so byte 0 is 0x00 and byte 3 is
    // 0xD0. The card must hold the same bytes for both MMSEL values.
    EXPECT_EQ(card_ptr->image[5 * 512], 0x00);
    EXPECT_EQ(card_ptr->image[5 * 512 + 3], 0xD0);
    std::vector<std::uint8_t> file = korvid::test::read_bytes(dir.file("card.bin"));
    ASSERT_EQ(file.size(), MemoryCard::image_bytes);
    EXPECT_TRUE(std::equal(file.begin(), file.end(), card_ptr->image.begin()));

    // A read returns the full block although only 128 bytes were written: 2 words of function code
    // and block number plus 512 / 4 = 128 data words.
    EXPECT_EQ(word(reply_base + 0x200), header(cmd::data_transfer, 0x00, 0x01, 130));
    EXPECT_EQ(word(reply_base + 0x204), function_storage);
    EXPECT_EQ(word(reply_base + 0x208), block5);
    for (std::uint32_t i = 0; i < 32; ++i) {
        EXPECT_EQ(word(reply_base + 0x20C + 4 * i), 0xD0000000 + i) << i;
    }
    EXPECT_EQ(bus.frames, 3u);
    EXPECT_EQ(bus.transfers, 1u);
    EXPECT_EQ(bus.frames_by_recipient[0x20], 1u);
    EXPECT_EQ(bus.frames_by_recipient[0x01], 2u);
    EXPECT_EQ(bus.frames_by_command[cmd::block_write], 1u);
}

INSTANTIATE_TEST_SUITE_P(Mmsel, BusByteOrderTest, ::testing::Values(1u, 0u),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                             // GoogleTest allows only letters, digits and underscores here, giving
                             // mmsel_1 and mmsel_0.
                             return "mmsel_" + std::to_string(info.param);
                         });

TEST_F(BusTest, ReplyArrivesAfterTheBitTime) {
    bus.attach(0, std::make_unique<Controller>());
    frame(0, reply_base, header(cmd::get_condition, 0x20, 0x00, 1), {function_controller}, true);
    start();
    // Sent 32 x 2 + 24 = 88 bits at 100 cycles; replied 8 x 16 + 24 = 152 bits at 740 kbit/s.
    const std::uint64_t expected = 88 * 100 + 152 * 200000000ull / 740000;
    // Integer division drops the fraction: 8800 + 41081 = 49881 cycles.
    EXPECT_EQ(deadline(), expected);
    // One cycle before the deadline neither the interrupt nor the reply may be visible.
    scheduler.run_until(expected - 1);
    EXPECT_FALSE(done());
    EXPECT_EQ(mem.read32(reply_base), 0u);
    scheduler.run_until(expected);
    EXPECT_TRUE(done());
    EXPECT_EQ(mem.read32(reply_base), header(cmd::data_transfer, 0x00, 0x20, 3));
}

TEST_F(BusTest, EmptyReplyStillCostsItsFrame) {
    auto device = std::make_unique<FakeDevice>();
    FakeDevice* fake = device.get();
    bus.attach(2, std::move(device));
    // Address bits 6 and 7 carry the port, 2 << 6 = 0x80, so the main unit here is 0xA0. The reply
    // exchanges sender and recipient.
    frame(2, reply_base, header(cmd::reset, 0x20 | 0x80, 0x80, 0), {}, true);
    // A marker behind the reply header; if it survives, the empty reply wrote one word only.
    mem.write32(reply_base + 4, 0x12345678);
    start();
    // A lone header is 32 + 24 = 56 bits each way: 5600 + 15135 = 20735 cycles.
    EXPECT_EQ(deadline(), 56 * 100 + 56 * 200000000ull / 740000);
    scheduler.run_until(deadline());
    EXPECT_EQ(fake->last_command, cmd::reset);
    EXPECT_EQ(mem.read32(reply_base), header(cmd::acknowledge, 0x80, 0xA0, 0));
    EXPECT_EQ(mem.read32(reply_base + 4), 0x12345678u);
}

TEST_F(BusTest, FramesToEmptyUnitsGetOneWordAndNoReplyBits) {
    bus.attach(0, std::make_unique<Controller>());
    frame(1, reply_base, header(cmd::device_request, 0x60, 0x40, 0), {}, false);  // port B
    // Recipient 0x04 is sub-unit 2, which is empty although the port has a controller; the next
    // frame's recipient 0x00 selects no unit at all.
    frame(0, reply_base + 0x40, header(cmd::device_request, 0x04, 0x00, 0), {}, false);
    frame(0, reply_base + 0x80, header(cmd::device_request, 0x00, 0x00, 1), {7}, true);
    for (std::uint32_t a : {reply_base + 4, reply_base + 0x44, reply_base + 0x84}) {
        mem.write32(a, 0x12345678);
    }
    start();
    // Only the sent bits count, 200 x 100 = 20000 cycles; the 88 belongs to the frame with one
    // payload word.
    EXPECT_EQ(deadline(), (56 + 56 + 88) * 100u);
    scheduler.run_until(deadline());
    for (std::uint32_t a : {reply_base, reply_base + 0x40, reply_base + 0x80}) {
        EXPECT_EQ(mem.read32(a), 0xFFFFFFFFu) << std::hex << a;
        EXPECT_EQ(mem.read32(a + 4), 0x12345678u) << std::hex << a;
    }
    EXPECT_EQ(bus.empty_frames, 3u);
    EXPECT_EQ(bus.frames, 3u);
    EXPECT_TRUE(done());
}

TEST_F(BusTest, PatternEntriesAndTheEntryLimit) {
    // The pattern costs 8 bits of time but does not count as a frame, which the next checks
    // separate.
    pattern(7, false);
    frame(3, reply_base, header(1, 0x20, 0, 0), {}, true);
    start();
    EXPECT_EQ(bus.frames, 1u);
    EXPECT_EQ(deadline(), (8 + 56) * 100u);
    scheduler.run_until(deadline());

    // Without a last-entry bit the walk ends after 1024 entries.
    at = list_base;
    // The list is made longer than the limit, so the walk stops by its count and not by running
    // out of entries.
    for (int i = 0; i < 1100; ++i) frame(3, 0, header(1, 0x20, 0, 0), {}, false);
    // Writing MDST alone is enough, since the list address and enable still hold from start().
    bus.write(Bus::reg_mdst, 1, 4);
    EXPECT_EQ(bus.frames, 1u + 1024);
    EXPECT_EQ(bus.transfers, 2u);
}

TEST_F(BusTest, ClearingEnableWhileAWalkIsPendingDropsTheReplies) {
    bus.attach(0, std::make_unique<Controller>());
    frame(0, reply_base, header(cmd::get_condition, 0x20, 0x00, 1), {function_controller}, true);
    start();
    bus.write(Bus::reg_mdst, 1, 4);  // busy: ignored
    EXPECT_EQ(bus.transfers, 1u);
    bus.write(Bus::reg_mden, 0, 4);
    EXPECT_EQ(bus.read(Bus::reg_mdst, 4), 0u);
    // This frame would finish at cycle 49881, so a million cycles leaves ample time for a walk
    // that was not dropped.
    scheduler.run_until(1000000);
    EXPECT_FALSE(done());
    EXPECT_EQ(mem.read32(reply_base), 0u);
    EXPECT_TRUE(bus.pending.empty());
}

TEST_F(BusTest, VerticalBlankStartsTheDmaOnceWithSingleShot) {
    bus.attach(0, std::make_unique<Controller>());
    frame(0, reply_base, header(cmd::get_condition, 0x20, 0x00, 1), {function_controller}, true);
    // The registers are set one by one because start() would launch a walk through MDST itself.
    bus.write(Bus::reg_mdstar, list_base, 4);
    bus.on_vblank();  // not enabled
    EXPECT_EQ(bus.transfers, 0u);
    bus.write(Bus::reg_mden, 1, 4);
    bus.on_vblank();  // MDTSEL 0
    EXPECT_EQ(bus.transfers, 0u);

    bus.write(Bus::reg_mdtsel, 1, 4);
    bus.on_vblank();
    EXPECT_EQ(bus.transfers, 1u);
    bus.on_vblank();  // replaces the pending walk without MSYS bit 12
    EXPECT_EQ(bus.transfers, 2u);

    // The reset value 0x3A980000 with bit 12 added. The first blank then starts walk 3, and the
    // second is held back until MSHTCL is written with 1.
    bus.write(Bus::reg_msys, 0x3A981000, 4);
    bus.on_vblank();
    bus.on_vblank();
    EXPECT_EQ(bus.transfers, 3u);
    EXPECT_EQ(bus.read(Bus::reg_mshtcl, 4), 0u);
    bus.write(Bus::reg_mshtcl, 1, 4);
    bus.on_vblank();
    EXPECT_EQ(bus.transfers, 4u);
    // Earlier walks were replaced while pending, so this deadline belongs to the fourth.
    scheduler.run_until(deadline());
    EXPECT_TRUE(done());
    EXPECT_EQ(mem.read32(reply_base), header(cmd::data_transfer, 0x00, 0x20, 3));
}

TEST_F(BusTest, RegistersResetAndProtection) {
    struct Expect {
        std::uint32_t address;
        std::uint32_t value;
    };
    const Expect defaults[] = {
        {Bus::reg_mdstar, 0},      {Bus::reg_mdtsel, 0},        {Bus::reg_mden, 0},
        {Bus::reg_mdst, 0},        {Bus::reg_msys, 0x3A980000}, {Bus::reg_mshtcl, 0},
        {Bus::reg_mdapro, 0x7F00}, {Bus::reg_mmsel, 1},         {0x005F6C00, 0},
    };
    for (const Expect& e : defaults)
        EXPECT_EQ(bus.read(e.address, 4), e.value) << std::hex << e.address;

    // With 0x1234 in the upper half the write is ignored. With 0x6155 there it is taken, and
    // 0xFFFF is kept as 0x7F7F.
    bus.write(Bus::reg_mdapro, 0x12340F0F, 4);
    EXPECT_EQ(bus.read(Bus::reg_mdapro, 4), 0x7F00u);
    bus.write(Bus::reg_mdapro, 0x6155FFFF, 4);
    EXPECT_EQ(bus.read(Bus::reg_mdapro, 4), 0x7F7Fu);
    bus.write(Bus::reg_mdstar, 0xFFFFFFFF, 4);
    EXPECT_EQ(bus.read(Bus::reg_mdstar, 4), 0x1FFFFFE0u);
    // Only bit 0 is kept, so a value with every other bit set reads back as 0.
    bus.write(Bus::reg_mmsel, 0xFFFFFFFE, 4);
    EXPECT_EQ(bus.read(Bus::reg_mmsel, 4), 0u);
    EXPECT_EQ(bus.read(Bus::reg_mdstar + 1, 4), 0u);  // unaligned reads answer 0

    // A walk must be pending for reset to cancel; start() also restores the list address and MMSEL
    // changed above.
    frame(0, reply_base, header(1, 0x20, 0, 0), {}, true);
    start();
    EXPECT_NE(deadline(), sched::Scheduler::never);
    bus.reset();
    EXPECT_EQ(deadline(), sched::Scheduler::never);
    EXPECT_EQ(bus.read(Bus::reg_mdapro, 4), 0x7F00u);
    EXPECT_EQ(bus.read(Bus::reg_mmsel, 4), 1u);
    EXPECT_EQ(bus.read(Bus::reg_mden, 4), 0u);
    EXPECT_TRUE(bus.pending.empty());
}

TEST_F(BusTest, AttachReplacesAndDestroysDevices) {
    int destroyed = 0;
    bus.attach(4, std::make_unique<FakeDevice>(&destroyed));  // port 4 is port A
    EXPECT_NE(bus.main_units[0], nullptr);
    bus.attach(0, std::make_unique<FakeDevice>(&destroyed));
    EXPECT_EQ(destroyed, 1);
    bus.attach_sub_unit(1, 4, std::make_unique<FakeDevice>(&destroyed));
    // The bus owns the device as soon as it is passed in, so one for a unit that does not exist is
    // destroyed at once and the count reaches 2.
    bus.attach_sub_unit(1, 5, std::make_unique<FakeDevice>(&destroyed));  // no such unit
    EXPECT_EQ(destroyed, 2);
    EXPECT_NE(bus.sub_unit_devices[1][4], nullptr);
    bus.attach_sub_unit(1, 4, nullptr);
    EXPECT_EQ(destroyed, 3);

    // The lowest set sub-unit bit wins.
    auto fake = std::make_unique<FakeDevice>();
    FakeDevice* unit2 = fake.get();
    bus.attach_sub_unit(2, 2, std::move(fake));
    // 0x1C sets bits 2, 3 and 4, so sub-unit 2 gets the frame. It answers even with no main unit
    // on port 2.
    frame(2, reply_base, header(9, 0x1C, 0, 1), {42}, true);
    start();
    EXPECT_EQ(unit2->last_command, 9);
    EXPECT_EQ(unit2->last_payload, (std::vector<std::uint32_t>{42}));
    // The bus outlives the local counter, so the last counted device has to be detached before the
    // test returns.
    bus.attach(0, nullptr);
    EXPECT_EQ(destroyed, 4);
}

}  // namespace
}  // namespace korvid::maple::test
