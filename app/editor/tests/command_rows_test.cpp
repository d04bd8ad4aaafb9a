// Every language row, read back through each reader that takes from it: the
// tokenizer joins its words into its token from the keyword table, the hint
// and the palette text tokenize to that token and write only labels the
// command reads, the hint walk finds its hint from its words, the
// colouring marks its words red, and the two parse-time rewriters write the
// family's defaults for every label they fold.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "app/editor/code_editor.h"
#include "app/editor/hint_table.h"
#include "app/editor/palette_tables.h"
#include "app/interpreter/command_rows.h"
#include "app/interpreter/tokenizer.h"
#include "app/interpreter/variants/statement_rewriter.h"

namespace {

// The statement as the tokenizer leaves it: the tokens after the loop's
// header, up to the end marker. A value command's target is dropped.
std::vector<std::string> Tokens(const std::string& text) {
    const size_t assign = text.find(" = ");
    const std::string statement = assign != std::string::npos ? text.substr(assign + 3) : text;
    const TokenizerResult run = Tokenizer_Run("INIZIA#CICLO CONTINUO#" + statement + "#", TokenizerHandOffs{});
    std::vector<std::string> tokens;
    bool inLoop = false;
    for (const std::string& token : run.tok) {
        if (token == "FINE") break;
        if (inLoop) tokens.push_back(token);
        if (token == "CICLO_CONTINUO") inLoop = true;
    }
    return tokens;
}

// The labels a text writes, as the student reads them ("(X 1:"), each in
// the form the command compares ("(X_1:").
std::vector<std::string> WrittenLabels(const std::string& text) {
    std::vector<std::string> labels;
    for (size_t open = text.find('('); open != std::string::npos; open = text.find('(', open + 1)) {
        const size_t colon = text.find(':', open);
        if (colon == std::string::npos || text.find(')', open) < colon) continue;
        std::string label = text.substr(open, colon + 1 - open);
        // The tokenizer closes "(LABEL :" up to "(LABEL:".
        while (label.size() > 2 && label[label.size() - 2] == ' ') label.erase(label.size() - 2, 1);
        for (char& c : label)
            if (c == ' ') c = '_';
        labels.push_back(label);
    }
    return labels;
}

// What is wrong with a text the editor writes for a row: it must tokenize
// to the row's command, and every label in it, as written (given alone to
// the command, as the tokenizer leaves it: "INIZIALE" is read "INIZiale")
// and where the whole text leaves it, must be one the command reads.
std::vector<std::string> Disagreements(const CommandRow& row, const std::string& text) {
    std::vector<std::string> wrong;
    for (const std::string& label : WrittenLabels(text)) {
        const std::vector<std::string> alone = Tokens(std::string(row.words) + " --> " + label + " 1)");
        if (alone.size() < 3 || !Command_Arg(row, alone[2]))
            wrong.push_back("\"" + text + "\" shows " + label + ", which the command does not read");
    }
    const std::vector<std::string> tokens = Tokens(text);
    if (tokens.empty() || tokens[0] != Command_Token(row))
        wrong.push_back("\"" + text + "\" begins with " + (tokens.empty() ? "nothing" : tokens[0]));
    for (const std::string& token : tokens)
        if (token.size() > 2 && token.front() == '(' && token.back() == ':' && !Command_Arg(row, token))
            wrong.push_back("\"" + text + "\" writes " + token + ", which the command does not read");
    return wrong;
}

TEST(CommandRows, EveryReaderTakesTheRowAsItIsWritten) {
    ASSERT_FALSE(Command_Rows().empty());
    std::set<std::string> words;
    for (const CommandRow* row : Command_Rows()) {
        SCOPED_TRACE(row->words);
        EXPECT_TRUE(words.insert(row->words).second) << "a second row for the same words";
        std::set<int> args;
        for (size_t k = 0; k < row->args.size(); ++k) {
            const CommandArg& arg = row->args[k];
            EXPECT_TRUE(arg.arg >= 0 && arg.arg <= 16) << arg.label;
            for (size_t other = 0; other < k; ++other)
                EXPECT_STRNE(row->args[other].label, arg.label) << "a label written twice";
            // Another spelling fills the variable of the label before it;
            // a label read by its name fills none.
            if (arg.alias) {
                EXPECT_TRUE(k > 0 && row->args[k - 1].arg == arg.arg) << arg.label << " spells no label before it";
            } else if (arg.arg != kArgByLabel) {
                EXPECT_TRUE(args.insert(arg.arg).second) << arg.label << " fills a variable another label fills";
            }
        }
        // The tokenizer joins the words into the token the family compares,
        // from the place its table names the row at where it has one (a
        // phrase the tokenizer joins in parts of its own has none).
        const std::vector<std::string> typed = Tokens(std::string(row->words) + " --> ");
        EXPECT_TRUE(!typed.empty() && typed[0] == Command_Token(*row)) << testing::PrintToString(typed);
        // The hint, found from what a student types, and what it writes.
        if (row->hint) {
            const char* shown = Hint_Template(std::string(row->words) + " --> ");
            ASSERT_NE(shown, nullptr);
            EXPECT_STREQ(shown, row->hint);
            for (const std::string& w : Disagreements(*row, row->hint)) ADD_FAILURE() << w;
        }
        // The palette's text, filled as a student fills it.
        const char* item = row->paletteItem ? row->paletteItem : row->words;
        for (const std::string& w : Disagreements(*row, palette::CallTemplate(item))) ADD_FAILURE() << w;
        // Another spelling is the same command.
        if (row->otherSpelling) {
            const std::vector<std::string> other = Tokens(std::string(row->otherSpelling) + " --> ");
            EXPECT_TRUE(!other.empty() && other[0] == Command_Token(*row)) << testing::PrintToString(other);
        }
        // The colouring: the words, whatever follows them, are one red span
        // (a longer phrase keeps the shorter's opening in front of it, and a
        // later step that colours the words again across a connective leaves
        // them inside the span an earlier step made).
        if (row->colour != WordColour::None) {
            std::string line = std::string(row->words) + " --> (X: 1)";
            CodeEditor_ApplyKeywordRules(line);
            const std::string span = std::string("[$=255]") + row->words + "[$=0]";
            EXPECT_TRUE(line.find(span + " ") != std::string::npos || line.find(span + "[$=0] ") != std::string::npos)
                << line;
        }
    }
}

// The keyword table names a row by its handle wherever it holds the row's
// entry, and holds that entry there: a row's words written again as a text
// of the table would drift from the row unseen.
TEST(CommandRows, TheKeywordTableNamesEveryRowItJoinsByItsHandle) {
    std::set<std::string> entries;
    for (const CommandRow* row : Command_Rows()) entries.insert(Command_Entry(*row));
    const std::span<const char* const> table = Tokenizer_Keywords();
    int named = 0;
    for (size_t place = 0; place < table.size(); ++place) {
        SCOPED_TRACE(table[place]);
        if (const CommandRow* row = Tokenizer_KeywordRow(place)) {
            ++named;
            EXPECT_EQ(table[place], Command_Entry(*row));
        } else {
            EXPECT_EQ(entries.count(table[place]), 0u) << "a row's entry written as a text of the table";
        }
    }
    EXPECT_GT(named, 0);
}

// A palette item of other words that inserts a command of a row (the
// animated image inserts "disegna immagine") writes only labels it reads.
TEST(CommandRows, EveryPaletteItemThatInsertsARowsCommandWritesItsLabels) {
    int found = 0;
    for (int category = 0; category < palette::kFunctionCategoryCount; ++category)
        for (const char* name : palette::Category(category).names) {
            const std::string call = palette::CallTemplate(name);
            const std::vector<std::string> tokens = Tokens(call);
            for (const CommandRow* row : Command_Rows()) {
                if (tokens.empty() || tokens[0] != Command_Token(*row)) continue;
                ++found;
                SCOPED_TRACE(name);
                for (const std::string& w : Disagreements(*row, call)) ADD_FAILURE() << w;
            }
        }
    EXPECT_GT(found, int(Command_Rows().size()) / 2) << "the palette's items were not found";
}

// A default as a rewriter writes it, and as the family's row gives it.
std::string Written(const RewriteDefault& made) {
    switch (made.kind) {
        case RewriteDefaultKind::Text: return made.text;
        case RewriteDefaultKind::StringOfNumber: return std::to_string(made.number);
        case RewriteDefaultKind::GlobalFont: return "(font)";
    }
    return "";
}
std::string Given(const CommandArg& arg) {
    if (!arg.defaultText) return "(font)";
    if (arg.kind == ArgKind::Colour) return std::to_string(std::strtod(arg.defaultText, nullptr));
    std::string text = arg.defaultText;
    // A free text is folded without the quotes the family evaluates.
    if (arg.kind == ArgKind::Text && text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return text;
}

TEST(CommandRows, TheRewritersFoldEveryLabelWithTheFamilysDefault) {
    struct Rewriter {
        const char* name;
        const std::vector<RewriteRow>& rows;
    };
    const Rewriter rewriters[] = {{"program", Rewrite_ProgramDrawingRows()},
                                  {"object", Rewrite_ObjectDrawingRows()},
                                  {"text", Rewrite_TextRows()}};
    for (const CommandRow* row : Command_Rows()) {
        const std::string token = Command_Token(*row);
        for (const Rewriter& rewriter : rewriters) {
            for (const RewriteRow& folded : rewriter.rows) {
                if (folded.command != token) continue;
                SCOPED_TRACE(std::string(rewriter.name) + ": " + token);
                for (const RewriteLabel& label : folded.labels) {
                    std::string tight = label.label;
                    for (char& c : tight)
                        if (c == ' ') c = '_';
                    const CommandArg* arg = Command_Arg(*row, tight);
                    ASSERT_NE(arg, nullptr) << label.label << ": a label the family does not read";
                    const RewriteDefault* made = nullptr;
                    for (const RewriteDefault& d : folded.defaults)
                        if (d.slot == label.slot) made = &d;
                    ASSERT_NE(made, nullptr) << label.label;
                    EXPECT_EQ(Written(*made), Given(*arg)) << label.label;
                }
            }
        }
    }
}

}  // namespace
