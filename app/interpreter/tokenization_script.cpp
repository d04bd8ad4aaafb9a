// The run controller's start: the character codes, then `tokenization`,
// which reads "code.txt" and its first included file through the file
// builtins, runs the passes and leaves the token array and its section
// indices in the controller's variables; then the program's variables are
// declared and its statement starts marked for the statement dispatcher.
#include <span>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/interpreter/object_code.h"
#include "app/interpreter/object_code_script.h"
#include "app/interpreter/prerun_statements.h"
#include "app/interpreter/run_resources.h"
#include "app/interpreter/statements_state.h"
#include "app/interpreter/tokenizer.h"
#include "app/interpreter/user_functions.h"
#include "app/interpreter/tokenizer_text.h"
#include "runtime/core/array.h"
#include "runtime/core/object.h"
#include "runtime/core/stack_trace.h"
#include "runtime/core/value.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/variable_access.h"
#include "runtime/core/instance.h"

namespace {

// The per-token names the statement families keep start cleared this far.
constexpr int kTokVarNameCount = 3000;

RValue Text(const std::string& text) {
    RValue value;
    RValue_SetString(&value, text.c_str());
    return value;
}

RValue CallBuiltin(const NameIdRecord& function, CInstance* self, CInstance* other, std::vector<RValue> args = {}) {
    RValue result;
    Builtin_Call(function.id, result, self, other, int(args.size()), args.data());
    return result;
}

void SetVar(CInstance* self, const NameIdRecord& variable, RValue value) {
    Variable_SetValueDirect(self, variable.id, ARRAY_INDEX_NONE, &value);
}

void SetElement(CInstance* self, const NameIdRecord& variable, int index, RValue value) {
    Variable_SetValueDirect(self, variable.id, index, &value);
}

std::string WorkingDirectory(CInstance* self) {
    RValue folder;
    Variable_BuiltIn_Get(self, g_var_working_directory.id, ARRAY_INDEX_NONE, &folder);
    return folder.CStrOrEmpty();
}

// The lines of an open text file, each followed by "#"; with protectHash a
// "#" typed in a line becomes "§hash§" so that it never ends a line. The
// lines as read go to `read` where it is given.
std::string ReadLines(CInstance* self, CInstance* other, const RValue& file, bool protectHash,
                      std::vector<std::string>* read = nullptr) {
    std::string text;
    while (!bool(CallBuiltin(g_fn_file_text_eof, self, other, {file}))) {
        RValue line = CallBuiltin(g_fn_file_text_read_string, self, other, {file});
        std::string str = line.CStrOrEmpty();
        if (read) read->push_back(str);
        if (protectHash) Tok_ReplaceAll(str, "#", "§hash§");
        text += str;
        text += "#";
        CallBuiltin(g_fn_file_text_readln, self, other, {file});
    }
    return text;
}

// Inlines the file the first `includi` names. A statement whose two quotes
// never come leaves the text as it is; a missing file too. The text's
// literals are sealed already, so an "includi" written inside one is none;
// the file's own literals are sealed as they come in.
void IncludeFirst(CInstance* self, CInstance* other, std::string& message, const std::string& folder) {
    if (Tok_Count("includi", message) == 0) return;
    size_t from = message.find("includi") + 7;
    size_t second = message.find('"', message.find('"', from) == std::string::npos ? message.size() : message.find('"', from) + 1);
    if (message.find('"', from) == std::string::npos || second == std::string::npos) return;
    std::string statement = message.substr(from, second + 1 - from);
    std::string fileName = Tok_Unsealed(Tok_Extract(statement, "\"", 1));
    if (Tok_Count(".txt", fileName) == 0) fileName += ".txt";
    std::string path = folder + fileName;
    RValue file = CallBuiltin(g_fn_file_text_open_read, self, other, {Text(path)});
    if (!bool(CallBuiltin(g_fn_file_exists, self, other, {Text(path)}))) return;
    std::string included = ReadLines(self, other, file, false);
    CallBuiltin(g_fn_file_text_close, self, other, {file});
    Tokenizer_SealLiterals(included);
    Tok_ReplaceFirst(message, "includi" + statement, included);
}

}  // namespace

RValue& kxl_Script_tokenization(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    StackTraceFrame frame("kxl_Script_tokenization", 0);
    ArrayOwnerScope owner;

    const std::string folder = WorkingDirectory(self);
    // A missing "code.txt" gives no file, and the first end-of-file test
    // raises the runtime's file error, which ends the run with its message.
    RValue file = CallBuiltin(g_fn_file_text_open_read, self, other, {Text(folder + "code.txt")});
    // The lines as read are the ones the boxes of the run's statements name.
    std::vector<std::string> lines;
    std::string message = ReadLines(self, other, file, true, &lines);
    Stmt_KeepProgramLines(std::move(lines));
    CallBuiltin(g_fn_file_text_close, self, other, {file});
    Tokenizer_SealLiterals(message);
    IncludeFirst(self, other, message, folder);

    TokenizerHandOffs handOffs;
    handOffs.divisionByZero = [&] {
        CallBuiltin(g_fn_show_message, self, other, {Text("Errore: non si può dividere per zero!")});
        CallBuiltin(g_fn_room_goto, self, other, {RValue(kRoomEditor)});
    };
    // The asset lookup is found by name once per run; where it is missing,
    // every built-in sound reads as no asset.
    int32_t assetGetIndex = FUNCTION_ID_NONE;
    Code_Function_Find("asset_get_index", &assetGetIndex);
    handOffs.soundIndexText = [&](const std::string& asset) -> std::string {
        if (assetGetIndex < 0) return "-1";
        RValue reference;
        RValue name = Text(asset);
        Builtin_Call(assetGetIndex, reference, self, other, 1, &name);
        return CallBuiltin(g_fn_string, self, other, {reference}).CStrOrEmpty();
    };
    handOffs.userFunctions = [&](std::string& text, std::vector<std::string>& words) {
        ObjectCode_PublishFunctions(self, UserFunctions_Expand(text, words));
    };
    // The declaration pass reads the word list as `tok_p` and `ap`; each
    // call name it recorded is joined into one word of the text.
    handOffs.externalFunctions = [&](std::string&, std::vector<std::string>& words) {
        SetVar(self, g_var_tok_p, RValue(0));
        for (int k = int(words.size()) - 1; k >= 0; --k) SetElement(self, g_var_tok_p, k, Text(words[size_t(k)]));
        SetVar(self, g_var_ap, RValue(int(words.size()) - 1));
        RValue ignored;
        kxl_Script_parsing_funzioni_esterne(self, other, ignored, 0, nullptr);
        std::vector<std::string> names;
        const int declared = int(Stmt_Number(self, g_var_tot_funzioni_esterne));
        for (int i = 1; i <= declared; ++i) {
            const RValue* row = Stmt_ElementAt(self, g_var_funzione_esterna, i);
            const RValue* name = row && row->Kind() == VALUE_ARRAY ? RValue_ArrayElementPtr(row, 0) : nullptr;
            names.push_back(name && name->Kind() == VALUE_STRING ? name->CStrOrEmpty() : "");
        }
        return names;
    };
    handOffs.objectBlocks = [&](std::string& text, std::vector<std::string>& words) {
        ObjectCode_PublishBlocks(self, ObjectBlocks_Extract(text, words));
    };
    TokenizerResult run = Tokenizer_Run(std::move(message), handOffs);

    // The slots start empty: the pictures they named are freed, not left behind.
    RunResources_FreeAllOf(self, RunResource::Surface);
    for (int t = 0; t < run.resetCount; ++t) {
        SetElement(self, g_var_mem_argn, t, RValue(0));
        SetElement(self, g_var_pixel_art, t, Text(""));
        SetElement(self, g_var_pixel_surf, t, RValue(-4));
    }

    // The keyword table as the passes left it; the global copy, which the
    // object-code tokenizer reads, holds the table as listed.
    std::span<const char* const> listed = Tokenizer_Keywords();
    SetVar(self, g_var_ctrl_keyword, RValue(0));
    for (int k = int(run.keywords.size()) - 1; k >= 0; --k)
        SetElement(self, g_var_ctrl_keyword, k, Text(run.keywords[size_t(k)]));
    SetVar(self, g_var_nkey, RValue(int(run.keywords.size())));
    for (size_t k = 0; k < listed.size(); ++k) {
        RValue entry = Text(listed[k]);
        Variable_SetValueDirect(g_GlobalObject, g_var_ctrl_keyword.id, int(k), &entry);
    }
    if (run.particles) {
        RValue on(1);
        Variable_SetValueDirect(g_GlobalObject, g_var_particelle.id, ARRAY_INDEX_NONE, &on);
    }
    for (int t = 0; t < kTokVarNameCount; ++t) SetElement(self, g_var_tok_var_name, t, Text(""));

    // The array is made anew, so no element of an earlier run survives.
    SetVar(self, g_var_tok, RValue(0));
    for (int k = int(run.tok.size()) - 1; k >= 0; --k) SetElement(self, g_var_tok, k, Text(run.tok[size_t(k)]));
    SetVar(self, g_var_a, RValue(int(run.tok.size()) - 2));
    SetVar(self, g_var_totale_tok, RValue(run.sections.totaleTok));
    if (run.sections.inizia) SetVar(self, g_var_INIZIA, RValue(*run.sections.inizia));
    if (run.sections.disegna) SetVar(self, g_var_DISEGNA, RValue(*run.sections.disegna));
    SetVar(self, g_var_message, Text(run.message));
    return result;
}
