// The JSON document a skeleton file is read from: a compact tree of our own.
//
// Skeleton files run to tens of megabytes of small objects (a key of a
// timeline is an object of two or three numbers). A general tree with a hash
// table and an allocation per object spent most of a load allocating and
// touching fresh memory; here a value is 8 bytes and a member 16, an
// object's members and an array's elements lie side by side in large
// blocks, strings without escapes and all numbers stay in the caller's text
// (a number is converted when it is read). Values refer to the text and the
// blocks by offset, so they are read through Nodes that carry their
// document, and the document lives no longer than the text it was parsed
// from.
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
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skel::json {

// Deferred: a value checked as it was parsed but kept as its text, to be
// parsed into a document of its own when it is read (see Document).
enum class Kind : uint8_t { Null, False, True, Number, String, Array, Object, Deferred };

constexpr int kMaxDepth = 64;
// Sizes (of strings, number tokens and containers) and the text itself stay
// below this, so that a size fits beside a value's kind in 32 bits.
constexpr size_t kMaxDocumentBytes = (size_t(1) << 28) - 1;

class Document;

namespace detail {

// Kind in the low 3 bits, a flag in bit 3, the size above. The flag marks a
// number written without fraction or exponent, and a string kept in the
// document's own pool (it had escapes) rather than in the text.
struct Value {
    uint32_t head = 0;
    uint32_t at = 0;  // offset in the text or the pool, or the first entry of a container

    Kind kind() const { return Kind(head & 7); }
    bool flag() const { return head & 8; }
    uint32_t size() const { return head >> 4; }
};

struct Member {
    Value key;  // a string
    Value value;
};

}  // namespace detail

// A value of a document, or none (a member that is missing). Cheap to copy.
class Node {
public:
    Node() = default;
    explicit operator bool() const { return m_value != nullptr; }
    Kind kind() const { return m_value ? m_value->kind() : Kind::Null; }
    bool Is(Kind k) const { return m_value && m_value->kind() == k; }

    // Elements of an array, members of an object, bytes of a string.
    uint32_t Size() const { return m_value ? m_value->size() : 0; }
    std::string_view String() const;
    // A number's value (NaN and the infinities as written, past a double's
    // range an infinity, below it a zero), and whether it was written whole.
    double Number() const;
    bool Whole() const { return Is(Kind::Number) && m_value->flag(); }
    // The text of a deferred value.
    std::string_view Source() const;

    // The member named key; none when there is none or this is not an object.
    Node Get(std::string_view key) const;
    // Element i of an array (i < Size()).
    Node operator[](size_t i) const;

    class Elements;
    class Members;
    Elements elements() const;
    Members members() const;

private:
    friend class Document;
    Node(const Document* doc, const detail::Value* value) : m_doc(doc), m_value(value) {}
    const Document* m_doc = nullptr;
    const detail::Value* m_value = nullptr;
};

class Node::Elements {
public:
    class iterator {
    public:
        iterator(const Document* doc, const detail::Value* at) : m_doc(doc), m_at(at) {}
        Node operator*() const { return Node(m_doc, m_at); }
        iterator& operator++() { return ++m_at, *this; }
        bool operator!=(const iterator& other) const { return m_at != other.m_at; }

    private:
        const Document* m_doc;
        const detail::Value* m_at;
    };
    Elements(const Document* doc, const detail::Value* first, uint32_t count) : m_doc(doc), m_first(first), m_count(count) {}
    iterator begin() const { return {m_doc, m_first}; }
    iterator end() const { return {m_doc, m_first + m_count}; }

private:
    const Document* m_doc;
    const detail::Value* m_first;
    uint32_t m_count;
};

class Node::Members {
public:
    class iterator {
    public:
        iterator(const Document* doc, const detail::Member* at) : m_doc(doc), m_at(at) {}
        std::pair<std::string_view, Node> operator*() const;
        iterator& operator++() { return ++m_at, *this; }
        bool operator!=(const iterator& other) const { return m_at != other.m_at; }

    private:
        const Document* m_doc;
        const detail::Member* m_at;
    };
    Members(const Document* doc, const detail::Member* first, uint32_t count) : m_doc(doc), m_first(first), m_count(count) {}
    iterator begin() const { return {m_doc, m_first}; }
    iterator end() const { return {m_doc, m_first + m_count}; }

private:
    const Document* m_doc;
    const detail::Member* m_first;
    uint32_t m_count;
};

class Document {
public:
    // Parses text[0, length); on failure Root() is none and Error() says why
    // and where. When deferred names a member of the root object whose value
    // is an object, that object's member values are checked but left
    // deferred: a caller that reads them one by one into a document it
    // parses again keeps only one of them in memory at a time.
    Document(const char* text, size_t length, std::string_view deferred = {});
    Document() = default;
    // Parses again, keeping the first block of memory for the new values.
    bool Parse(const char* text, size_t length, std::string_view deferred = {});
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    ~Document();

    Node Root() const { return m_ok ? Node(this, &m_root) : Node(); }
    const std::string& Error() const { return m_error; }

private:
    friend class Node;
    friend class Parser;

    // Container entries are addressed as a block number and an offset in
    // 8-byte units; a container's entries never cross blocks.
    static constexpr int kOffsetBits = 17;
    static constexpr size_t kBlockBytes = size_t(8) << kOffsetBits;

    // Room for bytes (a multiple of 8) in one block; returns its address and sets its index.
    void* Allocate(size_t bytes, uint32_t& index);
    const void* Entry(uint32_t index) const {
        return m_blocks[index >> kOffsetBits].get() + (index & ((1u << kOffsetBits) - 1));
    }
    // A string's bytes, or a number's token.
    std::string_view Text(const detail::Value& v) const {
        const bool pooled = v.kind() == Kind::String && v.flag();
        return {(pooled ? m_pool.data() : m_text) + v.at, v.size()};
    }

    const char* m_text = nullptr;
    std::string m_pool;
    detail::Value m_root;
    bool m_ok = false;
    std::string m_error;
    std::vector<std::unique_ptr<uint64_t[]>> m_blocks;
    size_t m_used = 0, m_capacity = 0;  // of the last block
    // The parser's working space, kept from one Parse to the next.
    std::vector<detail::Value> m_openElements;
    std::vector<detail::Member> m_openMembers;
    std::vector<uint32_t> m_keySlots;
    std::string m_checkedText;
};

inline Node::Elements Node::elements() const {
    if (!Is(Kind::Array) || !m_value->size()) return {m_doc, nullptr, 0};
    return {m_doc, static_cast<const detail::Value*>(m_doc->Entry(m_value->at)), m_value->size()};
}

inline Node::Members Node::members() const {
    if (!Is(Kind::Object) || !m_value->size()) return {m_doc, nullptr, 0};
    return {m_doc, static_cast<const detail::Member*>(m_doc->Entry(m_value->at)), m_value->size()};
}

inline Node Node::operator[](size_t i) const {
    return Node(m_doc, static_cast<const detail::Value*>(m_doc->Entry(m_value->at)) + i);
}

inline std::pair<std::string_view, Node> Node::Members::iterator::operator*() const {
    return {m_doc->Text(m_at->key), Node(m_doc, &m_at->value)};
}

}  // namespace skel::json
