#pragma once

#include <cstdlib>

namespace korvid::test {

// Sets an environment variable for this process.
inline void set_env(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

}  // namespace korvid::test
