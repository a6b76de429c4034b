#pragma once

// The faces the frontend draws with, registered from <program dir>/frontend/fonts: Inter in
// three weights and the icon font the key and button pictures come from.

#include <filesystem>
#include <string>

namespace lanterix::frontend {

// False with "cannot load font <path>" in `error` at the first face that fails; the rest are not
// loaded.
bool load_fonts(const std::filesystem::path& program_dir, std::string* error);

}  // namespace lanterix::frontend
