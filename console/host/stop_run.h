#pragma once

// Thrown by any hook on the guest's thread to end the run; the reason has static lifetime.
struct StopRun {
    const char* reason;
};
