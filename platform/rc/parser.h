// The accelerator tables of a resource script.
#pragma once

#include <cstdint>
#include <vector>

#include "tokenizer.h"

namespace standin::rc {

struct AcceleratorEntry {
    std::uint16_t flags = 0; // FVIRTKEY, FNOINVERT, FSHIFT, FCONTROL, FALT
    std::uint16_t key = 0;
    std::uint16_t command = 0;
};

struct AcceleratorTable {
    unsigned name = 0;
    unsigned language = 0; // MAKELANGID(primary, sub)
    std::vector<AcceleratorEntry> entries;
};

// Throws ScriptError on anything outside the supported part of the language: LANGUAGE
// statements and ACCELERATORS resources with integer names and VIRTKEY entries.
std::vector<AcceleratorTable> parseScript(const std::vector<Token>& tokens);

} // namespace standin::rc
