#include "sound/arm7/arm7.h"
#include "sound/arm7/watch.h"

namespace korvid::aica {

void Arm7::execute() {
    pc += 4;
    cycles += 6;
    undefined_instruction();
}

void Arm7::step() {
    if (!ram_) ram_ = bus->sound_ram();
    execute();
}

void Arm7::run(std::int32_t budget) {
    if (!running) return;
    Arm7Watch& watch = read_arm7_watch();
    cycles -= budget;
    if (cycles >= 0) return;
    if (!ram_) ram_ = bus->sound_ram();
    while (running) {
        if (fiq_pending) take_fiq();
        if (pc == watch.address && watch.count > 0) {
            --watch.count;
            write_arm7_watch_line(stderr, *this, pc);
        }
        r[15] = pc + 8;
        ++instructions;
        execute();
        if (cycles >= 0) break;
    }
}

}  // namespace korvid::aica
