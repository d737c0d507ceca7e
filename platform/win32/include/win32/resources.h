// The module's resources: the resource compiler's generated code registers each resource's
// bytes here when the program starts, and the loading calls find them.
#pragma once

#include <cstddef>
#include <vector>

namespace standin::win32 {

struct Resource {
    unsigned type = 0;
    unsigned name = 0; // resources have integer names only
    unsigned language = 0;
    std::vector<unsigned char> bytes;
};

void registerResource(unsigned type, unsigned name, unsigned language, const unsigned char* bytes,
                      std::size_t size);
// The first resource registered with that type and name, in any language; null when none.
const Resource* findResource(unsigned type, unsigned name);

// Registers a resource during static initialisation: the generated code defines one of these
// for each resource.
struct ResourceRegistration {
    ResourceRegistration(unsigned type, unsigned name, unsigned language,
                         const unsigned char* bytes, std::size_t size) {
        registerResource(type, name, language, bytes, size);
    }
};

} // namespace standin::win32
