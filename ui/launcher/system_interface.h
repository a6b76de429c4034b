#pragma once

#include "ui/sdl/system_interface_sdl.h"

namespace lanterix::frontend {

// The launcher's system interface: SDL's, with the library's messages on standard error.
class SystemInterface : public SystemInterface_SDL {
public:
    using SystemInterface_SDL::SystemInterface_SDL;
    // Always, error, assertion and warning as "launcher: <message>"; info and debug dropped.
    bool log_message(ui::LogType type, const std::string& message) override;
};

}  // namespace lanterix::frontend
