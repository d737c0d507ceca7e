// Character cells, the columns of their glyphs and their UTF-8.
#include "cells.h"

#include <locale.h>
#include <wchar.h>

namespace standin::terminal {

int displayWidth(char32_t c) {
    if (c < 0x300) {
        return 1; // ASCII and Latin: no table needed
    }
    // The C library's widths are those of a UTF-8 locale's, whatever the program's own locale.
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    if (!utf8) {
        return 1;
    }
    const locale_t before = ::uselocale(utf8);
    const int width = ::wcwidth(wchar_t(c));
    ::uselocale(before);
    return width < 0 ? 1 : width;
}

int utf8Length(unsigned char lead) {
    // The high bits decide: 0xE2 >> 4 is 14, so 3; a continuation byte such as 0x82 matches none
    // and gives 1.
    return lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3 : lead >> 3 == 30 ? 4 : 1;
}

std::vector<char32_t> decodeUtf8(std::string_view text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const int length = utf8Length(lead);
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        // A sequence cut short by the text's end fails here, before the loop can read past it.
        bool valid = i + length <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = c << 6 | (next & 0x3F);
        }
        if (!valid) {
            // Only the lead is consumed; the bytes after it are decoded afresh.
            out.push_back(lead);
            ++i;
            continue;
        }
        out.push_back(c);
        i += length;
    }
    return out;
}

void appendUtf8(std::string& out, char32_t c) {
    char bytes[4];
    // The two pointers bound the bytes written, so no terminator is needed.
    out.append(bytes, putUtf8(bytes, c));
}

} // namespace standin::terminal
