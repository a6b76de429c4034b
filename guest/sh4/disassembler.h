// SH-4 disassembler: one decoded instruction as a line of lower-case assembly text.
#pragma once

#include <cstdint>
#include <string>

#include "guest/sh4/decoder.h"

namespace korvid::sh4 {

// The address is used only for PC-relative operands, which print as absolute targets.
std::string sh4_disassemble(const Sh4Instruction& insn, std::uint32_t address);

}  // namespace korvid::sh4
