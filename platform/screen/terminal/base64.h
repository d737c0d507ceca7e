// Base64 (RFC 4648, with padding), in which kitty's graphics commands carry their payload.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace standin::terminal {

// Appends the base64 of `data` to `out`.
void appendBase64(std::string_view data, std::string& out);
// The length of the base64 of `size` bytes.
constexpr std::size_t base64Length(std::size_t size) {
    return (size + 2) / 3 * 4;
}

} // namespace standin::terminal
