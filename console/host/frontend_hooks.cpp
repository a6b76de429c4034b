/*
 * Holds the process's one hook table; calling a slot left empty throws std::bad_function_call.
 */
#include "console/host/frontend_hooks.h"

FrontendHooks& frontend_hooks() {
    static FrontendHooks hooks;
    return hooks;
}
