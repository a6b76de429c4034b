/*
 * Reads a millisecond setting from the environment: "1.5" stores 1500000, text without a number
 * stores 0, and an absent variable leaves *ns alone.
 */
#include "app/env_ms.h"

#include <cmath>
#include <cstdlib>

void env_ms(const char* name, int64_t* ns) {
    const char* value = std::getenv(name);
    if (!value) return;
    const double v = std::atof(value) * 1000000.0;
    // Out-of-range values saturate instead of overflowing the conversion.
    if (std::isnan(v)) {
        *ns = 0;
    } else if (v >= 9.2e18) {
        *ns = INT64_MAX;
    } else if (v <= -9.2e18) {
        *ns = INT64_MIN;
    } else {
        *ns = static_cast<int64_t>(v);
    }
}
