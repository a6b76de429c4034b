#pragma once

#include <string>

namespace korvid::input {

// The per-user bindings file shared by every title: SDL's preference folder for
// "korvid-recomp"/"korvid-recomp" followed by "bindings.txt"; empty when SDL cannot give the
// folder. Safe to call on any thread.
std::string bindings_path();

}  // namespace korvid::input
