// The framework's one Core, appended to the engine's extensions before main runs. Linked into
// the program as an object so that the registration is never left out.
#include "console/host/extension.h"
#include "framework/core/core.h"
#include "framework/settings/settings_store.h"

namespace {

struct CoreInstance {
    lanterix::Core core{lanterix::settings_store()};
    CoreInstance() { korvid::host::extensions().push_back(&core); }
};

CoreInstance instance;

}  // namespace
