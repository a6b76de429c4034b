/*
 * Defines the two presentation settings as plain globals, initially fit at the picture's own
 * aspect.
 */
#include "console/host/present_view.h"

std::uint8_t present_fit_mode = 0;
float present_display_aspect = 0.0f;
