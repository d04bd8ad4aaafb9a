// A text file as the editor takes it in: split into lines and made valid
// UTF-8, whatever the file holds. A student may open any file, so nothing
// in it may cut a line short or hide the text after it: a line ends at a
// line feed, a carriage return and line feed, or a carriage return alone;
// a NUL (which would end the runtime's text) and every byte that is not
// part of a well-formed UTF-8 character become U+FFFD, one for each.
//
// The save writes the program as it stands, every line feed as a carriage
// return and line feed and nothing after the last line, so the text after
// the last line end is a line of its own, empty or not: a program ending
// in a line end (or in empty lines) opens with them, and one that ends
// without opens without.
#include <string>
#include <string_view>
#include <vector>

#include "app/editor/editor_screen.h"

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 character at `at`, 0 when the bytes
// there are none (overlong forms, surrogates and values past U+10FFFF are
// refused, as the standard asks).
size_t CharacterLength(std::string_view text, size_t at) {
    const unsigned char lead = (unsigned char)text[at];
    if (lead >= 0x01 && lead < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead == 0xE0) length = 3, low = 0xA0;
    else if (lead >= 0xE1 && lead <= 0xEC) length = 3;
    else if (lead == 0xED) length = 3, high = 0x9F;
    else if (lead >= 0xEE && lead <= 0xEF) length = 3;
    else if (lead == 0xF0) length = 4, low = 0x90;
    else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
    else if (lead == 0xF4) length = 4, high = 0x8F;
    else return 0;
    if (at + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        const unsigned char c = (unsigned char)text[at + k];
        if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) return 0;
    }
    return length;
}

}  // namespace

std::vector<std::string> Ed_LoadedLines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at < bytes.size()) {
        const char c = bytes[at];
        if (c == '\n' || c == '\r') {
            at += c == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n' ? 2 : 1;
            lines.push_back(std::move(line));
            line.clear();
            continue;
        }
        const size_t length = CharacterLength(bytes, at);
        if (length == 0) {
            line += kReplacement;
            ++at;
        } else {
            line.append(bytes, at, length);
            at += length;
        }
    }
    lines.push_back(std::move(line));
    return lines;
}
