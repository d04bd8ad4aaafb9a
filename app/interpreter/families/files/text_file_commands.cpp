// The text-file family: three statement commands that write a text to a
// file of the program's save area (append, overwrite, append after a line
// end) and two value commands that read a file back, whole or one line.
// Reads look in the save area first and then beside the program. A file
// that cannot be opened is a fault of the program (program_files.cpp).
#include <cmath>
#include <string>
#include <string_view>

#include "app/interpreter/command_block.h"
#include "app/interpreter/family_guards.h"
#include "app/interpreter/expressions.h"
#include "app/interpreter/families/files/file_rows.h"
#include "app/interpreter/families/files/text_files.h"
#include "runtime/core/stack_trace.h"

namespace {

enum class WriteMode { Append, Overwrite, NewLine };

std::string TokText(CInstance* self, int at) {
    return std::string(Stmt_Tok(self, at));
}

// A name left out is the default followed by a random number's text.
template <WriteMode mode>
void Write(const CommandRow& row, CInstance* self, CInstance* other, int j) {
    const CommandArg &nameArg = Command_ArgFilling(row, 1), &textArg = Command_ArgFilling(row, 2);
    std::string name = nameArg.defaultText + Files_TextOf(self, Stmt_Builtin(g_fn_random, self, {RValue(9999)}));
    std::string text = textArg.defaultText;
    // Neither argument is evaluated: a variable's name is written as it stands.
    Block_WalkLabels(self, other, j, BlockForm::Statement, [&](BlockLabelToken label, int at) {
        if (label == nameArg.label) name = Files_WithoutQuotes(TokText(self, at));
        if (label == textArg.label)
            text = Stmt_ReplaceAll(Files_WithoutQuotes(TokText(self, at)), "/carriage_return/", "\n");
    });
    text = Files_FillWrittenParts(self, other, Files_WithoutQuotes(text));
    const NameIdRecord& opener = mode == WriteMode::Overwrite ? g_fn_file_text_open_write : g_fn_file_text_open_append;
    Files_WriteText(self, name, opener, [&](int file) {
        if (mode == WriteMode::NewLine) Stmt_Builtin(g_fn_file_text_writeln, self, {RValue(file)});
        Stmt_Builtin(g_fn_file_text_write_string, self, {RValue(file), Stmt_Text(text)});
    });
}

// Opens the named file for reading; -1, after the report, when it cannot be.
int OpenForReading(CInstance* self, const std::string& name) {
    if (!Files_NameAllowed(name)) {
        Files_ReportFault(self, name, FileFault::Refused);
        return -1;
    }
    const int file = Files_Open(self, g_fn_file_text_open_read, Files_WorkingDirectory(self) + name);
    if (file < 0) Files_ReportFault(self, name, FileFault::NotFound);
    return file;
}

void Store(CInstance* self, CInstance* other, int j, const std::string& text) {
    Stmt_Set(self, g_var_output_result, Stmt_Text(text));
    Stmt_Call(kxl_Script_aggiorna_variabile_tramite_funzione, self, other, {RValue(j)});
}

// Every line, each followed by a line feed.
void ReadWhole(const CommandRow& row, CInstance* self, CInstance* other, int j) {
    const CommandArg& nameArg = Command_ArgFilling(row, 1);
    std::string name = nameArg.defaultText;
    bool evaluated = true;
    Block_WalkLabels(self, other, j, BlockForm::Value, [&](BlockLabelToken label, int at) {
        if (label != nameArg.label) return;
        const std::string written = TokText(self, at);
        // A quoted name is the name; anything else is evaluated, so a
        // variable or an expression supplies it.
        if (!written.empty() && written[0] == '"') {
            name = Files_WithoutQuotes(written);
        } else {
            evaluated = Expr_CalculateString(self, other, Files_WithoutQuotes(written), &name);
        }
        name = Files_WithoutQuotes(name);
        if (!Stmt_Contains(name, ".txt")) name += ".txt";
    });
    // A name that could not be evaluated has been reported already.
    if (!evaluated) return;
    const int file = OpenForReading(self, name);
    if (file < 0) return;
    std::string text;
    while (!Files_AtEnd(self, file)) {
        text += Files_ReadString(self, file) + "\n";
        Stmt_Builtin(g_fn_file_text_readln, self, {RValue(file)});
    }
    Stmt_Builtin(g_fn_file_text_close, self, {RValue(file)});
    Store(self, other, j, text);
}

// One line: RIGA is read as written (a word counts as 0), and every line
// before it is skipped.
void ReadLine(const CommandRow& row, CInstance* self, CInstance* other, int j) {
    const CommandArg &nameArg = Command_ArgFilling(row, 1), &lineArg = Command_ArgFilling(row, 2);
    std::string name = nameArg.defaultText;
    RValue line = Stmt_Literal(lineArg.defaultText);
    Block_WalkLabels(self, other, j, BlockForm::Value, [&](BlockLabelToken label, int at) {
        if (label == nameArg.label) name = Files_WithoutQuotes(TokText(self, at));
        if (label == lineArg.label) line = Stmt_TokValue(self, at);
    });
    const int file = OpenForReading(self, name);
    if (file < 0) return;
    const double skip = std::trunc(Expr_StringIsReal(line) - 1);
    for (double n = 0; n < skip; ++n) {
        // Past the end every line is empty: no need to go on skipping.
        if (Files_AtEnd(self, file)) break;
        Stmt_Builtin(g_fn_file_text_readln, self, {RValue(file)});
    }
    const std::string text = Files_ReadString(self, file) + "\n";
    Stmt_Builtin(g_fn_file_text_close, self, {RValue(file)});
    Store(self, other, j, text);
}

}  // namespace

// words, labels (variable, default, kind), hint, hint key, palette text,
// keyword place, colouring step and form | run, form; the writes first.
// "sovrascrivi" holds "scrivi su questo file": the tokenizer's table lists
// the shorter phrase twice (the row's second place), and the colouring marks
// it twice, a red span in a red span (in "sovrascrivi" a third), which a row
// does not say: the colouring keeps the two writes' steps of its own.
const std::vector<PhraseRow>& TextFile_Rows() {
    constexpr WordColour Red = WordColour::Red;
    constexpr ArgKind X = ArgKind::Text, N = ArgKind::Number;
    // The name a write leaves out is this text and a random number's.
    static const std::vector<CommandArg> kWriteArgs = {{"(NOME:", 1, "senza nome ", X}, {"(TESTO:", 2, "testo", X}};
    static const std::vector<PhraseRow> kRows = {
        {{cmd::ScriviSuQuestoFile, kWriteArgs,
          "scrivi su questo file --> (NOME: \"percorso e nome del file\") (TESTO: \" \")", nullptr, nullptr,
          WordColour::None},
         Write<WriteMode::Append>, BlockForm::Statement},
        {{cmd::SovrascriviSuQuestoFile, kWriteArgs,
          "sovrascrivi su questo file --> (NOME: \"percorso e nome del file\") (TESTO: \" \")", nullptr, nullptr},
         Write<WriteMode::Overwrite>, BlockForm::Statement},
        {{cmd::ScriviUnaNuovaLineaSuQuestoFile, kWriteArgs,
          "scrivi una nuova linea su questo file --> (NOME: \"percorso e nome del file\") (TESTO: \" \")", nullptr,
          nullptr, Red},
         Write<WriteMode::NewLine>, BlockForm::Statement},
        {{cmd::OttieniTestoDaQuestoFile, {{"(NOME:", 1, "0", X}},
          "ottieni testo da questo file --> (NOME: \"percorso e nome del file\")", nullptr, nullptr, Red},
         ReadWhole, BlockForm::Value},
        {{cmd::OttieniUnaRigaDiTestoDaQuestoFile, {{"(NOME:", 1, "0", X}, {"(RIGA:", 2, "1", N}},
          "ottieni una riga di testo da questo file --> (NOME: \"percorso e nome del file\") (RIGA:)", nullptr, nullptr, WordColour::RedOverEarlier},
         ReadLine, BlockForm::Value},
    };
    return kRows;
}

bool TextFiles_Takes(const StmtHead& head) { return Guard_Mentions(head, "file"); }

RValue& kxl_Script_funzioni_sui_file_di_testo(CInstance* self, CInstance* other, RValue& result, int argc,
                                              RValue** args) {
    StackTraceFrame frame("kxl_Script_funzioni_sui_file_di_testo", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    const int j = Block_StatementIndex(argc, args);
    if (!TextFiles_Takes(Stmt_Head(self, j))) return result;
    if (const PhraseRow* row = Block_FindRow(TextFile_Rows(), self, j)) row->run(row->row, self, other, j);
    return result;
}
