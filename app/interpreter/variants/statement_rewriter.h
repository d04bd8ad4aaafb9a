// Parse-time statement rewriters: a statement whose command word stands at
// `i` in a token array is folded into that one token,
//
//   " " command " --> " value " " value " " ... [" . "]
//
// its values in the row's fixed order (a default where the statement leaves
// a label out), and the triples whose labels the row knows become empty
// texts. No event of the program reaches the rewriters: nothing reads the
// folded form.
//
// What holds for every row: a folded token begins with a space, so it equals
// no command word and a second call for the same `i` changes nothing; the
// arrow at `i + 1` is never touched, and nor is anything before `i` (the
// target and "f=" of a value command); no token is inserted or removed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/interpreter/statements_state.h"

class CInstance;
struct CommandRow;

// Where a default comes from: a text constant, the text `string` makes of a
// number, or the text of the asset lookup of "global.font".
enum class RewriteDefaultKind { Text, StringOfNumber, GlobalFont };

struct RewriteDefault {
    int slot;  // arg0 ... arg14
    RewriteDefaultKind kind;
    const char* text = nullptr;
    double number = 0;
};
inline RewriteDefault RwText(int slot, const char* text) { return {slot, RewriteDefaultKind::Text, text, 0}; }
inline RewriteDefault RwNumber(int slot, double number) { return {slot, RewriteDefaultKind::StringOfNumber, nullptr, number}; }
inline RewriteDefault RwGlobalFont(int slot) { return {slot, RewriteDefaultKind::GlobalFont, nullptr, 0}; }

struct RewriteLabel {
    const char* label;
    int slot;
    bool blank = true;  // its triple becomes empty once taken
};

// One value of the folded token: a slot's text, or `string` of it.
struct RewriteValue {
    int slot;
    bool throughString = false;
};

// When a value command copies its command word into arg0.
enum class RewriteArg0 { Never, BeforeDefaults, AfterDefaults };

struct RewriteRow {
    std::string command;
    std::vector<RewriteDefault> defaults;  // in the order they are set
    std::vector<RewriteLabel> labels;      // in the order each label position tests them
    std::vector<RewriteValue> values;      // in the order of the folded token
    RewriteArg0 arg0 = RewriteArg0::Never;
    // Only the screenshot: a save dialog and the window's picture, at once.
    bool screenshot = false;
};

// The array a rewriter works on and how its statements are counted and
// blanked. `quietEnds`: a read past the array's end is no token (no label,
// neither "." nor empty) and the label scan stops where a triple would
// leave the array, in place of the runtime's out-of-bounds error.
struct RewriteSetting {
    const NameIdRecord* tokens;                // tok or tok2
    StmtScript count;                          // leaves the triple count in arg_count
    bool blankThroughScript;                   // svuota_tok (tok only) or in place
    bool quietEnds;
};

// The default a rewriter writes for a label of a command's language row
// (command_rows.h), into `slot`: the family's default as ArgKind says it is
// folded, and the global font where the family takes the font. The label may be
// spelled with its blanks ("(COLORE 1:"). A label the row lacks stops the
// program: the rewriter and the family would disagree.
RewriteDefault Rewrite_DefaultOf(const CommandRow& row, std::string_view label, int slot);

// The rows of the two drawing rewriters, for the check that their defaults
// are the family's.
const std::vector<RewriteRow>& Rewrite_ProgramDrawingRows();
const std::vector<RewriteRow>& Rewrite_ObjectDrawingRows();
// The text commands' rewriter's rows, for the same check.
const std::vector<RewriteRow>& Rewrite_TextRows();

// Runs every row in order for the statement at `i` (each command test is
// made, also after a fold); at most one row acts.
void Rewrite_Statement(const RewriteSetting& setting, const std::vector<RewriteRow>& rows, CInstance* self,
                       CInstance* other);
