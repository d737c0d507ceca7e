// The virtual-key codes by their VK_ names, as resource scripts name accelerator keys.
#pragma once

#include <span>
#include <string_view>

namespace standin {

struct KeyName {
    const char* name;
    unsigned code;
};

// Every VK_ code the stand-in's windows.h declares.
std::span<const KeyName> virtualKeyNames();
// The code of a VK_ name (matched exactly), or 0 when there is no such name.
unsigned virtualKeyNamed(std::string_view name);
// The VK_ name of a code, or null when the code has none here.
const char* virtualKeyName(unsigned code);

} // namespace standin
