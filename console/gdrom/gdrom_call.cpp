/*
 * Answers the guest's GD-ROM system calls: r7 selects the function, r4 and r5 carry its arguments
 * and r0 takes the result. One command exists at a time. send_command only records it and hands
 * out a request id, main_loop starts the work, and check_command reports progress and frees the
 * slot once the command has ended. The calls share the gdrom state, which process_command and the
 * sector transfers also change.
 */
#include <cstdio>

#include "console/bios/bios.h"
#include "console/core/system.h"
#include "console/disc/disc.h"
#include "guest/runtime/env.h"

namespace korvid::hle {
namespace {

constexpr std::uint32_t fail = 0xFFFFFFFF;
constexpr std::uint32_t misc_call = 0xFFFFFFFF;  // r6 of the miscellaneous call
constexpr std::uint32_t drive_ready = 1;         // drive status with a disc
constexpr std::uint32_t drive_no_disc = 7;

bool gdrom_trace_on() {
    // The environment is looked up once, at the first call; later changes to it have no effect.
    static const bool on = env_present("KORVID_TRACE_GDROM");
    return on;
}

}  // namespace

void Bios::gdrom_call(sh4::GuestContext& ctx, Memory& mem) {
    ctx.cycles += gdrom_call_cycles;
    if (ctx.r[6] == misc_call) {
        count("misc");
        // Functions 0 and 1 of the miscellaneous call succeed without doing anything.
        ctx.r[0] = ctx.r[7] <= 1 ? 0 : fail;
        return;
    }
    bool trace = gdrom_trace_on();
    count("gdrom");
    const std::uint32_t fn = ctx.r[7], r4 = ctx.r[4], r5 = ctx.r[5];
    switch (fn) {
        case gdrom_fn::send_command:
            send_command(ctx, mem);
            break;
        case gdrom_fn::check_command:
            catch_up(ctx);
            ctx.r[0] = 0;
            // An id other than the current one gets 0 and no status words.
            if (static_cast<std::int32_t>(r4) == gdrom.request_id) {
                if (r5 != 0) {
                    for (std::uint32_t i = 0; i < 4; ++i) {
                        sh4::guest_write32(mem, r5 + 4 * i, gdrom.status[i]);
                    }
                }
                // The state is copied to r0 before it is cleared, so the end of a command is
                // reported once. Until this happens send_command refuses new commands.
                ctx.r[0] = static_cast<std::uint32_t>(gdrom.state);
                if (gdrom.state == gdrom_status::done || gdrom.state == gdrom_status::error) {
                    gdrom.state = gdrom_status::idle;
                }
            }
            break;
        case gdrom_fn::main_loop:
            if (gdrom.state == gdrom_status::busy) {
                catch_up(ctx);
                // Tested again after catch_up, so a command that is no longer busy by then is not
                // processed.
                if (gdrom.state == gdrom_status::busy) process_command(mem);
            }
            ctx.r[0] = 0;
            break;
        case gdrom_fn::init:
            reset_gdrom();
            ctx.r[0] = 0;
            break;
        case gdrom_fn::drive_status:
            catch_up(ctx);
            sh4::guest_write32(mem, r4, disc ? drive_ready : drive_no_disc);
            sh4::guest_write32(mem, r4 + 4, disc ? disc->disc_type : 0);
            ctx.r[0] = 0;
            break;
        case gdrom_fn::dma_end:
            gdrom.recorded = {r4, r5};
            // Clears the interrupt raised at the end of a read.
            system.holly_intc.clear(holly::irq::gdrom_dma_end);
            ctx.r[0] = 0;
            break;
        case 6:
        case 7:
        case 12:
        case 13:
            count("gdrom.streaming_unsupported");
            ctx.r[0] = fail;
            break;
        case gdrom_fn::abort_command:
            ctx.r[0] = fail;
            if (static_cast<std::int32_t>(r4) == gdrom.request_id) {
                // Dropping the remaining sectors and the pending event stops a read midway, and no
                // interrupt is raised for it. The id stays current, so aborting the same request
                // again also returns 0.
                gdrom.remaining = 0;
                system.scheduler.schedule(gdrom_event, sched::Scheduler::never);
                gdrom.state = gdrom_status::idle;
                ctx.r[0] = 0;
            }
            break;
        case gdrom_fn::reset:
            gdrom.state = gdrom_status::idle;
            // Request ids already given out stop matching, while next_request_id keeps counting. A
            // transfer event still pending finds the state no longer busy and does nothing.
            gdrom.request_id = -1;
            ctx.r[0] = 0;
            break;
        case gdrom_fn::read_parameters:
            for (std::uint32_t i = 0; i < 4; ++i) {
                gdrom.recorded_parameters[i] = sh4::guest_read32(mem, r4 + 4 * i);
            }
            ctx.r[0] = 0;
            break;
        case gdrom_fn::set_parameters:
            gdrom.recorded = {r4, r5};
            ctx.r[0] = 0;
            break;
        default:
            count("gdrom.unknown_fn");
            ctx.r[0] = fail;
            break;
    }
    // Traced after the switch so that the line shows the result and the words the call wrote to
    // guest memory.
    if (trace) trace_gdrom_call(mem, fn, r4, r5, ctx.r[0]);
}

void Bios::send_command(sh4::GuestContext& ctx, Memory& mem) {
    // Refused not only while a command is busy but also while a finished one has yet to be
    // collected by check_command. The 0 returned takes the place of a request id.
    if (gdrom.state != gdrom_status::idle) {
        ctx.r[0] = 0;
        return;
    }
    const std::uint32_t params = ctx.r[5];
    gdrom.command = ctx.r[4];
    for (std::uint32_t i = 0; i < 4; ++i) {
        // A null parameter pointer means four zero parameters.
        gdrom.params[i] = params ? sh4::guest_read32(mem, params + 4 * i) : 0;
    }
    // process_command takes remaining and total both being 0 as the sign of a read not yet
    // started.
    gdrom.remaining = 0;
    gdrom.total = 0;
    gdrom.status = {};
    gdrom.state = gdrom_status::busy;
    gdrom.request_id = gdrom.next_request_id++;
    ctx.r[0] = static_cast<std::uint32_t>(gdrom.request_id);
}

void Bios::trace_gdrom_call(Memory& mem, std::uint32_t fn, std::uint32_t r4, std::uint32_t r5,
                            std::uint32_t r0) {
    std::fprintf(stderr,
                 "gdrom fn %2u r4 %08x r5 %08x -> r0 %08x  [status %d cmd %u remaining %u "
                 "total %u req %u]",
                 fn, r4, r5, r0, gdrom.state, gdrom.command, gdrom.remaining, gdrom.total,
                 static_cast<std::uint32_t>(gdrom.request_id));
    auto word = [&](std::uint32_t address) { return sh4::guest_read32(mem, address); };
    // The pointer tests keep the trace from reading guest memory through a null argument.
    if (fn == gdrom_fn::drive_status && r4 != 0) {
        std::fprintf(stderr, " drv %u type %u", word(r4), word(r4 + 4));
    } else if (fn == gdrom_fn::check_command && r5 != 0) {
        std::fprintf(stderr, " res %u %u %u %u", word(r5), word(r5 + 4), word(r5 + 8),
                     word(r5 + 12));
    } else if (fn == gdrom_fn::send_command && r5 != 0) {
        std::fprintf(stderr, " params %08x %08x %08x %08x", word(r5), word(r5 + 4), word(r5 + 8),
                     word(r5 + 12));
    }
    std::fputc('\n', stderr);
}

}  // namespace korvid::hle
