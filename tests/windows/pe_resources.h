// Reading the resource directory of a Windows executable (a PE file) in tests.
#pragma once

#include <string>
#include <vector>

namespace demo_test {

// One leaf of the three-level resource tree: type, name and language, each an integer.
struct PeResource {
    unsigned type = 0;
    unsigned name = 0;
    unsigned language = 0;
    std::vector<unsigned char> bytes;
};

// Every resource of the file at `path`, in the directory's order. False with `error` set when the
// file is no PE file, or when a type, name or language is a string instead of an integer.
bool ReadPeResources(const std::string& path, std::vector<PeResource>& resources,
                     std::string& error);

} // namespace demo_test
