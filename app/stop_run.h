#pragma once

#include "console/host/stop_run.h"
