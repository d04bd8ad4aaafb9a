// Ctrl+B: the shown slide rewritten from the phrase form into the symbol
// form. The rewrite is one ordered list of plain replacements, each row seeing
// the text the rows before it left; it knows nothing of the grammar.
//
// What it must not touch: text literals (between double quotes) and comments
// ("//" to the line end, "/*" through "*/") are copied as they stand, and the
// truth words and "allora" change only where they stand as whole words, so
// "ovvero" and a quoted "vero" survive. One press of B rewrites once, however
// long the keys are held.
#include <string>
#include <string_view>

#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/editor/editor_screen.h"
#include "app/widgets/text_box.h"
#include "runtime/core/stack_trace.h"

namespace {

constexpr int kKeyB = 66;

struct SymbolRow {
    std::u32string_view replaced, by;
    bool wholeWord;
};

// The rows, in the order they apply. The letter before the blanks in the
// rows "a  (" to "v   (" is the last letter of a command phrase whose arrow
// the first row removed.
constexpr SymbolRow kRows[] = {
    {U"-->", U"", false},
    {U"a  (", U"a (", false},
    {U"a   (", U"a (", false},
    {U"e  (", U"e (", false},
    {U"e   (", U"e (", false},
    {U"i  (", U"i (", false},
    {U"i   (", U"i (", false},
    {U"o  (", U"o (", false},
    {U"o   (", U"o (", false},
    {U"u  (", U"u (", false},
    {U"u   (", U"u (", false},
    {U"b  (", U"b (", false},
    {U"b   (", U"b (", false},
    {U"v  (", U"v (", false},
    {U"v   (", U"v (", false},
    {U") (", U", ", false},
    {U")  (", U", ", false},
    {U")   (", U", ", false},
    {U")    (", U", ", false},
    {U")     (", U", ", false},
    {U")(", U", ", false},
    {U"vero", U"1", true},
    {U"falso", U"0", true},
    {U"\u00e8 maggiore di", U">", false},
    {U"\u00e8 minore di", U"<", false},
    {U"\u00e8 maggiore o uguale a", U">=", false},
    {U"\u00e8 minore o uguale a", U"<=", false},
    {U"\u00e8 diverso da", U"!=", false},
    {U"\u00e8 uguale a", U"=", false},
    {U"allora", U"{", true},
    {U" .", U" }", false},
    {U").", U")}", false},
};

bool WordAt(const std::u32string& text, size_t at) { return at < text.size() && Tb_IsWordCharacter(text[at]); }

// Left to right without overlaps; a whole-word row skips a match that a word
// character touches on either side.
std::u32string ReplaceRow(const std::u32string& text, const SymbolRow& row) {
    std::u32string out;
    size_t from = 0;
    for (size_t at = text.find(row.replaced); at != std::u32string::npos; at = text.find(row.replaced, at)) {
        const size_t end = at + row.replaced.size();
        if (row.wholeWord && ((at > 0 && WordAt(text, at - 1)) || WordAt(text, end))) {
            ++at;
            continue;
        }
        out.append(text, from, at - from);
        out.append(row.by);
        from = at = end;
    }
    out.append(text, from, std::u32string::npos);
    return out;
}

std::u32string RewriteCode(std::u32string code) {
    for (const SymbolRow& row : kRows) code = ReplaceRow(code, row);
    return code;
}

// Where the literal or comment that opens at `at` ends (one past its last
// character); an unclosed one runs to the end of the text.
size_t ProtectedEnd(const std::u32string& text, size_t at) {
    if (text[at] == U'"') {
        const size_t close = text.find(U'"', at + 1);
        return close == std::u32string::npos ? text.size() : close + 1;
    }
    if (text[at + 1] == U'/') {
        const size_t line = text.find(U'\n', at);
        return line == std::u32string::npos ? text.size() : line;
    }
    const size_t close = text.find(U"*/", at + 2);
    return close == std::u32string::npos ? text.size() : close + 2;
}

bool OpensProtected(const std::u32string& text, size_t at) {
    if (text[at] == U'"') return true;
    return text[at] == U'/' && at + 1 < text.size() && (text[at + 1] == U'/' || text[at + 1] == U'*');
}

}  // namespace

std::string Ed_PhrasesToSymbols(const std::string& text) {
    const std::u32string in = Tb_Decode(text);
    std::u32string out, code;
    for (size_t at = 0; at < in.size();) {
        if (!OpensProtected(in, at)) {
            code.push_back(in[at++]);
            continue;
        }
        out += RewriteCode(std::move(code));
        code.clear();
        const size_t end = ProtectedEnd(in, at);
        out.append(in, at, end - at);
        at = end;
    }
    out += RewriteCode(std::move(code));
    return Tb_Encode(out);
}

APP_EVENT(kxl_Object_editor_ctrl_Keyboard_17) {
    ArrayOwnerScope owner;
    if (!Rh_True(Rh_Call(self, self, g_fn_keyboard_check_pressed, {RValue(kKeyB)}))) return;
    const RValue box = Rh_Get(self, g_var_box);
    Rh_Set(self, g_var_m, Rh_Script(self, self, kxl_Script_input_text_get_text, {box}));
    Rh_Set(self, g_var_m, Rh_Text(Ed_PhrasesToSymbols(Rh_String(Rh_Get(self, g_var_m)))));
    Rh_Script(self, self, kxl_Script_input_text_set_text, {box, Rh_Get(self, g_var_m)});
}
