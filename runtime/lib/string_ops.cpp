// Text operations behind the string builtins: see string_ops.h. Searches
// compare bytes in place at code-point boundaries; only the case conversions
// decode characters.
#include "runtime/lib/string_ops.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/case_map.h"
#include "runtime/lib/utf8.h"

namespace {

// strncmp stops at the text's terminator, so a needle longer than what is left is a plain
// mismatch. An empty needle matches everywhere.
bool MatchAt(const char* at, const char* needle, size_t n) { return std::strncmp(at, needle, n) == 0; }

}  // namespace

int String_Pos(const char* needle, const char* text, int startPos) {
    size_t n = std::strlen(needle);
    size_t length = std::strlen(text);
    // Leaving here keeps text + (length - n) below from pointing before the text.
    if (length < n) return 0;
    const char* candidate = text;
    int counter = 1;
    if (startPos > 1) {
        candidate = utf8_skip(text, startPos - 1);
        // The counter is the 1-based position that goes with candidate, so both must start and
        // advance together. Looking for "na" in "banana" from 4 tests position 4, then finds the
        // match at 5.
        counter = startPos;
    }
    const char* last = text + (length - n);
    while (candidate <= last) {
        if (MatchAt(candidate, needle, n)) return counter;
        if (*candidate == 0) break;
        candidate += utf8_char_span(candidate);
        ++counter;
    }
    return 0;
}

int String_LastPos(const char* needle, const char* text, int startPos) {
    size_t n = std::strlen(needle);
    size_t length = std::strlen(text);
    if (length < n) return 0;
    const char* end = text + length;
    const char* candidate;
    int counter;
    // A negative start means the last character: the counter is the number of characters, and the
    // pointer goes back over continuation bytes, those of the form 10xxxxxx, to that character's
    // first byte.
    if (startPos < 0) {
        counter = utf8_strlen(text);
        candidate = end;
        if (candidate > text) {
            --candidate;
            while (candidate > text && ((unsigned char)*candidate & 0xC0) == 0x80) --candidate;
        }
    } else {
        candidate = text;
        counter = 1;
        while (counter < startPos && *candidate) {
            candidate += utf8_char_span(candidate);
            ++counter;
        }
        if (*candidate == 0 && candidate > text) {
            // Past the end: begin at the last code point with its real position.
            --candidate;
            while (candidate > text && ((unsigned char)*candidate & 0xC0) == 0x80) --candidate;
            // For "abc" and start 9 the walk stops at the terminator with counter 4; stepping back
            // to "c" makes it 3.
            --counter;
        }
    }
    for (;;) {
        // A match may run past the start position: "na" in "banana" from 3 gives 3. The test for
        // the front comes before the step back, so the pointer cannot leave the text.
        if (MatchAt(candidate, needle, n)) return counter;
        if (candidate <= text) return 0;
        --candidate;
        while (candidate > text && ((unsigned char)*candidate & 0xC0) == 0x80) --candidate;
        --counter;
    }
}

// Moves on one character after a match, so overlapping matches count: "aa" occurs three times in
// "aaaa". An empty needle counts once for each character.
int String_Count(const char* needle, const char* text) {
    size_t n = std::strlen(needle);
    int count = 0;
    // The first byte tells most places apart without a call: a text of a
    // hundred thousand characters is counted on every frame of the editor.
    for (const char* p = text; *p; p += utf8_char_span(p))
        if ((n == 0 || *p == *needle) && MatchAt(p, needle, n)) ++count;
    return count;
}

// Index and count are characters, the copied range is bytes: index 2 and count 3 of "héllo" give
// "éll", four bytes.
std::string String_Copy(const char* text, int index, int count) {
    if (count < 0) return std::string();
    const char* start = utf8_skip(text, index - 1);
    if (*start == 0) return std::string();
    const char* stop = utf8_skip(start, count);
    return std::string(start, stop);
}

std::string String_Delete(const char* text, int index, int count) {
    // A delete with nothing to cut returns the whole text, where String_Copy returns an empty one
    // for a start past the end. "abcdef" with 2 and 3 gives "aef".
    if (index < 1 || count < 1) return text;
    const char* start = utf8_skip(text, index - 1);
    if (*start == 0) return text;
    const char* stop = utf8_skip(start, count);
    std::string out(text, start);
    out += stop;
    return out;
}

const char* String_InsertPoint(const char* text, int index) { return index < 1 ? text : utf8_skip(text, index - 1); }

std::string String_Insert(const char* insert, const char* text, int index) {
    const char* at = String_InsertPoint(text, index);
    std::string out;
    out.reserve(std::strlen(text) + std::strlen(insert));
    out.append(text, at);
    out += insert;
    out += at;
    return out;
}

std::string String_Replace(const char* text, const char* needle, const char* replacement, bool all) {
    size_t n = std::strlen(needle);
    // With an empty needle each match would advance the scan by nothing, so replacing all would
    // not end.
    if (n == 0) return text;
    std::string out;
    out.reserve(256);
    // copy marks the first byte not yet written, scan the place being tested. Inserted
    // replacements are not searched again: "aa" to "a" in "aaa" gives "aa".
    const char* copy = text;
    const char* scan = text;
    while (*scan) {
        if (MatchAt(scan, needle, n)) {
            out.append(copy, scan);
            out += replacement;
            copy = scan + n;
            if (!all) break;
            scan += n;
        } else {
            scan += utf8_char_span(scan);
        }
        // Jump to the next lead byte that can begin a match.
        while (*scan && *scan != *needle) scan += utf8_char_span(scan);
    }
    out += copy;
    return out;
}

std::string String_Repeat(const char* text, int count) {
    std::string out;
    size_t length = std::strlen(text);
    if (count < 1 || length == 0) return out;
    out.reserve(length * (size_t)count);
    for (int i = 0; i < count; ++i) out.append(text, length);
    return out;
}

std::string String_CharAt(const char* text, int index) {
    // The lowest index has no index before it in an int: it reads past the
    // end, where the step back wrapped round to in the builds before.
    const char* at = utf8_skip(text, index == INT_MIN ? INT_MAX : index - 1);
    return std::string(at, (size_t)utf8_char_span(at));
}

double String_OrdAt(const char* text, int index) {
    if (index < 1) index = 1;
    const char* p = text;
    for (int i = 1; i < index; ++i) {
        if (*p == 0) return -1;
        p += utf8_char_span(p);
    }
    return (double)utf8_peek_char(p);
}

int String_ByteAt(const char* text, int pos) {
    size_t length = std::strlen(text);
    // An empty text has no last byte: its terminating zero is read.
    if (length == 0) return 0;
    // Widened first, so that the step back from the lowest int does not overflow. Positions clamp
    // to the text: for "abc" 0 reads "a" and 9 reads "c".
    int64_t i = (int64_t)pos - 1;
    if (i < 0) i = 0;
    if ((size_t)i >= length) i = (int64_t)length - 1;
    return (unsigned char)text[i];
}

std::string String_ChangeCase(const char* text, bool upper) {
    std::string out;
    out.reserve(std::strlen(text));
    const char* p = text;
    while (*p) {
        uint32_t c = utf8_get_char(&p);
        c = upper ? Unicode_ToUpper(c) : Unicode_ToLower(c);
        // Four bytes hold the longest UTF-8 sequence; cursor marks its end, so no terminator is
        // needed.
        char buffer[4];
        char* cursor = buffer;
        utf8_put_char(&cursor, c);
        out.append(buffer, cursor);
    }
    return out;
}

std::string String_Filter(const char* text, int mode) {
    std::string out;
    out.reserve(std::strlen(text));
    for (const char* p = text; *p;) {
        int span = utf8_char_span(p);
        unsigned char b = (unsigned char)*p;
        // ASCII letters and digits are the ones that count: "a1é-B" keeps "a1B" in mode 2 and "aB"
        // in mode 0.
        bool letter = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
        bool digit = b >= '0' && b <= '9';
        bool keep = mode == 0 ? letter : mode == 1 ? digit : (letter || digit);
        if (keep && span == 1) out += (char)b;
        p += span;
    }
    return out;
}

bool String_StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool String_EndsWith(const char* text, const char* suffix) {
    size_t length = std::strlen(text);
    size_t n = std::strlen(suffix);
    return n <= length && std::memcmp(text + length - n, suffix, n) == 0;
}

std::string String_TrimSpace(const char* text, bool start, bool end) {
    const char* from = text;
    if (start)
        while (*from && utf8_is_space(from)) from += utf8_char_span(from);
    const char* to = from + std::strlen(from);
    if (end) {
        // The end is found in a forward walk, character by character: keep sits after the last one
        // that is not white space. If there is none it stays at from, and the result is empty.
        const char* keep = from;
        for (const char* p = from; *p;) {
            int span = utf8_char_span(p);
            if (!utf8_is_space(p)) keep = p + span;
            p += span;
        }
        to = keep;
    }
    return std::string(from, to);
}

namespace {

// The whole set is checked before the first cut, so one wrong element fails the call even where it
// would not have been reached.
bool SetIsStrings(const RValueArray* set) {
    for (int i = 0; i < set->m_length; ++i)
        if (set->m_elements[i].Kind() != VALUE_STRING) return false;
    return true;
}

const char* SetText(const RValueArray* set, int i) { return set->m_elements[i].CStrOrEmpty(); }

}  // namespace

int String_TrimStartBySet(const char* text, const RValueArray* set) {
    if (!SetIsStrings(set)) return -1;
    size_t offset = 0;
    // After each cut the set is tried again from its first element, and the first match wins, not
    // the longest. For "abc" the set "a", "ab" cuts one byte, the set "ab", "a" cuts two.
    for (bool moved = true; moved;) {
        moved = false;
        for (int i = 0; i < set->m_length; ++i) {
            const char* piece = SetText(set, i);
            size_t n = std::strlen(piece);
            // An empty piece would match everywhere without moving: it is ignored.
            if (n != 0 && std::strncmp(text + offset, piece, n) == 0) {
                offset += n;
                moved = true;
                break;
            }
        }
    }
    return (int)offset;
}

int String_TrimEndBySet(const char* text, int length, const RValueArray* set) {
    if (!SetIsStrings(set)) return -1;
    for (bool moved = true; moved;) {
        moved = false;
        for (int i = 0; i < set->m_length; ++i) {
            const char* piece = SetText(set, i);
            int n = (int)std::strlen(piece);
            // The size test comes before the comparison, so the pointer cannot go before the text.
            // "xabab" with length 5 and the piece "ab" shrinks to 3, then 1.
            if (n != 0 && n <= length && std::memcmp(text + length - n, piece, (size_t)n) == 0) {
                length -= n;
                moved = true;
                break;
            }
        }
    }
    return length;
}

std::string String_HashToNewline(const char* text) {
    std::string out;
    out.reserve(std::strlen(text));
    bool afterBackslash = false;
    for (const char* p = text; *p;) {
        int span = utf8_char_span(p);
        if (*p == '#') {
            if (afterBackslash) {
                // The backslash was the last byte written, so overwriting it turns "\#" into "#".
                // Two backslashes do not cancel out: the second still escapes, leaving "\#".
                out.back() = '#';
            } else {
                out += "\r\n";
            }
            afterBackslash = false;
        } else {
            afterBackslash = *p == '\\';
            out.append(p, (size_t)span);
        }
        p += span;
    }
    return out;
}

std::string String_FormatNumber(double value, int total, int decimals) {
    // Widths and decimals beyond any useful text are capped, so a stray
    // argument cannot ask for gigabytes.
    constexpr int64_t kMaxField = 1024;
    int64_t t = std::min<int64_t>(total > 0 ? total : 0, kMaxField);
    int64_t d = std::min<int64_t>(decimals > 0 ? decimals : 0, kMaxField);
    // total counts the places before the point: total 5 and decimals 2 make a width of 8, so
    // 3.14159 becomes "3.14" after four spaces. A longer number is not cut.
    int width = (int)(t + d + (decimals > 0 ? 1 : 0));
    std::vector<char> buffer((size_t)(width + kMaxField + 400));
    int size = std::snprintf(buffer.data(), buffer.size(), "%*.*f", width, (int)d, value);
    if (size < 0) return std::string();
    return std::string(buffer.data(), std::min((size_t)size, buffer.size() - 1));
}

std::string String_FormatPlaceholders(const char* format, const std::vector<std::string>& texts) {
    if (texts.empty()) return format;
    // Built once and kept: placeholder k is "{k}".
    static std::vector<std::string> g_PlaceholderTexts;
    while (g_PlaceholderTexts.size() < texts.size())
        g_PlaceholderTexts.push_back("{" + std::to_string(g_PlaceholderTexts.size()) + "}");
    std::string out;
    out.reserve(std::max<size_t>(128, std::strlen(format)));
    const char* copy = format;
    const char* p = std::strchr(format, '{');
    while (p && *p) {
        bool replaced = false;
        for (size_t k = 0; k < texts.size(); ++k) {
            const std::string& placeholder = g_PlaceholderTexts[k];
            // The closing brace is part of the comparison, so "{1}" does not match the start of
            // "{10}".
            if (std::strncmp(p, placeholder.c_str(), placeholder.size()) == 0) {
                out.append(copy, p);
                out += texts[k];
                p += placeholder.size();
                copy = p;
                replaced = true;
                break;
            }
        }
        if (!replaced) p += utf8_char_span(p);
        p = std::strchr(p, '{');
    }
    out += copy;
    return out;
}

std::vector<std::string> String_Split(const char* text, const std::vector<std::string>& delimiters, bool removeEmpty,
                                      int maxSplits) {
    std::vector<std::string> pieces;
    size_t length = std::strlen(text);
    const char* end = text + length;
    const char* pieceStart = text;
    const char* p = text;
    int splits = 0;
    while (*p && splits < maxSplits) {
        bool fits = false;
        size_t matched = 0;
        for (const std::string& d : delimiters) {
            if (d.empty() || d.size() > (size_t)(end - p)) continue;
            fits = true;
            // The first match in list order wins: "," listed before ", " splits "a, b" into "a"
            // and " b".
            if (std::memcmp(p, d.data(), d.size()) == 0) {
                matched = d.size();
                break;
            }
        }
        // No delimiter fits into the bytes left, so the rest is the last piece.
        if (!fits) break;
        if (matched) {
            // A dropped empty piece still uses up a split: ",a,b" with removeEmpty and a limit of
            // 1 gives the one piece "a,b".
            if (!(removeEmpty && p == pieceStart)) pieces.emplace_back(pieceStart, p);
            p += matched;
            pieceStart = p;
            ++splits;
        } else {
            p += utf8_char_span(p);
        }
    }
    if (!(removeEmpty && *pieceStart == 0)) pieces.emplace_back(pieceStart);
    return pieces;
}
