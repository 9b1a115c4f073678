// How a text is cut to a field of bytes, the same in the module and in the
// library: at the last whole UTF-8 character that fits. Texts travel as
// bytes (a script's characters are the bytes of their UTF-8 form), so a
// cut may fall inside a character of two to four bytes; its first bytes
// are then dropped too. Bytes that form no UTF-8 sequence are kept as
// they are.
#ifndef TOLVEXAN_PLATFORM_TEXT_CUT_H
#define TOLVEXAN_PLATFORM_TEXT_CUT_H

#include <cstddef>

namespace tolvexan {

// The length to keep of a text cut after its first `kept` bytes: `kept`,
// less the bytes of a UTF-8 character that the cut left incomplete at the
// end. Only text[0] to text[kept - 1] are read.
inline std::size_t wholeCharacters(const char *text, std::size_t kept) {
    for (std::size_t back = 1; back <= 4 && back <= kept; ++back) {
        const unsigned char c = static_cast<unsigned char>(text[kept - back]);
        if ((c & 0xC0) == 0x80) continue;       // a continuation byte: look further back
        if (c < 0xC2 || c > 0xF4) return kept;  // no character begins with this byte
        const std::size_t width = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        return width > back ? kept - back : kept;
    }
    return kept;
}

}  // namespace tolvexan

#endif
