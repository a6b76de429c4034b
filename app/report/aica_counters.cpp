#include "app/report/aica_counters.h"

AicaCounters read_aica_counters(const korvid::aica::Aica* aica) {
    // No sound processor is built into the console, so there is nothing to read.
    (void)aica;
    return AicaCounters{};
}
