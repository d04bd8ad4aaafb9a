// The JSON document of a skeleton file: a one-pass parser into blocks.
#include "runtime/skeleton/skeleton_json_document.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace skel::json {

namespace {

constexpr size_t kBlockBytes = size_t(1) << 20;

// Above this many members an object's keys are checked for repeats through a
// hash map; below it, against each other.
constexpr uint32_t kSmallObject = 16;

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

}  // namespace

const Value* Value::Get(std::string_view key) const {
    if (kind != Kind::Object) return nullptr;
    for (const Member& m : Members())
        if (m.key == key) return &m.value;
    return nullptr;
}

// Reads the text once, front to back. Containers gather their entries on
// scratch stacks and move them into one block when they close, so a closed
// container's entries are contiguous however deeply they nest.
class Parser {
public:
    Parser(Document& doc, const char* text, size_t length) : m_doc(doc), m_begin(text), m_p(text), m_end(text + length) {}

    void Run() {
        SkipSpace();
        ParseValue(m_doc.m_root, 0);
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

    char Peek() const { return m_p < m_end ? *m_p : '\0'; }

    bool Word(const char* word) {
        const size_t n = std::strlen(word);
        if (size_t(m_end - m_p) < n || std::memcmp(m_p, word, n) != 0) return false;
        m_p += n;
        return true;
    }

    void ParseValue(Value& out, int depth) {
        if (m_p >= m_end) Refuse("the text ends where a value belongs");
        switch (*m_p) {
        case '{': return ParseObject(out, depth + 1);
        case '[': return ParseArray(out, depth + 1);
        case '"': {
            std::string_view s = ParseString();
            out.kind = Kind::String;
            out.text = s.data();
            out.size = uint32_t(s.size());
            return;
        }
        case 't':
            if (!Word("true")) break;
            out.kind = Kind::True;
            return;
        case 'f':
            if (!Word("false")) break;
            out.kind = Kind::False;
            return;
        case 'n':
            if (!Word("null")) break;
            out.kind = Kind::Null;
            return;
        default:
            if (*m_p == '-' || *m_p == 'N' || *m_p == 'I' || IsDigit(*m_p)) return ParseNumber(out);
            break;
        }
        Refuse("a value is expected");
    }

    void ParseNumber(Value& out) {
        const char* start = m_p;
        out.kind = Kind::Number;
        const bool negative = *m_p == '-';
        if (negative) ++m_p;
        // Not JSON, but read so that the reader can name the value it refuses.
        if (!negative && Word("NaN")) {
            out.number = std::numeric_limits<double>::quiet_NaN();
            return;
        }
        if (Word("Infinity")) {
            out.number = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
            return;
        }
        const char* digits = m_p;
        if (Peek() == '0') {
            ++m_p;
        } else if (IsDigit(Peek())) {
            while (IsDigit(Peek())) ++m_p;
        } else {
            Refuse("a number without digits");
        }
        const char* intEnd = m_p;
        out.whole = true;
        if (Peek() == '.') {
            ++m_p;
            if (!IsDigit(Peek())) Refuse("a number without digits after its point");
            while (IsDigit(Peek())) ++m_p;
            out.whole = false;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++m_p;
            if (Peek() == '+' || Peek() == '-') ++m_p;
            if (!IsDigit(Peek())) Refuse("a number without digits in its exponent");
            while (IsDigit(Peek())) ++m_p;
            out.whole = false;
        }
        // Up to 15 digits a whole number is exact in a double as it is summed.
        if (out.whole && intEnd - digits <= 15) {
            uint64_t n = 0;
            for (const char* d = digits; d < intEnd; ++d) n = n * 10 + uint64_t(*d - '0');
            out.number = negative ? -double(n) : double(n);
            return;
        }
        auto [ptr, ec] = std::from_chars(start, m_p, out.number);
        if (ptr != m_p) Refuse("a number that cannot be read", start);
        if (ec == std::errc::result_out_of_range) out.number = OutOfRange(start, negative);
    }

    // A number past a double's range either way: its infinity, or a zero.
    double OutOfRange(const char* start, bool negative) const {
        const char* d = start + (negative ? 1 : 0);
        long order = 0;  // the decimal exponent of the first significant digit, plus one
        bool seen = false, point = false;
        for (; d < m_p && *d != 'e' && *d != 'E'; ++d) {
            if (*d == '.') {
                point = true;
            } else if (!seen && *d == '0') {
                if (point) --order;
            } else {
                seen = true;
                if (!point) ++order;
            }
        }
        if (d < m_p) {
            long exponent = std::strtol(d + 1, nullptr, 10);
            order = exponent > 0 && order > std::numeric_limits<long>::max() - exponent ? std::numeric_limits<long>::max()
                                                                                       : order + exponent;
        }
        double magnitude = seen && order > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        return negative ? -magnitude : magnitude;
    }

    // Strict UTF-8 of one character from lead byte *m_p (0x80 or above).
    void CheckUtf8() {
        const auto* s = reinterpret_cast<const unsigned char*>(m_p);
        const size_t left = size_t(m_end - m_p);
        const unsigned char c = s[0];
        size_t n;
        unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
        if (c >= 0xC2 && c <= 0xDF) n = 2;
        else if (c == 0xE0) n = 3, low = 0xA0;
        else if (c >= 0xE1 && c <= 0xEC) n = 3;
        else if (c == 0xED) n = 3, high = 0x9F;  // not the surrogates
        else if (c >= 0xEE && c <= 0xEF) n = 3;
        else if (c == 0xF0) n = 4, low = 0x90;
        else if (c >= 0xF1 && c <= 0xF3) n = 4;
        else if (c == 0xF4) n = 4, high = 0x8F;  // nothing past U+10FFFF
        else Refuse("a string that is not UTF-8");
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

    std::string_view ParseString() {
        ++m_p;  // the opening quote
        const char* start = m_p;
        // Most strings are plain ASCII without escapes: they stay in the text.
        for (;;) {
            if (m_p >= m_end) Refuse("a string without its closing quote", start - 1);
            const unsigned char c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                std::string_view s(start, size_t(m_p - start));
                ++m_p;
                return s;
            }
            if (c == '\\') break;
            if (c < 0x20) Refuse("a control character in a string");
            if (c >= 0x80) CheckUtf8();
            else ++m_p;
        }
        m_unescaped.assign(start, size_t(m_p - start));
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
                m_unescaped.append(from, size_t(m_p - from));
                continue;
            }
            if (c != '\\') {
                m_unescaped += char(c);
                ++m_p;
                continue;
            }
            ++m_p;
            const char e = Peek();
            ++m_p;
            switch (e) {
            case '"': m_unescaped += '"'; break;
            case '\\': m_unescaped += '\\'; break;
            case '/': m_unescaped += '/'; break;
            case 'b': m_unescaped += '\b'; break;
            case 'f': m_unescaped += '\f'; break;
            case 'n': m_unescaped += '\n'; break;
            case 'r': m_unescaped += '\r'; break;
            case 't': m_unescaped += '\t'; break;
            case 'u': {
                uint32_t cp = ReadHex4();
                if (cp >= 0xDC00 && cp <= 0xDFFF) Refuse("a lone low surrogate escape");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (!Word("\\u")) Refuse("a high surrogate escape without its low one");
                    const uint32_t low = ReadHex4();
                    if (low < 0xDC00 || low > 0xDFFF) Refuse("a high surrogate escape without its low one");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                AppendUtf8(m_unescaped, cp);
                break;
            }
            default: Refuse("an unknown escape in a string", m_p - 2);
            }
        }
        if (m_unescaped.size() > std::numeric_limits<uint32_t>::max()) Refuse("a string too long");
        char* copy = static_cast<char*>(m_doc.Allocate(m_unescaped.size()));
        std::memcpy(copy, m_unescaped.data(), m_unescaped.size());
        return {copy, m_unescaped.size()};
    }

    void ParseArray(Value& out, int depth) {
        if (depth > kMaxDepth) Refuse("values nested too deeply");
        ++m_p;
        const size_t base = m_elements.size();
        SkipSpace();
        if (Peek() == ']') {
            ++m_p;
        } else {
            for (;;) {
                Value v;
                SkipSpace();
                ParseValue(v, depth);
                m_elements.push_back(v);
                SkipSpace();
                if (Peek() == ',') {
                    ++m_p;
                } else if (Peek() == ']') {
                    ++m_p;
                    break;
                } else {
                    Refuse("an array's entries need a ',' or its closing ']'");
                }
            }
        }
        const size_t n = m_elements.size() - base;
        Value* block = n ? static_cast<Value*>(m_doc.Allocate(n * sizeof(Value))) : nullptr;
        std::copy(m_elements.begin() + std::ptrdiff_t(base), m_elements.end(), block);
        m_elements.resize(base);
        out.kind = Kind::Array;
        out.elements = block;
        out.size = uint32_t(n);
    }

    void ParseObject(Value& out, int depth) {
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
                ParseValue(m.value, depth);
                m_members.push_back(m);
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
        const size_t n = MergeRepeatedKeys(base);
        Member* block = n ? static_cast<Member*>(m_doc.Allocate(n * sizeof(Member))) : nullptr;
        std::copy(m_members.begin() + std::ptrdiff_t(base), m_members.end(), block);
        m_members.resize(base);
        out.kind = Kind::Object;
        out.members = block;
        out.size = uint32_t(n);
    }

    // A key given again replaces the value of its first place; returns how
    // many members are left from base.
    size_t MergeRepeatedKeys(size_t base) {
        const size_t n = m_members.size() - base;
        Member* m = m_members.data() + base;
        size_t kept = 0;
        if (n <= kSmallObject) {
            for (size_t i = 0; i < n; ++i) {
                size_t j = 0;
                while (j < kept && m[j].key != m[i].key) ++j;
                if (j < kept) m[j].value = m[i].value;
                else m[kept++] = m[i];
            }
        } else {
            m_places.clear();
            for (size_t i = 0; i < n; ++i) {
                auto [at, added] = m_places.try_emplace(m[i].key, kept);
                if (!added) m[at->second].value = m[i].value;
                else m[kept++] = m[i];
            }
        }
        m_members.resize(base + kept);
        return kept;
    }

    Document& m_doc;
    const char* m_begin;
    const char* m_p;
    const char* m_end;
    std::vector<Value> m_elements;
    std::vector<Member> m_members;
    std::string m_unescaped;
    std::unordered_map<std::string_view, size_t> m_places;
};

Document::Document(const char* text, size_t length) {
    if (length > std::numeric_limits<uint32_t>::max()) {
        m_error = "the text is too long";
        return;
    }
    Parser parser(*this, text, length);
    try {
        parser.Run();
        m_ok = true;
    } catch (const Refusal& refusal) {
        m_error = std::string(refusal.why) + " at byte " + std::to_string(refusal.at - parser.Begin());
    }
}

Document::~Document() = default;

void* Document::Allocate(size_t bytes) {
    bytes = (bytes + 7) & ~size_t(7);
    if (bytes > m_left) {
        const size_t size = std::max(bytes, kBlockBytes);
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
        m_free = m_blocks.back().get();
        m_left = size;
    }
    void* at = m_free;
    m_free += bytes;
    m_left -= bytes;
    return at;
}

}  // namespace skel::json
