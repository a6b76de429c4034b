// The one header that generated translation units include: the register context, guest memory
// and its helpers, the function records, the runtime entry points and the instruction helpers.
#pragma once

#include <cmath>
#include <cstdint>

#include "guest/runtime/context.h"
#include "guest/runtime/helpers.h"
#include "guest/runtime/memory.h"
#include "guest/runtime/registry.h"
#include "guest/runtime/runtime.h"
