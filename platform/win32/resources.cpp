// The module's resource registry.
#include "win32/resources.h"

#include <deque>

namespace standin::win32 {

namespace {

// Constructed on first use: generated code registers from other files' static initialisers.
std::deque<Resource>& registry() {
    static std::deque<Resource> resources;
    return resources;
}

} // namespace

void registerResource(unsigned type, unsigned name, unsigned language, const unsigned char* bytes,
                      std::size_t size) {
    registry().push_back({type, name, language, std::vector<unsigned char>(bytes, bytes + size)});
}

const Resource* findResource(unsigned type, unsigned name) {
    for (const Resource& resource : registry()) {
        if (resource.type == type && resource.name == name) {
            return &resource;
        }
    }
    return nullptr;
}

} // namespace standin::win32
