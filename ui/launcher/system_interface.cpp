/*
 * Filters the interface library's log by severity, answering true whether a message was printed or
 * dropped.
 */
#include "ui/launcher/system_interface.h"

#include <cstdio>

namespace lanterix::frontend {

bool SystemInterface::log_message(ui::LogType type, const std::string& message) {
    if (type == ui::LogType::info || type == ui::LogType::debug) return true;
    std::fprintf(stderr, "launcher: %s\n", message.c_str());
    return true;
}

}  // namespace lanterix::frontend
