// The declaration pass `parsing_funzioni_esterne` (see the header for the
// tables it leaves). It reads the tokenizer's word list `tok_p` (words 1 to
// `ap`), in which literals are still sealed; it unseals them, so a path, name
// or signature reaches the file lookup and the definition as it was typed.
#include "app/interpreter/families/external/external_declarations.h"

#include <string>
#include <vector>

#include "app/interpreter/families/external/external_rows.h"
#include "app/interpreter/statements_state.h"
#include "app/interpreter/tokenizer_text.h"
#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/object.h"
#include "runtime/core/stack_trace.h"
#include "runtime/ext/external_functions.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/variable_access.h"

namespace {

constexpr std::string_view kFolder = "estensioni/";
constexpr std::string_view kMessageStart = "Errore nella definizione di una funzione esterna: ";
// Triples are looked for before this offset from the command word.
constexpr int kTripleScanEnd = 40;

int Count(std::string_view text, std::string_view what) {
    int count = 0;
    for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

std::string RepeatReplace(std::string text, std::string_view what, std::string_view with, int times) {
    for (int n = 0; n < times; ++n) text = Stmt_ReplaceAll(text, what, with);
    return text;
}

std::string NormalisePart(std::string part) {
    if (Count(part, "'") == 2) {
        part = Stmt_ReplaceAll(part, "( ", "");
    } else {
        part = Stmt_ReplaceAll(part, " ", "_");
        part = Stmt_ReplaceAll(part, "(_", "");
    }
    return Stmt_ReplaceAll(part, "'", "\"");
}

struct Declaration {
    std::string path, exported, signature;
    // The library file's name as the program folder holds it: "estensioni/"
    // is a folder of the program's working directory, whatever folder the
    // process was started from.
    std::string file;
};

std::string WorkingDirectory(CInstance* self) {
    RValue folder;
    Variable_BuiltIn_Get(self, g_var_working_directory.id, ARRAY_INDEX_NONE, &folder);
    return std::string(Stmt_TextOf(&folder));
}

// The labelled values of the declaration at word t, each label left out the
// row's default (a path given lies in the folder); a label given twice keeps
// its later value, others are skipped.
Declaration ReadDeclaration(const CommandRow& row, const std::vector<std::string>& words, int t) {
    const int last = int(words.size()) - 1;
    int triples = 0;
    for (int at = t + 2; at < t + kTripleScanEnd && at <= last && words[size_t(at)].starts_with('('); at += 3)
        ++triples;
    Declaration declaration{Command_Default(row, "(PERCORSO:"), Command_Default(row, "(NOME:"),
                            Command_Default(row, "(TESTO:")};
    for (int n = 0; n < triples; ++n) {
        const int at = t + 2 + 3 * n;
        const std::string& label = words[size_t(at)];
        const std::string value = at + 1 <= last ? Stmt_ReplaceAll(words[size_t(at + 1)], "\"", "") : std::string();
        if (label == "(PERCORSO:") declaration.path = std::string(kFolder) + value;
        else if (label == "(NOME:") declaration.exported = value;
        else if (label == "(TESTO:") declaration.signature = value;
    }
    return declaration;
}

void Refuse(CInstance* self, const std::string& why) {
    Stmt_Builtin(g_fn_show_message, self, {Stmt_Text(std::string(kMessageStart) + why)});
    Stmt_Builtin(g_fn_room_goto, self, {RValue(kRoomEditor)});
}

// `external_define` of the declaration; -1 after a refusal, which is told
// as a missing file is, since the run must not end on it.
double Define(CInstance* self, const Declaration& declaration, const ExternalSignature& signature) {
    const int count = int(signature.arguments.size());
    bool text = false;
    for (const ExternalArgument& argument : signature.arguments) text = text || argument.text;
    if (count > DLL_MAX_TEXT_ARGUMENTS && text) {
        Refuse(self, "una funzione con più di quattro argomenti non può avere argomenti di testo (" +
                         signature.callName + ")!");
        return -1;
    }
    std::vector<RValue> args = {Stmt_Text(Stmt_ReplaceAll(declaration.file, "\"", "")),
                                Stmt_Text(Stmt_ReplaceAll(declaration.exported, "\"", "")), RValue(0), RValue(0),
                                RValue(count)};
    for (const ExternalArgument& argument : signature.arguments) args.emplace_back(argument.text ? 1 : 0);
    RValue index;
    bool refused = false;
    {
        ErrorSuppressScope quiet;
        Builtin_Call(g_fn_external_define.id, index, self, self, int(args.size()), args.data());
        refused = quiet.Pending();
    }
    if (!refused) return RValue_ToReal(&index);
    const std::string file = DLL_ProgramFile(declaration.file.c_str());
    if (!DLL_InspectFile(file.c_str()).empty())
        Refuse(self, "il file specificato (" + declaration.path + ") non è una libreria!");
    else
        Refuse(self, "la funzione \"" + declaration.exported + "\" non è stata trovata nel file specificato (" +
                         declaration.path + ")!");
    return -1;
}

// A row of eleven cells, cell 0 and then the ten argument slots.
RValue Row(const std::vector<RValue>& cells) {
    RValue row;
    row.pArray = Array_New();
    row.pArray->m_ownerToken = g_CurrentArrayOwner;
    row.flags = 0;
    row.kind = VALUE_ARRAY;
    for (size_t n = cells.size(); n >= 1; --n) RValue_StoreArrayElement(&row, &cells[n - 1], nullptr, int(n - 1));
    return row;
}

void Record(CInstance* self, int i, const ExternalSignature& signature, double definition) {
    if (definition >= 0) Stmt_SetElement(self, g_var_call_funzione_esterna, i, RValue(definition));
    std::vector<RValue> labels(kExternalMaxArguments + 1, Stmt_Literal("")), kinds(kExternalMaxArguments + 1, RValue(0)),
        defaults(kExternalMaxArguments + 1, Stmt_Literal("0"));
    labels[0] = Stmt_Text(signature.callName);
    for (size_t k = 0; k < signature.arguments.size() && k < size_t(kExternalMaxArguments); ++k) {
        const ExternalArgument& argument = signature.arguments[k];
        labels[k + 1] = Stmt_Text(argument.label);
        kinds[k + 1] = RValue(argument.text ? 1 : 0);
        defaults[k + 1] = Stmt_Text(argument.defaultText);
    }
    Stmt_SetElement(self, g_var_funzione_esterna, i, Row(labels));
    Stmt_SetElement(self, g_var_funzione_esterna_narg, i, RValue(int(signature.arguments.size())));
    Stmt_SetElement(self, g_var_funzione_esterna_argtype, i, Row(kinds));
    Stmt_SetElement(self, g_var_funzione_esterna_argvalue, i, Row(defaults));
}

}  // namespace

// words, labels (read by their names, default, kind), hint, hint key, palette
// text, keyword place, colouring step and form.
const CommandRow& ExternalFunction_DeclarationRow() {
    constexpr ArgKind X = ArgKind::Text;
    static const CommandRow kRow = {
        cmd::ImportaFunzioneEsterna,
        {{"(PERCORSO:", kArgByLabel, "0", X}, {"(NOME:", kArgByLabel, "0", X}, {"(TESTO:", kArgByLabel, "0", X}},
        nullptr, nullptr, nullptr, WordColour::Red};
    return kRow;
}

ExternalSignature External_ParseSignature(std::string_view written) {
    std::string text = Stmt_ReplaceAll(written, "\"", "");
    text = Stmt_ReplaceAll(text, "-->", "");
    text = Stmt_ReplaceAll(text, ":", ":(");
    text = RepeatReplace(text, " (", "(", 5);
    text = RepeatReplace(text, ") ", ")", 5);
    text = RepeatReplace(text, "  ", " ", 5);
    text = Stmt_ReplaceAll(text, " )", "");

    // A part ends before every "(" and ")".
    std::vector<std::string> parts;
    std::string part;
    for (size_t at = 0; at < text.size(); ++at) {
        part += text[at];
        if (at + 1 == text.size() || text[at + 1] == '(' || text[at + 1] == ')') {
            parts.push_back(NormalisePart(std::move(part)));
            part.clear();
        }
    }

    ExternalSignature signature;
    if (!parts.empty()) signature.callName = Stmt_ReplaceAll(parts[0], " ", "_");
    for (size_t k = 1; 2 * k <= parts.size(); ++k) {
        ExternalArgument argument;
        argument.label = parts[2 * k - 1];
        if (2 * k < parts.size()) argument.defaultText = parts[2 * k];
        argument.text = Count(argument.defaultText, "\"") == 2;
        signature.arguments.push_back(std::move(argument));
    }
    return signature;
}

RValue& kxl_Script_parsing_funzioni_esterne(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    StackTraceFrame frame("kxl_Script_parsing_funzioni_esterne", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    Stmt_Set(self, g_var_tot_funzioni_esterne, RValue(0));
    const int ap = int(Stmt_Number(self, g_var_ap));
    std::vector<std::string> words;
    for (int t = 0; t <= ap; ++t) {
        // The declaration's texts as typed, but that the call's template
        // reads its label colons spaced as the colons of program text are.
        words.push_back(Tok_UnsealedEach(Stmt_TextAt(self, g_var_tok_p, t), [](std::string& typed) {
            typed = Stmt_ReplaceAll(typed, ":", ": ");
        }));
    }
    const std::string folder = WorkingDirectory(self);
    const CommandRow& row = ExternalFunction_DeclarationRow();
    static const std::string kDeclaration = Command_Token(row);
    int total = 0;
    for (int t = 0; t <= ap; ++t) {
        if (words[size_t(t)] != kDeclaration) continue;
        Declaration declaration = ReadDeclaration(row, words, t);
        declaration.file = folder + declaration.path;
        const bool found = !DLL_ProgramFile(declaration.file.c_str()).empty();
        if (!found) Refuse(self, "il file specificato (" + declaration.path + ") non è stato trovato!");
        const ExternalSignature signature = External_ParseSignature(declaration.signature);
        const int count = int(signature.arguments.size());
        double definition = -1;
        if (found && count >= 1 && count <= kExternalMaxArguments) definition = Define(self, declaration, signature);
        ++total;
        Stmt_Set(self, g_var_tot_funzioni_esterne, RValue(total));
        Record(self, total, signature, definition);
    }
    return result;
}
