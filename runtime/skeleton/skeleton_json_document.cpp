// The JSON document of a skeleton file: a one-pass parser into blocks.
#include "runtime/skeleton/skeleton_json_document.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <bit>
#include <functional>

namespace skel::json {

namespace {

// Above this many members an object's keys are checked for repeats through a
// hash map; below it, against each other.
constexpr uint32_t kSmallObject = 16;
// Marks an unused entry of the key table in MergeRepeatedKeys. It cannot clash with a real place,
// as those count the members of one object.
constexpr uint32_t kNoPlace = UINT32_MAX;

// Thrown by the parser and caught in Document::Parse, which turns it into the error text. It holds
// bare pointers: why is a string literal, and at points into the text being parsed, from which the
// byte position is worked out.
struct Refusal {
    const char* why;
    const char* at;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Writes a code point as one to four UTF-8 bytes: U+20AC becomes E2 82 AC. It does not test for
// surrogates; ParseString refuses lone ones and joins pairs before calling.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

using detail::Member;
using detail::Value;

Value Make(Kind kind, bool flag, size_t size, uint32_t at) {
    Value v;
    // Packs three things into 32 bits: the kind in the low three, the flag in the fourth, the size
    // in the 28 above. A size of 5 with the flag set is 80 + 8 plus the kind. Sizes must stay
    // below 2^28 or their top bits are lost. The flag means "whole" for a number and "held in the
    // pool" for a string.
    v.head = uint32_t(kind) | (flag ? 8u : 0u) | uint32_t(size) << 4;
    v.at = at;
    return v;
}

// The value of a number token the parser has checked. Up to 15 digits a
// whole number is exact in a double as it is summed.
double ReadNumber(std::string_view token) {
    const char* p = token.data();
    const char* end = p + token.size();
    const bool negative = *p == '-';
    const char* digits = p + (negative ? 1 : 0);
    // The parser lets through just NaN, Infinity and -Infinity as words, so the first letter after
    // the sign is enough to tell them apart.
    if (*digits == 'N') return std::numeric_limits<double>::quiet_NaN();
    if (*digits == 'I') return negative ? -HUGE_VAL : HUGE_VAL;
    if (end - digits <= 15 && std::all_of(digits, end, IsDigit)) {
        uint64_t n = 0;
        for (const char* d = digits; d < end; ++d) n = n * 10 + uint64_t(*d - '0');
        // Negated as a double and not as an integer, so "-0" keeps its sign.
        return negative ? -double(n) : double(n);
    }
    double value = 0;
    // On a range error from_chars leaves value unchanged and does not say whether the number was
    // too large or too small. The rest of the function finds that out.
    if (std::from_chars(p, end, value).ec != std::errc::result_out_of_range) return value;
    // Past a double's range either way: its infinity, or a zero. The order
    // is the decimal exponent of the first significant digit, plus one.
    long order = 0;
    bool seen = false, point = false;
    const char* d = digits;
    for (; d < end && *d != 'e' && *d != 'E'; ++d) {
        if (*d == '.') {
            point = true;
        } else if (!seen && *d == '0') {
            // Zeros between the point and the first significant digit lower the order, digits
            // before the point raise it. 123 has order 3 and 0.001 has order -2, so 123e-400 ends
            // as zero and 0.001e400 as infinity.
            if (point) --order;
        } else {
            seen = true;
            if (!point) ++order;
        }
    }
    if (d < end) {
        const long exponent = std::strtol(d + 1, nullptr, 10);  // saturates
        order = exponent > 0 && order > std::numeric_limits<long>::max() - exponent ? std::numeric_limits<long>::max()
                                                                                   : order + exponent;
    }
    // Without a significant digit the number is zero whatever its exponent says.
    const double magnitude = seen && order > 0 ? HUGE_VAL : 0.0;
    return negative ? -magnitude : magnitude;
}

}  // namespace

std::string_view Node::String() const {
    return Is(Kind::String) ? m_doc->Text(*m_value) : std::string_view();
}

double Node::Number() const {
    // The text is converted on each call, so a caller that needs the value more than once should
    // keep it. A Node of another kind gives 0, which is why the reader checks the kind first.
    return Is(Kind::Number) ? ReadNumber(m_doc->Text(*m_value)) : 0.0;
}

std::string_view Node::Source() const {
    return Is(Kind::Deferred) ? m_doc->Text(*m_value) : std::string_view();
}

Node Node::Get(std::string_view key) const {
    // A linear search. MergeRepeatedKeys has left each key once, so the first match is the one
    // match; a key that is not there gives an empty Node.
    for (const auto& [name, value] : members())
        if (name == key) return value;
    return Node();
}

// Reads the text once, front to back. Containers gather their entries on
// scratch stacks and move them into a block when they close, so a closed
// container's entries are contiguous however deeply they nest.
class Parser {
public:
    Parser(Document& doc, const char* text, size_t length, std::string_view deferred)
        : m_doc(doc), m_begin(text), m_p(text), m_end(text + length), m_deferred(deferred) {}

    // Parses exactly one value with space allowed on both sides. Anything after it is refused, so
    // two documents in a row do not pass as the first.
    void Run() {
        SkipSpace();
        m_doc.m_root = ParseValue(0);
        SkipSpace();
        if (m_p != m_end) Refuse("text after the skeleton");
    }

    const char* Begin() const { return m_begin; }

private:
    [[noreturn]] void Refuse(const char* why) { throw Refusal{why, m_p}; }
    [[noreturn]] void Refuse(const char* why, const char* at) { throw Refusal{why, at}; }

    void SkipSpace() {
        while (m_p < m_end && IsSpace(*m_p)) ++m_p;
    }

    // Returns a zero byte at the end of the text, which matches none of the characters the grammar
    // tests for. Running out of text thus falls into the ordinary refusals without a separate
    // check.
    char Peek() const { return m_p < m_end ? *m_p : '\0'; }

    // Moves forward on a full match and leaves m_p in place otherwise. What follows the word is
    // not looked at: in "truex" the x is refused by whoever expects a comma, a bracket or the end.
    bool Word(std::string_view word) {
        if (size_t(m_end - m_p) < word.size() || std::memcmp(m_p, word.data(), word.size()) != 0) return false;
        m_p += word.size();
        return true;
    }

    uint32_t Offset(const char* p) const { return uint32_t(p - m_begin); }

    // Chooses the parser by the first character, with m_p already past any space. depth is the
    // number of open containers, 0 at the root; objects and arrays add one and check it against
    // kMaxDepth, which bounds the recursion.
    Value ParseValue(int depth) {
        if (m_p >= m_end) Refuse("the text ends where a value belongs");
        switch (*m_p) {
        case '{': return ParseObject(depth + 1);
        case '[': return ParseArray(depth + 1);
        case '"': return ParseString();
        case 't':
            if (Word("true")) return Make(Kind::True, false, 0, 0);
            break;
        case 'f':
            if (Word("false")) return Make(Kind::False, false, 0, 0);
            break;
        case 'n':
            if (Word("null")) return Make(Kind::Null, false, 0, 0);
            break;
        default:
            if (*m_p == '-' || *m_p == 'N' || *m_p == 'I' || IsDigit(*m_p)) return ParseNumber();
            break;
        }
        Refuse("a value is expected");
    }

    // Checks a number's grammar; it is converted when it is read.
    Value ParseNumber() {
        const char* start = m_p;
        const bool negative = *m_p == '-';
        if (negative) ++m_p;
        // Not JSON, but kept so that the reader can name the value it refuses.
        if ((!negative && Word("NaN")) || Word("Infinity"))
            return Make(Kind::Number, false, size_t(m_p - start), Offset(start));
        // After a leading zero no more digits are taken, so "012" ends at the 0 and the 1 is
        // refused by the caller. This is JSON's ban on leading zeros.
        if (Peek() == '0') {
            ++m_p;
        } else if (IsDigit(Peek())) {
            while (IsDigit(Peek())) ++m_p;
        } else {
            Refuse("a number without digits");
        }
        // Describes how the number is written, not its value: 1e3 and 2.0 are not marked whole.
        // The reader's Int accepts those by testing the fraction itself.
        bool whole = true;
        if (Peek() == '.') {
            ++m_p;
            if (!IsDigit(Peek())) Refuse("a number without digits after its point");
            while (IsDigit(Peek())) ++m_p;
            whole = false;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++m_p;
            if (Peek() == '+' || Peek() == '-') ++m_p;
            if (!IsDigit(Peek())) Refuse("a number without digits in its exponent");
            while (IsDigit(Peek())) ++m_p;
            whole = false;
        }
        return Make(Kind::Number, whole, size_t(m_p - start), Offset(start));
    }

    // Strict UTF-8 of one character from lead byte *m_p (0x80 or above).
    void CheckUtf8() {
        const auto* s = reinterpret_cast<const unsigned char*>(m_p);
        const size_t left = size_t(m_end - m_p);
        const unsigned char c = s[0];
        size_t n;
        unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
        // C0 and C1 are left out because they could only begin overlong forms. The narrowed second
        // byte after E0 and F0 excludes overlong forms too: E0 80 80 is refused although each byte
        // looks like part of a sequence.
        if (c >= 0xC2 && c <= 0xDF) n = 2;
        else if (c == 0xE0) n = 3, low = 0xA0;
        else if (c >= 0xE1 && c <= 0xEC) n = 3;
        else if (c == 0xED) n = 3, high = 0x9F;  // not the surrogates
        else if (c >= 0xEE && c <= 0xEF) n = 3;
        else if (c == 0xF0) n = 4, low = 0x90;
        else if (c >= 0xF1 && c <= 0xF3) n = 4;
        else if (c == 0xF4) n = 4, high = 0x8F;  // nothing past U+10FFFF
        else Refuse("a string that is not UTF-8");
        // The length must be tested first, as it keeps s[1] and the bytes after it from being read
        // past the end of the text.
        if (left < n || s[1] < low || s[1] > high) Refuse("a string that is not UTF-8");
        for (size_t i = 2; i < n; ++i)
            if (s[i] < 0x80 || s[i] > 0xBF) Refuse("a string that is not UTF-8");
        m_p += n;
    }

    uint32_t ReadHex4() {
        if (m_end - m_p < 4) Refuse("a \\u escape without four hex digits");
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            int h = HexDigit(m_p[i]);
            if (h < 0) Refuse("a \\u escape without four hex digits");
            v = v << 4 | uint32_t(h);
        }
        m_p += 4;
        return v;
    }

    // Scans in two stages. A string without a backslash is returned as a place in the text, with
    // no copy; the first backslash ends that stage, and the part already scanned is copied to the
    // pool and the rest unescaped behind it.
    Value ParseString() {
        ++m_p;  // the opening quote
        const char* start = m_p;
        // Most strings are plain ASCII without escapes: they stay in the text.
        for (;;) {
            // Reported at the opening quote, because the end of the text says little about which
            // string was left open.
            if (m_p >= m_end) Refuse("a string without its closing quote", start - 1);
            const unsigned char c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                ++m_p;
                return Make(Kind::String, false, size_t(m_p - 1 - start), Offset(start));
            }
            if (c == '\\') break;
            if (c < 0x20) Refuse("a control character in a string");
            if (c >= 0x80) CheckUtf8();
            else ++m_p;
        }
        // Checked but not kept while a deferred value is parsed.
        std::string& pool = m_store ? m_doc.m_pool : m_doc.m_checkedText;
        // While nothing is stored, the scratch text holds one string at a time, so checking a long
        // deferred value does not grow the pool.
        if (!m_store) pool.clear();
        const size_t at = pool.size();
        pool.append(start, size_t(m_p - start));
        for (;;) {
            if (m_p >= m_end) Refuse("a string without its closing quote", start - 1);
            const unsigned char c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                ++m_p;
                break;
            }
            if (c < 0x20) Refuse("a control character in a string");
            if (c >= 0x80) {
                const char* from = m_p;
                CheckUtf8();
                pool.append(from, size_t(m_p - from));
                continue;
            }
            if (c != '\\') {
                pool += char(c);
                ++m_p;
                continue;
            }
            ++m_p;
            const char e = Peek();
            ++m_p;
            switch (e) {
            case '"': pool += '"'; break;
            case '\\': pool += '\\'; break;
            case '/': pool += '/'; break;
            case 'b': pool += '\b'; break;
            case 'f': pool += '\f'; break;
            case 'n': pool += '\n'; break;
            case 'r': pool += '\r'; break;
            case 't': pool += '\t'; break;
            case 'u': {
                uint32_t cp = ReadHex4();
                if (cp >= 0xDC00 && cp <= 0xDFFF) Refuse("a lone low surrogate escape");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (!Word("\\u")) Refuse("a high surrogate escape without its low one");
                    const uint32_t low = ReadHex4();
                    if (low < 0xDC00 || low > 0xDFFF) Refuse("a high surrogate escape without its low one");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                AppendUtf8(pool, cp);
                break;
            }
            // m_p has passed both the backslash and the character after it, so two back is the
            // backslash itself.
            default: Refuse("an unknown escape in a string", m_p - 2);
            }
        }
        // Unescaping never lengthens a string, and the text is below the
        // limit, so the pool is too.
        return Make(Kind::String, true, pool.size() - at, uint32_t(at));
    }

    template <typename Entry>
    uint32_t Store(std::vector<Entry>& scratch, size_t base) {
        // The entries from base upward belong to the container that is closing; those below belong
        // to containers still open and must not be touched. The final resize hands the stack back
        // as the container found it.
        const size_t n = scratch.size() - base;
        if (n == 0 || !m_store) {
            scratch.resize(base);
            // The index means nothing for an empty container, whose size of 0 says there is
            // nothing to look up.
            return 0;
        }
        uint32_t index;
        void* block = m_doc.Allocate(n * sizeof(Entry), index);
        std::memcpy(block, scratch.data() + base, n * sizeof(Entry));
        scratch.resize(base);
        return index;
    }

    Value ParseArray(int depth) {
        if (depth > kMaxDepth) Refuse("values nested too deeply");
        ++m_p;
        // Remembers where this array's entries begin on the stack shared by all open arrays. Using
        // it instead of 0 is what lets arrays nest.
        const size_t base = m_elements.size();
        SkipSpace();
        if (Peek() == ']') {
            ++m_p;
        } else {
            for (;;) {
                SkipSpace();
                // The value is finished before it is pushed, so nested arrays have already taken
                // their own entries off the stack and this array's entries lie side by side.
                const Value v = ParseValue(depth);
                if (m_store) m_elements.push_back(v);
                SkipSpace();
                if (Peek() == ',') {
                    // The loop goes back to ParseValue, which refuses a closing bracket, so "[1,]"
                    // is an error.
                    ++m_p;
                } else if (Peek() == ']') {
                    ++m_p;
                    break;
                } else {
                    Refuse("an array's entries need a ',' or its closing ']'");
                }
            }
        }
        // Taken before Store, which shrinks the stack.
        const size_t n = m_elements.size() - base;
        return Make(Kind::Array, false, n, Store(m_elements, base));
    }

    // A deferred value: checked as any other, kept as its text.
    Value ParseDeferred(int depth) {
        const char* start = m_p;
        // With the flag off, the grammar is checked in full but no entries are stacked, no block
        // is allocated and the pool stays as it is. The result covers the value's exact text,
        // which can be parsed later by itself.
        m_store = false;
        ParseValue(depth);
        m_store = true;
        return Make(Kind::Deferred, false, size_t(m_p - start), Offset(start));
    }

    // deferValues: the member values are deferred.
    Value ParseObject(int depth, bool deferValues = false) {
        if (depth > kMaxDepth) Refuse("values nested too deeply");
        ++m_p;
        const size_t base = m_members.size();
        SkipSpace();
        if (Peek() == '}') {
            ++m_p;
        } else {
            for (;;) {
                SkipSpace();
                if (Peek() != '"') Refuse("an object's key is not a string");
                Member m;
                m.key = ParseString();
                SkipSpace();
                if (Peek() != ':') Refuse("an object's key needs a ':'");
                ++m_p;
                SkipSpace();
                if (deferValues) {
                    m.value = ParseDeferred(depth);
                } else if (depth == 1 && m_store && !m_deferred.empty() && Peek() == '{' && Key(m) == m_deferred) {
                    m.value = ParseObject(depth + 1, true);
                } else {
                    m.value = ParseValue(depth);
                }
                if (m_store) m_members.push_back(m);
                SkipSpace();
                if (Peek() == ',') {
                    ++m_p;
                } else if (Peek() == '}') {
                    ++m_p;
                    break;
                } else {
                    Refuse("an object's members need a ',' or its closing '}'");
                }
            }
        }
        // Must run before Store, so that the block receives the merged members and the size
        // matches them.
        const size_t n = MergeRepeatedKeys(base);
        return Make(Kind::Object, false, n, Store(m_members, base));
    }

    std::string_view Key(const Member& m) const { return m_doc.Text(m.key); }

    // A key given again replaces the value of its first place; returns how
    // many members are left from base.
    size_t MergeRepeatedKeys(size_t base) {
        const size_t n = m_members.size() - base;
        Member* m = m_members.data() + base;
        size_t kept = 0;
        if (n <= kSmallObject) {
            for (size_t i = 0; i < n; ++i) {
                const std::string_view key = Key(m[i]);
                size_t j = 0;
                while (j < kept && Key(m[j]) != key) ++j;
                // {"a": 1, "b": 2, "a": 3} becomes a: 3, b: 2: the last value wins and the first
                // position stays. Since kept does not pass i, moving members down does not
                // overwrite one that is still to be read.
                if (j < kept) m[j].value = m[i].value;
                else m[kept++] = m[i];
            }
        } else {
            // Open addressing over the kept members' places.
            std::vector<uint32_t>& slots = m_doc.m_keySlots;
            // A power of two at least twice the member count, so that the mask can replace a
            // division and the table is at most half full. Free entries therefore remain, and each
            // probe ends. 17 members give 64 entries and a mask of 63.
            const size_t mask = std::bit_ceil(2 * n) - 1;
            slots.assign(mask + 1, kNoPlace);
            for (size_t i = 0; i < n; ++i) {
                const std::string_view key = Key(m[i]);
                size_t h = std::hash<std::string_view>()(key) & mask;
                while (slots[h] != kNoPlace && Key(m[slots[h]]) != key) h = (h + 1) & mask;
                if (slots[h] != kNoPlace) {
                    m[slots[h]].value = m[i].value;
                } else {
                    slots[h] = uint32_t(kept);
                    m[kept++] = m[i];
                }
            }
        }
        m_members.resize(base + kept);
        return kept;
    }

    Document& m_doc;
    const char* m_begin;
    const char* m_p;
    const char* m_end;
    std::string_view m_deferred;
    // Turned on again by ParseDeferred after a successful check. A refusal leaves it off, which
    // does no harm because the parser is not used after one.
    bool m_store = true;  // false while a deferred value is checked
    // The stacks belong to the document, so parsing again with the same one reuses their memory.
    // m_doc is declared before them and must stay so, as members are initialised in order of
    // declaration.
    std::vector<Value>& m_elements = m_doc.m_openElements;
    std::vector<Member>& m_members = m_doc.m_openMembers;
};

Document::Document(const char* text, size_t length, std::string_view deferred) {
    Parse(text, length, deferred);
}

// Replaces whatever the document held, so Nodes taken from it earlier must not be used afterwards.
// Returns false with the reason in m_error when the text is too long or refused.
bool Document::Parse(const char* text, size_t length, std::string_view deferred) {
    m_text = text;
    m_pool.clear();
    m_root = Value();
    m_ok = false;
    m_error.clear();
    // A single block of the standard size is kept and written over from the start, which spares an
    // allocation when many small texts are parsed in turn. Several blocks or an oversized one are
    // given back.
    if (m_blocks.size() > 1 || m_capacity != kBlockBytes) {
        m_blocks.clear();
        m_capacity = 0;
    }
    m_used = 0;
    // Tested before parsing, because positions and sizes are packed into 32-bit fields that a
    // longer text could overflow.
    if (length > kMaxDocumentBytes) {
        m_error = "the text is too long";
        return false;
    }
    Parser parser(*this, text, length, deferred);
    try {
        parser.Run();
        m_ok = true;
    } catch (const Refusal& refusal) {
        m_error = std::string(refusal.why) + " at byte " + std::to_string(refusal.at - parser.Begin());
    }
    return m_ok;
}

Document::~Document() = default;

// Hands out uninitialised room from the current block, which Store fills at once. bytes must be a
// multiple of 8, since both the block size and the index count in units of 8.
void* Document::Allocate(size_t bytes, uint32_t& index) {
    // What is left of the old block is given up, so that one container's entries are not split. A
    // request larger than kBlockBytes gets a block of its own size.
    if (bytes > m_capacity - m_used) {
        const size_t size = std::max(bytes, kBlockBytes);
        m_blocks.push_back(std::make_unique_for_overwrite<uint64_t[]>(size / 8));
        m_used = 0;
        m_capacity = size;
    }
    // The block number sits above kOffsetBits and the place within the block, in units of 8 bytes,
    // below. Byte 64 of the third block is 2 << kOffsetBits | 8. It must be taken before m_used
    // moves on.
    index = uint32_t(m_blocks.size() - 1) << kOffsetBits | uint32_t(m_used / 8);
    void* at = reinterpret_cast<char*>(m_blocks.back().get()) + m_used;
    m_used += bytes;
    return at;
}

}  // namespace skel::json
