// The JSON document a skeleton file is read from: a compact tree of our own.
//
// Skeleton files run to tens of megabytes of small objects (a key of a
// timeline is an object of two or three numbers). A general tree with a
// hash table and an allocation per object spent most of a load allocating;
// here every value is 16 bytes in a few large blocks, an object's members
// and an array's elements lie side by side in one block, and strings without
// escapes stay in the caller's text. The document therefore lives no longer
// than the text it was parsed from.
//
// What is accepted: one JSON value (RFC 8259) with only white space after
// it, nested at most kMaxDepth deep, strings of strict UTF-8 (no overlong
// forms, no encoded surrogates, nothing past U+10FFFF, no lone surrogate
// escape, no raw control character). The number tokens NaN, Infinity and
// -Infinity are read as numbers, so that the skeleton reader refuses them
// with the name of the value they stand for. A key given twice in an object
// keeps its first place and its last value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace skel::json {

enum class Kind : uint8_t { Null, False, True, Number, String, Array, Object };

struct Member;

struct Value {
    Kind kind = Kind::Null;
    bool whole = false;  // a number written without fraction or exponent
    uint32_t size = 0;   // bytes of a string, elements of an array, members of an object
    union {
        double number;
        const char* text;
        const Value* elements;
        const Member* members;
    };

    Value() : number(0) {}
    bool Is(Kind k) const { return kind == k; }
    std::string_view String() const { return {text, size}; }
    // The member named key (null when there is none, or when this is not an object).
    const Value* Get(std::string_view key) const;
    // The entries of an array, the members of an object (empty for other kinds).
    std::span<const Value> Elements() const;
    std::span<const Member> Members() const;
};

struct Member {
    std::string_view key;
    Value value;
};

inline std::span<const Value> Value::Elements() const {
    return kind == Kind::Array ? std::span<const Value>(elements, size) : std::span<const Value>();
}
inline std::span<const Member> Value::Members() const {
    return kind == Kind::Object ? std::span<const Member>(members, size) : std::span<const Member>();
}

constexpr int kMaxDepth = 64;

class Document {
public:
    // Parses text[0, length); on failure Root() is null and Error() says why and where.
    Document(const char* text, size_t length);
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    ~Document();

    const Value* Root() const { return m_ok ? &m_root : nullptr; }
    const std::string& Error() const { return m_error; }

private:
    friend class Parser;
    void* Allocate(size_t bytes);

    Value m_root;
    bool m_ok = false;
    std::string m_error;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_free = nullptr;
    size_t m_left = 0;
};

}  // namespace skel::json
