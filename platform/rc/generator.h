// The C++ source that registers a script's resources with the window system.
#pragma once

#include <string>
#include <vector>

#include "parser.h"

namespace standin::rc {

// `scriptName` names the script in the generated file's opening comment.
std::string generateSource(const std::vector<AcceleratorTable>& tables,
                           const std::string& scriptName);

// A table's bytes as the window system reads them: four little-endian words per entry (flags,
// key, command, padding), the last entry's flags marked with 0x80.
std::vector<unsigned char> acceleratorBytes(const AcceleratorTable& table);

} // namespace standin::rc
