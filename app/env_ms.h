#pragma once

#include <cstdint>

// When the variable is present, stores its value in milliseconds as nanoseconds into *ns.
void env_ms(const char* name, int64_t* ns);
