// The syntax colouring script `code_editor` and the steps of it that test or
// loop: the entry (steps 1 to 19), string literals on one line and across
// lines, and comments (steps 802 to 879). The keyword rules between them are
// tables (code_editor_rules.cpp).
//
// The script runs with the code box as self: the draw event sets `ctext` to
// the line and `zc` to its number and reads the markup back from `ctext`.
// `zc` and the two per-line state arrays are the object's: read from its
// first instance, written to every instance, as the box's own variables are
// when it is the only box in the editor.
#include "app/editor/code_editor.h"

#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/widgets/text_box.h"
#include "app/interpreter/tokenizer_text.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"
#include "runtime/core/stack_trace.h"

namespace {

constexpr std::string_view kQuote = "\"";
constexpr int kSlash = 47;  // `stanghetta`, the code the box's create event sets

// The five tag removals: the colours of the keyword rules and the default.
// Literal, comment, purple and debug tags stay.
void RemoveKeywordTags(std::string& text) {
    Tok_ReplaceAll(text, "[$=16711935]", "");
    Tok_ReplaceAll(text, "[$=16711680]", "");
    Tok_ReplaceAll(text, "[$=31192]", "");
    Tok_ReplaceAll(text, "[$=255]", "");
    Tok_ReplaceAll(text, "[$=0]", "");
}

// The seven removals: the five, then every line feed and carriage return.
void RemoveTagsAndLineEnds(std::string& text) {
    RemoveKeywordTags(text);
    Tok_ReplaceAll(text, "\n", "");
    Tok_ReplaceAll(text, "\r", "");
}

// "<" and ">" inside a literal are purple, and the literal goes on light blue.
void MarkAngles(std::string& text) {
    Tok_ReplaceAll(text, "<", "[$=8388736]<");
    Tok_ReplaceAll(text, ">", ">[$=16744833]");
}

// The text up to and including its first double quote; empty when the text
// begins with one (the counter that builds it reads position 0 as the first
// character, which is then the quote that stops it).
std::string Prefix(const std::string& text) {
    const size_t quote = text.find('"');
    if (quote == 0 || quote == std::string::npos) return {};
    return text.substr(0, quote + 1);
}

// The text in front of the first occurrence of marker (the copy loop of
// steps 872 and 879, which counts characters; the marker is ASCII, so its
// byte offset is the place to cut).
void CutBefore(std::string& text, std::string_view marker) {
    const size_t at = text.find(marker);
    if (at != std::string::npos) text.erase(at);
}

// Steps 1 to 5: a line holding "*/" loses its first carriage return and line
// feed, and everything in front of the first "*/" becomes blanks, so the
// markup shows nothing there and the plain text shows the comment.
void BlankBeforeCommentEnd(std::string& ctext) {
    if (Tok_Pos("*/", ctext) < 1) return;  // step 1
    Tok_ReplaceFirst(ctext, "\r", "");     // step 2
    Tok_ReplaceFirst(ctext, "\n", "");     // step 3
    const int p = Tok_Pos("*/", ctext);    // step 4
    Tok_Delete(ctext, 1, p - 1);           // step 5
    ctext.insert(0, std::string(size_t(p - 1), ' '));
}

// Steps 6 to 9: names of functions red wherever they stand; where one name
// lies inside another, the doubled tags both go.
void ColourNames(std::string& ctext, std::span<const std::string> functions,
                 std::span<const std::string> externals) {
    for (const std::string& name : functions)
        Tok_ReplaceAll(ctext, name, "[$=255]" + name + "[$=0]");  // step 6
    for (const std::string& name : externals)
        Tok_ReplaceAll(ctext, name, "[$=255]" + name + "[$=0]");  // step 7
    Tok_ReplaceAll(ctext, "[$=255][$=255]", "");                  // step 8
    Tok_ReplaceAll(ctext, "[$=0][$=0]", "");                      // step 9
}

// Steps 13 to 19 on a line that is not a comment line.
void WrapLineStartAndLeadingSe(std::string& ctext, int zc) {
    if (zc > 1) {
        // Steps 13-14: the first character, a line feed on an ordinary line,
        // is set off by default tags wherever it occurs.
        const std::string first(Tok_CharAt(ctext, 1));
        Tok_ReplaceAll(ctext, first, "[$=0]" + first + "[$=0]");
    }
    Tok_ReplaceAll(ctext, "[$=0] [$=0]", " ");  // step 15: blanks are not wrapped
    // Steps 16-19: a "se " at character 1, or else at character 12.
    if (Tok_Pos("se ", ctext) == 1) Tok_ReplaceFirst(ctext, "se ", "[$=16711935]se [$=0]");
    if (Tok_Pos("se ", ctext) == 12) Tok_ReplaceFirst(ctext, "se ", "[$=16711935]se [$=0]");
}

// Steps 802 to 820: the literals of one line, light blue, with the keyword
// colours inside them taken out.
void ColourLiteralsOnLine(std::string& ctext) {
    const int quotes = Tok_Count(kQuote, ctext);  // step 802
    std::vector<std::string> strColor(static_cast<size_t>(quotes));
    Tok_ReplaceFirst(ctext, kQuote, "[$=16744833]\"");  // step 803
    // Where each character starts: the scan walks the line once.
    std::vector<size_t> starts;
    for (size_t b = 0; b < ctext.size(); ++b)
        if ((static_cast<unsigned char>(ctext[b]) & 0xC0) != 0x80) starts.push_back(b);
    starts.push_back(ctext.size());
    const int length = int(starts.size()) - 1;  // step 804
    auto literal = [&](int k) -> std::string& {
        if (size_t(k) >= strColor.size()) strColor.resize(size_t(k) + 1);
        return strColor[size_t(k)];
    };
    int aSci = 0, okStr = 0;
    for (int sci = 1; sci < length; ++sci) {
        const bool quote = ctext[starts[size_t(sci - 1)]] == '"';
        if (quote && okStr == 2) okStr = 0;                                           // step 805
        if (quote && okStr == 1) ++aSci, okStr = 2;                                   // step 806
        if (quote && Tok_Count(kQuote, literal(aSci)) == 0 && okStr == 0) okStr = 1;  // steps 807-808
        if (okStr == 1) {
            std::string& collected = literal(aSci);
            if (collected.empty()) collected = kQuote;
            collected.append(ctext, starts[size_t(sci)],
                             starts[size_t(sci + 1)] - starts[size_t(sci)]);  // step 809
        }
    }
    const int count = Tok_Count(kQuote, ctext);                // step 810
    if (Tok_Pos(kQuote, ctext) < 1 || count % 2 != 0) return;  // steps 811-812
    for (int nhge = 0; nhge < count; ++nhge) {
        const std::string replace = literal(nhge);
        std::string cleaned = replace;
        RemoveKeywordTags(cleaned);                                          // steps 813-817
        MarkAngles(cleaned);                                                 // steps 818-819
        Tok_ReplaceAll(ctext, replace, "[$=16744833]" + cleaned + "[$=0]");  // step 820
    }
}

// Steps 821 to 869: a literal left open at a line's end runs on over the
// following lines.
void ColourLiteralsAcrossLines(std::string& ctext, int zc, CodeLineStates& states) {
    const int quotes = Tok_Count(kQuote, ctext);
    const double before = states.String(zc - 1);
    if (quotes % 2 == 1 && Tok_Pos(kQuote, ctext) >= 1 && before == 0) {
        // Opening line (steps 821-844): from the literal on, the line is light blue.
        std::string partial = Prefix(ctext);  // steps 823-824
        const std::string original = partial;
        RemoveTagsAndLineEnds(partial);                   // steps 825-831
        states.SetString(zc, 1);                          // steps 832-833
        RemoveTagsAndLineEnds(ctext);                     // steps 834-840
        MarkAngles(ctext);                                // steps 841-842
        Tok_ReplaceAll(ctext, "-->[$=16744833]", "-->");  // step 843
        Tok_ReplaceAll(ctext, partial, original);         // step 844
    } else if (quotes == 0 && before == 1) {
        // Inner line (steps 845-855): the whole line is light blue.
        states.SetString(zc, 1);
        RemoveTagsAndLineEnds(ctext);                     // steps 846-852
        MarkAngles(ctext);                                // steps 853-854
        Tok_ReplaceAll(ctext, "-->[$=16744833]", "-->");  // step 855
        ctext.insert(0, "[$=16744833]");
    } else if (quotes == 1 && before == 1) {
        // Closing line (steps 856-869): light blue up to its double quote.
        states.SetString(zc, 0);
        std::string partial = Prefix(ctext);  // steps 857-858
        const std::string original = partial;
        RemoveTagsAndLineEnds(partial);  // steps 859-865
        MarkAngles(partial);             // steps 866-867
        partial.insert(0, "[$=16744833]");
        Tok_ReplaceAll(partial, kQuote, "\"[$=0]");  // step 868
        Tok_ReplaceAll(ctext, original, partial);    // step 869
    }
}

// Steps 870 to 879: comments are cut off the markup (the plain text under it
// shows them), "*/" is green, and the block-comment state goes on.
void ColourComments(std::string& ctext, int zc, CodeLineStates& states) {
    if (Tok_Count("//", ctext) >= 1) CutBefore(ctext, "//");    // steps 870-872
    Tok_ReplaceAll(ctext, "[$=0]*[$=0]/", "[$=41984]*/[$=0]");  // step 873
    if (Tok_Pos("*/", ctext) >= 1) {                            // step 874
        Tok_ReplaceAll(ctext, "*/", "[$=41984]*/[$=0]");        // step 875
        states.SetComment(zc + 1, 0);
        states.SetComment(zc, 2);
        return;
    }
    if (Tok_Count("/*", ctext) >= 1) {  // step 876
        states.SetComment(zc + 1, 1);
        Tok_ReplaceAll(ctext, "/*", "[$=41984]/*");  // step 877
        CutBefore(ctext, "/*");                      // steps 878-879
        return;
    }
    if (zc != 0) {
        states.SetComment(zc + 1, 0);
        if (states.Comment(zc - 1) == 1) states.SetComment(zc, 1);
    }
}

// The states as the code box keeps them: arrays of `obj_input_text`, read
// from its first instance and written to every instance.
class ObjectLineStates : public CodeLineStates {
public:
    explicit ObjectLineStates(CInstance* self) {
        const int count = int(Rh_Number(Rh_Call(self, self, g_fn_instance_number, {RValue(kObjectInputText)})));
        for (int n = 0; n < count; ++n)
            if (CInstance* each = Rh_InstanceOf(
                    Rh_Call(self, self, g_fn_instance_find, {RValue(kObjectInputText), RValue(n)})))
                m_instances.push_back(each);
    }
    CInstance* First() const { return m_instances.empty() ? nullptr : m_instances.front(); }

    double String(int line) override { return Read(g_var_multiline_string, line); }
    void SetString(int line, double value) override { Write(g_var_multiline_string, line, value); }
    double Comment(int line) override { return Read(g_var_multiline_comment, line); }
    void SetComment(int line, double value) override { Write(g_var_multiline_comment, line, value); }

private:
    double Read(const NameIdRecord& variable, int line) const {
        if (line < 0 || !First()) return 0;
        return Rh_Real(First(), variable, line);
    }
    void Write(const NameIdRecord& variable, int line, double value) const {
        if (line < 0) return;
        for (CInstance* each : m_instances) Rh_Set(each, variable, RValue(value), line);
    }

    std::vector<CInstance*> m_instances;
};

std::vector<std::string> Names(CInstance* self, const NameIdRecord& list, const NameIdRecord& total) {
    std::vector<std::string> names;
    const int count = int(Rh_Real(self, total));
    for (int k = 0; k < count; ++k) names.push_back(Rh_String(Rh_Get(self, list, k)));
    return names;
}

}  // namespace

void CodeEditor_ColourLine(std::string& ctext, int zc, std::span<const std::string> functions,
                           std::span<const std::string> externals, CodeLineStates& states) {
    BlankBeforeCommentEnd(ctext);
    ColourNames(ctext, functions, externals);
    // Steps 10-11: "//" at characters 2 and 3 (character 1 is the line feed
    // that ends the line before) makes a comment line, coloured by its marker
    // alone.
    const bool commentLine = Tok_OrdAt(ctext, 2) == kSlash && Tok_OrdAt(ctext, 3) == kSlash;
    if (commentLine) {
        Tok_ReplaceAll(ctext, "//", "[$=41984]//");  // step 12
    } else {
        WrapLineStartAndLeadingSe(ctext, zc);
        CodeEditor_ApplyKeywordRules(ctext);  // steps 20-801
        ColourLiteralsOnLine(ctext);
    }
    ColourLiteralsAcrossLines(ctext, zc, states);
    ColourComments(ctext, zc, states);
}

RValue& kxl_Script_code_editor(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    StackTraceFrame frame("kxl_Script_code_editor", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    ObjectLineStates states(self);
    const int zc = states.First() ? int(Rh_Real(states.First(), g_var_zc)) : 0;
    std::string ctext = Rh_String(Rh_Get(self, g_var_ctext));
    const std::vector<std::string> functions = Names(self, g_var_funzione_ctext, g_var_tot_funz_ctext);
    const std::vector<std::string> externals =
        Names(self, g_var_funzione_esterna_ctext, g_var_tot_funz_ext_ctext);
    CodeEditor_ColourLine(ctext, zc, functions, externals, states);
    Rh_Set(self, g_var_ctext, Rh_Text(ctext));
    return result;
}
