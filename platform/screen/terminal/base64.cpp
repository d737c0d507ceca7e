// Base64 encoding, three bytes into four characters at a time.
#include "base64.h"

namespace standin::terminal {

// Grows `out` once to its final length, then writes in place after what it already holds: whole
// triples first, then the padded remainder. `data` must not view `out`, whose buffer the resize
// may move.
void appendBase64(std::string_view data, std::string& out) {
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::size_t start = out.size();
    out.resize(start + base64Length(data.size()));
    char* p = out.data() + start;
    const auto* in = reinterpret_cast<const unsigned char*>(data.data());
    std::size_t left = data.size();
    for (; left >= 3; left -= 3, in += 3) {
        // "Man" is 0x4D616E, in six-bit groups 19, 22, 5 and 46: TWFu.
        const unsigned triple = unsigned(in[0]) << 16 | unsigned(in[1]) << 8 | in[2];
        *p++ = alphabet[triple >> 18];
        *p++ = alphabet[triple >> 12 & 63];
        *p++ = alphabet[triple >> 6 & 63];
        *p++ = alphabet[triple & 63];
    }
    if (left > 0) {
        // A missing second byte counts as zero bits: "M" gives TQ==, "Ma" gives TWE=.
        const unsigned triple = unsigned(in[0]) << 16 | (left > 1 ? unsigned(in[1]) << 8 : 0);
        *p++ = alphabet[triple >> 18];
        *p++ = alphabet[triple >> 12 & 63];
        *p++ = left > 1 ? alphabet[triple >> 6 & 63] : '=';
        *p++ = '=';
    }
}

} // namespace standin::terminal
