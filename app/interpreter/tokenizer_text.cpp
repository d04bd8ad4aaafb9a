/*
 * Searches and edits text by bytes while giving and taking positions in UTF-8 characters. The
 * replace and count calls compare bytes alone; the calls that take an index walk the text from the
 * front to turn it into a byte offset before they read, insert or erase. The rule lists go through
 * the same two replace calls. The second half turns each byte of typed text into a three-byte
 * character and back, so that text can pass through the replace calls unmatched. Nothing is
 * remembered between calls.
 */
#include "app/interpreter/tokenizer_text.h"

namespace {

// The byte length of the character whose first byte is lead; a stray
// continuation byte or a malformed lead counts as a character of its own, so
// every walk over any input moves forward.
size_t CharBytes(unsigned char lead) {
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

// The byte offset of the character at 1-based position index (clamped to the
// text's end), and whether that character exists.
size_t ByteOffset(std::string_view text, int index) {
    // For "èa" index 2 gives byte offset 2, as è takes two bytes. An index below 1 gives 0. A last
    // character that is cut short can carry the offset past the end, so the result is clamped.
    size_t offset = 0;
    for (int position = 1; position < index && offset < text.size(); ++position)
        offset += CharBytes((unsigned char)text[offset]);
    return offset < text.size() ? offset : text.size();
}

size_t CharSize(std::string_view text, size_t offset) {
    size_t size = CharBytes((unsigned char)text[offset]);
    return offset + size <= text.size() ? size : text.size() - offset;
}

}  // namespace

bool Tok_ReplaceAll(std::string& text, std::string_view find, std::string_view replace) {
    // An empty find would match at the same place for ever, since from would not advance.
    if (find.empty()) return false;
    size_t at = text.find(find);
    if (at == std::string::npos) return false;
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    while (at != std::string::npos) {
        out.append(text, from, at - from);
        out.append(replace);
        from = at + find.size();
        at = text.find(find, from);
    }
    out.append(text, from, std::string::npos);
    text.swap(out);
    return true;
}

bool Tok_ReplaceFirst(std::string& text, std::string_view find, std::string_view replace) {
    if (find.empty()) return false;
    size_t at = text.find(find);
    if (at == std::string::npos) return false;
    text.replace(at, find.size(), replace);
    return true;
}

void Tok_ApplyRules(std::string& text, std::span<const TokRule> rules) {
    for (const TokRule& rule : rules) Tok_ReplaceAll(text, rule.find, rule.replace);
}

void Tok_ApplyRulesFirst(std::string& text, std::span<const TokRule> rules) {
    for (const TokRule& rule : rules) Tok_ReplaceFirst(text, rule.find, rule.replace);
}

int Tok_Count(std::string_view find, std::string_view text) {
    if (find.empty()) return 0;
    int count = 0;
    // Moving on by one byte is what counts overlaps: "aa" occurs twice in "aaa", though
    // Tok_ReplaceAll would replace it once.
    for (size_t at = text.find(find); at != std::string_view::npos; at = text.find(find, at + 1)) ++count;
    return count;
}

int Tok_Length(std::string_view text) {
    int length = 0;
    for (size_t offset = 0; offset < text.size(); offset += CharBytes((unsigned char)text[offset])) ++length;
    return length;
}

// The byte offset of the match becomes a character position by counting the characters before it:
// in "èa" the "a" is at byte 2 and position 2. An empty find gives 1, not the 0 of a miss.
int Tok_Pos(std::string_view find, std::string_view text) {
    if (find.empty()) return 1;
    size_t at = text.find(find);
    if (at == std::string_view::npos) return 0;
    return Tok_Length(text.substr(0, at)) + 1;
}

// The result is a view into text, so it is valid only as long as the caller's text is.
std::string_view Tok_CharAt(std::string_view text, int index) {
    if (text.empty()) return {};
    if (index < 1) index = 1;
    if (index > Tok_Length(text)) return {};
    size_t offset = ByteOffset(text, index);
    return text.substr(offset, CharSize(text, offset));
}

int Tok_OrdAt(std::string_view text, int index) {
    if (index < 1) index = 1;
    int length = Tok_Length(text);
    // These two tests leave only indices that hold a character, so ch is not empty below. An empty
    // text read at 1 gives 0 here.
    if (index == length + 1) return 0;
    if (index > length) return -1;
    std::string_view ch = Tok_CharAt(text, index);
    auto byte = [&](size_t k) { return (unsigned char)ch[k]; };
    switch (ch.size()) {
        case 1: return byte(0);
        // The low bits of the bytes are put together: è is C3 A8, so 3 * 64 + 40 = 232.
        case 2: return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
        case 3: return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
        default: return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
    }
}

void Tok_Insert(std::string& text, std::string_view insert, int index) {
    text.insert(index <= 1 ? 0 : ByteOffset(text, index), insert);
}

// Does nothing for an index below 1 or a count of 0 or less; a count that runs past the end erases
// up to the end. Deleting one character at 2 from "aèb" erases bytes 1 and 2.
void Tok_Delete(std::string& text, int index, int count) {
    if (index < 1 || count <= 0) return;
    size_t from = ByteOffset(text, index);
    size_t to = ByteOffset(text, index + count);
    if (index + count > Tok_Length(text)) to = text.size();
    text.erase(from, to - from);
}

// With "a|b|c" and the marker "|", n = 0 gives "a" and n = 1 gives "b". When there are fewer
// markers than skips, the text after the last marker comes back, here "c". An empty marker gives
// the whole text.
std::string Tok_Extract(std::string_view text, std::string_view marker, int n) {
    if (marker.empty()) return std::string(text);
    for (int k = 0; k < n; ++k) {
        size_t at = text.find(marker);
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + marker.size());
    }
    size_t end = text.find(marker);
    return std::string(end == std::string_view::npos ? text : text.substr(0, end));
}

namespace {

// U+E000 + b in UTF-8: 0xEE, then 0x80 + b / 64, then 0x80 + b % 64.
constexpr unsigned char kSealLead = 0xEE;

// The second byte may only be 0x80 to 0x83, because b / 64 is at most 3. Other characters that
// start with 0xEE are therefore not taken for sealed ones.
bool IsSealedAt(std::string_view text, size_t at) {
    return at + 2 < text.size() && (unsigned char)text[at] == kSealLead &&
           ((unsigned char)text[at + 1] & 0xFC) == 0x80 && ((unsigned char)text[at + 2] & 0xC0) == 0x80;
}

char SealedByte(std::string_view text, size_t at) {
    return char((((unsigned char)text[at + 1] & 0x03) << 6) | ((unsigned char)text[at + 2] & 0x3F));
}

}  // namespace

// The result is three times as long as the input. A double quote, byte 34, becomes EE 80 A2, so a
// search for a quote no longer finds it.
std::string Tok_Sealed(std::string_view typed) {
    std::string sealed;
    sealed.reserve(typed.size() * 3);
    for (char c : typed) {
        const unsigned char b = (unsigned char)c;
        sealed += char(kSealLead);
        sealed += char(0x80 | (b >> 6));
        sealed += char(0x80 | (b & 0x3F));
    }
    return sealed;
}

bool Tok_HasSealed(std::string_view text) {
    for (size_t at = text.find(char(kSealLead)); at != std::string_view::npos;
         at = text.find(char(kSealLead), at + 1))
        if (IsSealedAt(text, at)) return true;
    return false;
}

std::string Tok_UnsealedEach(std::string_view text, void (*finish)(std::string& typed)) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        if (!IsSealedAt(text, at)) {
            out += text[at++];
            continue;
        }
        std::string typed;
        // Sealed texts that stand side by side form one run, so finish gets them as a single text.
        for (; IsSealedAt(text, at); at += 3) typed += SealedByte(text, at);
        if (finish) finish(typed);
        out += typed;
    }
    return out;
}

std::string Tok_Unsealed(std::string_view text) {
    if (!Tok_HasSealed(text)) return std::string(text);
    return Tok_UnsealedEach(text, nullptr);
}

// The quotes themselves stay unsealed, so later passes still see where the literal begins and
// ends. Content that is already sealed would be sealed a second time and need unsealing twice.
std::string Tok_SealedQuotes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const size_t open = text.find('"', at);
        const size_t close = open == std::string_view::npos ? open : text.find('"', open + 1);
        if (close == std::string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        out.append(text.substr(at, open + 1 - at));
        out += Tok_Sealed(text.substr(open + 1, close - open - 1));
        out += '"';
        at = close + 1;
    }
    return out;
}
