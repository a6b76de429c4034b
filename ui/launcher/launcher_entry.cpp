// Registers the launcher with the framework, which opens it before the game when the program
// starts without arguments or with --launcher.
#include "framework/core/frontend.h"
#include "ui/launcher/launcher.h"

namespace {

int launcher_entry(const lanterix::frontend::LauncherOptions& options, std::string& error) {
    return lanterix::frontend::run_launcher(options, &error);
}

const bool kRegistered = [] {
    lanterix::frontend::set_launcher(launcher_entry);
    return true;
}();

}  // namespace
