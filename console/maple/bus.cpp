/*
 * Runs the guest's Maple transfers in two phases. run_dma, started by an MDST write through the
 * DMA bus or directly by on_vblank, walks the descriptor list, calls the addressed devices and
 * queues their replies. finish_dma, fired by a scheduler event after the computed bus time, writes
 * the queue to guest memory and raises the end interrupt. MDST is the busy flag between the two,
 * and completing blocks new starts while the replies are written.
 */
#include "console/maple/bus.h"

#include <algorithm>

namespace korvid::maple {

namespace {

// Drops the top three bits and the low five, leaving a 32-byte-aligned physical address:
// 0x8C012345 becomes 0x0C012340.
constexpr std::uint32_t address_mask = 0x1FFFFFE0;

// Descriptor instruction word.
constexpr std::uint32_t instr_last = 1u << 31;     // last entry of the list
constexpr std::uint32_t instr_port_shift = 16;     // bits 16-17: port
constexpr std::uint32_t instr_pattern_shift = 8;   // bits 8-10: pattern, 0 for a frame
constexpr std::uint32_t instr_length_mask = 0xFF;  // bits 0-7: payload words

// Frame header word.
constexpr std::uint32_t header_recipient_shift = 8;
constexpr std::uint32_t header_sender_shift = 16;
constexpr std::uint32_t header_words_shift = 24;

constexpr std::uint64_t pattern_bits = 8;
constexpr std::uint64_t frame_overhead_bits = 24;  // start and end patterns of a frame

}  // namespace

Bus::Bus(sched::Scheduler& scheduler, holly::Intc& holly_intc, korvid::Memory& memory,
         mem::DmaBus& dma_bus)
    : scheduler(scheduler), holly_intc(holly_intc), memory(memory), dma_bus(dma_bus) {
    // The event must exist before reset() runs, because reset() uses its handle to put off any
    // finish still due.
    event = scheduler.add("maple-dma", [this](std::uint64_t, std::uint64_t) { finish_dma(); });
    bus_channel_ = dma_bus.add_channel([this] { run_dma(); }, false);
    reset();
}

Bus::~Bus() = default;

// Restores the registers and drops the queued replies; attached devices and the statistics
// counters survive.
void Bus::reset() {
    mdstar = 0;
    mdtsel = 0;
    mden = 0;
    mdst = 0;
    msys = 0x3A980000;
    mshtcl = 0;
    mdapro = 0x00007F00;
    mmsel = 1;
    pending.clear();
    vblank_once = false;
    scheduler.schedule(event, sched::Scheduler::never);
}

void Bus::attach(std::uint32_t port, std::unique_ptr<Device> device) {
    // The port wraps to 0-3, and a device already attached there is destroyed.
    main_units[port & 3] = std::move(device);
}

void Bus::attach_sub_unit(std::uint32_t port, std::uint32_t unit, std::unique_ptr<Device> device) {
    if (unit >= sub_units) return;
    sub_unit_devices[port & 3][unit] = std::move(device);
}

void Bus::on_vblank() {
    if (!(mden & 1) || completing) return;
    if (mdtsel != 1) {
        // A vertical blank seen while MDTSEL is 0 re-arms the one-shot start, as an MSHTCL write
        // does.
        vblank_once = false;
        return;
    }
    if (vblank_once) return;
    // MDST must be set first, since run_dma returns at once without it.
    mdst = 1;
    run_dma();
    if (msys & msys_single_shot) vblank_once = true;
}

std::uint32_t Bus::read(std::uint32_t address, std::uint32_t) {
    switch (address) {
        case reg_mdstar:
            return mdstar;
        case reg_mdtsel:
            return mdtsel;
        case reg_mden:
            return mden;
        case reg_mdst:
            return mdst;
        case reg_msys:
            return msys;
        case reg_mdapro:
            return mdapro;
        case reg_mmsel:
            return mmsel;
        default:
            return 0;  // MSHTCL and everything unmapped
    }
}

void Bus::write(std::uint32_t address, std::uint32_t value, std::uint32_t) {
    switch (address) {
        case reg_mdstar:
            mdstar = value & address_mask;
            return;
        case reg_mdtsel:
            mdtsel = value & 1;
            return;
        case reg_mden:
            mden = value & 1;
            // Disabling clears busy at once, but the finish event stays scheduled; if MDEN is
            // still 0 when it fires, the replies are dropped without an interrupt.
            if (!(value & 1)) mdst = 0;
            return;
        case reg_mdst:
            if ((value & 1) && (mden & 1) && mdst == 0 && !completing) {
                mdst = 1;
                dma_bus.request(bus_channel_);
            }
            return;
        case reg_msys:
            msys = value;
            return;
        case reg_mshtcl:
            if (value & 1) vblank_once = false;
            return;
        case reg_mdapro:
            // The upper half must hold the key: 0x61557F00 stores 0x7F00, while 0x00007F00 changes
            // nothing.
            if ((value >> 16) == mdapro_key) mdapro = value & 0x7F7F;
            return;
        case reg_mmsel:
            mmsel = value & 1;
            return;
        default:
            return;
    }
}

std::uint32_t Bus::to_host(std::uint32_t word) const {
    if (mmsel & 1) return word;
    // Reverses the four bytes, 0x11223344 to 0x44332211. The swap is its own inverse, so the same
    // function serves words read from the guest and words written back.
    return (word >> 24) | ((word >> 8) & 0xFF00) | ((word << 8) & 0xFF0000) | (word << 24);
}

Device* Bus::route(std::uint32_t port, std::uint32_t recipient, bool& main_unit) const {
    main_unit = (recipient & main_unit_bit) != 0;
    if (main_unit) return main_units[port].get();
    // The lowest set bit wins: recipient 0x06 reaches unit 1, not unit 2. A recipient with no unit
    // bit set reaches nothing.
    for (std::uint32_t unit = 0; unit < sub_units; ++unit) {
        if (recipient & (1u << unit)) return sub_unit_devices[port][unit].get();
    }
    return nullptr;
}

void Bus::run_dma() {
    // The start conditions are tested again because a requested run may be delayed, and the guest
    // may have cleared MDEN meanwhile.
    if (mdst != 1 || !(mden & 1) || completing) return;
    ++transfers;
    pending.clear();

    std::uint64_t sent_bits = 0;
    std::uint64_t reply_bits = 0;
    std::uint32_t at = mdstar & address_mask;
    std::vector<std::uint32_t> payload;
    std::vector<std::uint8_t> reply;

    // The bound ends the walk of a list that has no last entry.
    for (std::uint32_t entry = 0; entry < max_entries; ++entry) {
        std::uint32_t instruction = sh4::guest_read32(memory, at);
        // A pattern entry is a single word with no reply address or header, so the walk advances
        // by 4 bytes only.
        if ((instruction >> instr_pattern_shift) & 7) {
            sent_bits += pattern_bits;
            at += 4;
            if (instruction & instr_last) break;
            continue;
        }

        std::uint32_t n = instruction & instr_length_mask;
        std::uint32_t port = (instruction >> instr_port_shift) & 3;
        std::uint32_t reply_address = sh4::guest_read32(memory, at + 4) & address_mask;
        std::uint32_t header = to_host(sh4::guest_read32(memory, at + 8));
        payload.resize(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            payload[i] = to_host(sh4::guest_read32(memory, at + 12 + 4 * i));
        }
        at += 12 + 4 * n;

        std::uint8_t command = static_cast<std::uint8_t>(header);
        std::uint32_t recipient = (header >> header_recipient_shift) & 0xFF;
        std::uint32_t sender = (header >> header_sender_shift) & 0xFF;
        ++frames;
        ++frames_by_recipient[recipient];
        ++frames_by_command[command];
        // The extra word is the frame header.
        sent_bits += 32 * (std::uint64_t{n} + 1) + frame_overhead_bits;

        bool main_unit = false;
        Device* device = route(port, recipient, main_unit);
        if (!device) {
            ++empty_frames;
            // The answer is all ones, the same in either byte order, so it needs no to_host. It
            // adds no reply time.
            pending.push_back(PendingReply{reply_address, {empty_reply}});
        } else {
            reply.clear();
            std::uint8_t code = device->handle(command, payload.data(), n, reply);
            std::uint32_t from = recipient;
            // A main unit's sender byte also reports its attached sub-units: recipient 0x20 with
            // units 0 and 1 present answers as 0x23.
            if (main_unit) {
                for (std::uint32_t unit = 0; unit < sub_units; ++unit) {
                    if (sub_unit_devices[port][unit]) from |= 1u << unit;
                }
            }
            // Only whole words are sent; one to three trailing bytes of a reply would be dropped.
            std::uint32_t words = static_cast<std::uint32_t>(reply.size() / 4);
            PendingReply out{reply_address, {}};
            out.words.reserve(words + 1);
            out.words.push_back(to_host(code | sender << header_recipient_shift |
                                        from << header_sender_shift |
                                        (words & 0xFF) << header_words_shift));
            for (std::uint32_t i = 0; i < words; ++i) {
                const std::uint8_t* b = &reply[4 * i];
                std::uint32_t w = std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 |
                                  std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
                out.words.push_back(to_host(w));
            }
            pending.push_back(std::move(out));
            reply_bits += 8 * (std::uint64_t{reply.size()} + 4) + frame_overhead_bits;
        }
        if (instruction & instr_last) break;
    }

    // Sending costs exactly 100 cycles a bit. The reply rate does not divide evenly, so that
    // product is formed before dividing. A frame with one payload word is 88 bits, or 8800 cycles;
    // a 12-byte reply is 152 bits, or 41081 cycles.
    std::uint64_t delay = sent_bits * (cycles_per_second / send_bits_per_second) +
                          reply_bits * cycles_per_second / reply_bits_per_second;
    scheduler.schedule(event, std::max<std::uint64_t>(delay, 1));
}

void Bus::finish_dma() {
    // A reply may land on these very registers: the replies leave the bus before they are
    // written, and a start requested by one of them is ignored until the transfer is over.
    std::vector<PendingReply> replies = std::move(pending);
    pending.clear();
    struct Completing {
        Bus& bus;
        explicit Completing(Bus& b) : bus(b) { bus.completing = true; }
        // Being a destructor, this clears the busy state on the early return and on an exception
        // too.
        ~Completing() {
            bus.completing = false;
            bus.mdst = 0;
        }
    } scope(*this);
    if (!(mden & 1)) return;
    mem::DmaBus::Copy copy(dma_bus, 0);
    for (const PendingReply& r : replies) {
        // A reply address of 0 discards the reply, though its bus time has already been counted.
        if (r.address == 0 || r.words.empty()) continue;
        for (std::size_t i = 0; i < r.words.size(); ++i) {
            sh4::guest_write32(memory, r.address + 4 * static_cast<std::uint32_t>(i), r.words[i]);
        }
    }
    holly_intc.raise(holly::irq::maple_dma_end);
}

}  // namespace korvid::maple
