// Literals and grouping brackets. A text literal is sealed (Tok_Sealed) the
// moment the source is read, before any pass rewrites the text: no rule of
// any later pass can see, change or cut anything a student wrote between
// quotes, until the literal's final form gives it back. Only the language's
// own line marks act inside a literal, as they did before it was sealed: a
// "$" at a line end joins the lines, "(a capo)" and "[a capo]" break the
// text. And a parenthesis that groups values becomes "[" "]", leaving "(" ")"
// to labelled arguments.
#include "app/interpreter/tokenizer.h"

#include "app/interpreter/tokenizer_text.h"

namespace {

constexpr TokRule kLineBreakMarkers[] = {
    {"(a capo)", "/carriage_return/"},
    {"[a capo]", "/carriage_return/"},
    {"\t", ""},
};

// The possessive words join outside literals; a comma between arguments
// splits them, any other stands for a decimal point.
constexpr TokRule kAfterLiteralScan[] = {
    {" della ", "_del_"},
    {" dello ", "_del_"},
    {" dell'", "_del_"},
    {", ", ")("},
    {",", "."},
};

// A literal closes at most this many characters after its opening quote.
constexpr int kLiteralScanCap = 999;

size_t NextChar(const std::string& text, size_t at) {
    unsigned char lead = (unsigned char)text[at];
    size_t next = at + (lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4);
    return next < text.size() ? next : text.size();
}

// The closing quote of the literal whose opening quote is at `open`, or npos
// when none comes within the reach: such a quote is text.
size_t LiteralClose(const std::string& text, size_t open) {
    size_t at = NextChar(text, open);
    for (int k = 1; k < kLiteralScanCap + 1 && at < text.size(); ++k) {
        if (text[at] == '"') return at;
        at = NextChar(text, at);
    }
    return std::string::npos;
}

constexpr TokRule kOMarker[] = {
    {")@#o ", "]o "},
    {")@#e ", "]e "},
    {"){", "]{"},
    {"@#o ", " o "},
};

constexpr TokRule kOperatorBrackets[] = {
    {")+", "]+"}, {")-", "]-"}, {")*", "]*"}, {")//", "] //"}, {")/", "]/"}, {")^", "]^"},
    {"+(", "+["}, {"-(", "-["}, {"*(", "*["}, {"//(", "// ["}, {"/(", "/["}, {"^(", "^["},
};

// Where the comment that opens at `at` ends, as the comment pass measures
// it: a line comment before its line end, a block comment behind its "*/",
// neither further than the comment cap.
size_t CommentEnd(const std::string& message, size_t at, bool block) {
    size_t end = at;
    for (int count = 0; count < kTokCommentCap && end < message.size(); ++count) {
        if (!block && message[end] == '#') return end;
        if (block && message.compare(end, 2, "*/") == 0) return end + 2;
        end = NextChar(message, end);
    }
    if (block)
        for (int extra = 0; extra < 2 && end < message.size(); ++extra) end = NextChar(message, end);
    return end;
}

}  // namespace

void Tokenizer_SealLiterals(std::string& message) {
    // A comment is no literal: its quotes stay for the comment pass to take
    // away with it, whether they pair or not.
    for (size_t at = 0; at < message.size();) {
        if (message.compare(at, 2, "//") == 0 || message.compare(at, 2, "/*") == 0) {
            at = CommentEnd(message, at, message[at + 1] == '*');
            continue;
        }
        if (message[at] != '"') {
            at = NextChar(message, at);
            continue;
        }
        const size_t close = LiteralClose(message, at);
        if (close == std::string::npos) {
            at = NextChar(message, at);
            continue;
        }
        std::string content = message.substr(at + 1, close - at - 1);
        // A literal sealed already (the program's, where an included file's
        // literals join it) is left as it is.
        if (Tok_HasSealed(content)) {
            at = close + 1;
            continue;
        }
        Tok_ReplaceAll(content, "$#", "");
        Tok_ApplyRules(content, kLineBreakMarkers);
        const std::string sealed = Tok_Sealed(content);
        message.replace(at + 1, close - at - 1, sealed);
        at += sealed.size() + 2;
    }
}

void Tokenizer_MarksAndCommas(std::string& message) {
    Tok_ApplyRules(message, kLineBreakMarkers);
    Tok_ApplyRules(message, kAfterLiteralScan);
}

void Tokenizer_GroupingBrackets(std::string& message) {
    int parOpen = 0, parClose = 0;
    bool tonda = false;
    char previous = 0;
    size_t previousPosition = 0;
    // The last character is never examined; single-byte rewrites keep every
    // offset where it was.
    size_t last = message.size();
    while (last > 0 && ((unsigned char)message[last - 1] & 0xC0) == 0x80) --last;
    if (last > 0) --last;
    for (size_t st = 0; st < last; ++st) {
        if (message[st] == '(') {
            ++parOpen;
            if (parOpen != parClose) message[st] = '[';
            previous = '(';
            previousPosition = st;
        }
        if (message[st] == '=') tonda = false;
        if (message[st] == ')') {
            ++parClose;
            if (parClose != parOpen || !tonda) message[st] = ']';
            previous = ')';
            previousPosition = st;
        }
        if (message[st] == ':') {
            if (previous == '(' && message[previousPosition] == '[') message[previousPosition] = '(';
            previous = ':';
            previousPosition = st;
            tonda = true;
        }
    }

    while (Tok_Count(" o ", message) != 0) Tok_ReplaceAll(message, " o ", "@#o ");
    Tok_ApplyRules(message, kOMarker);
    Tok_ApplyRulesFirst(message, kOperatorBrackets);
}
