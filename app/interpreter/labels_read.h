// The labels a command reads, kept for a check: while a check asks for them
// (never in a user's run), a label a family matches is noted for the running
// statement, and the dispatcher lists the labels a statement gives that its
// command never read (untaken_statements.h). A family notes them by
// comparing the walk's label tokens (BlockLabelToken), or the label texts it
// keeps (BlockLabelText), with the labels it knows, and notes itself a label
// it takes whatever it says (an element's local variable).
#pragma once

#include <string>
#include <string_view>

// While the labels read are kept (a check asks for them; never in a user's
// run), the label the running statement's command has just read.
extern bool g_blockLabelsKept;
void Block_KeepLabelRead(std::string_view label);
inline void Block_NoteLabelRead(std::string_view label) {
    if (g_blockLabelsKept) Block_KeepLabelRead(label);
}

// A label token as the walk hands it to a family: a comparison with a label
// the family knows that matches notes the label as read.
class BlockLabelToken {
public:
    explicit BlockLabelToken(std::string_view text) : m_text(text) {}
    bool operator==(std::string_view label) const {
        if (m_text != label) return false;
        Block_NoteLabelRead(label);
        return true;
    }
    operator std::string_view() const { return m_text; }
    std::string_view Text() const { return m_text; }

private:
    std::string_view m_text;
};

// A label's text a family keeps to read later, compared as a token is.
struct BlockLabelText {
    std::string text;
    bool operator==(std::string_view label) const {
        if (text != label) return false;
        Block_NoteLabelRead(label);
        return true;
    }
};
