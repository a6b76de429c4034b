#pragma once

// The interface library's system interface on the overlay's thread: SDL's clock, and messages
// with the "overlay: " prefix (errors and warnings only).

#include "ui/system/interfaces.h"

namespace lanterix::frontend {

class OverlaySystem : public ui::SystemInterface {
public:
    // Seconds since SDL started.
    double elapsed_time() override;
    // Always, error, assertion and warning messages go to standard error; info and debug are
    // dropped.
    bool log_message(ui::LogType type, const std::string& message) override;
};

}  // namespace lanterix::frontend
