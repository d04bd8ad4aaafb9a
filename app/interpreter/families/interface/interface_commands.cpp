// The interface family's frame and its three dialog commands. The dialogs
// are the runtime's asynchronous ones: the program runs on while they are
// open. A value command stores the request id at once; the dialog event
// that the answer raises (taken by the run controller) brings the answer to
// the same target later, so a program reads it in a later frame.
#include "app/interpreter/families/interface/interface_commands.h"
#include "app/interpreter/family_guards.h"

#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/interpreter/command_block.h"
#include "app/interpreter/expressions.h"
#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/core/stack_trace.h"
#include "runtime/core/value_print.h"

namespace {

// A question asked by a value command, until its answer comes: the
// interpreting instance (by id: it may be gone by then), the target's name
// as it stood when the command ran (a block skipped later marks its tokens)
// and whether the answer is a typed text.
struct WaitingAnswer {
    int32_t instance;
    std::string target;
    bool typed;
};
std::unordered_map<int32_t, WaitingAnswer> g_waiting;  // by request id

std::string TextOf(const RValue& value) {
    return value.Kind() == VALUE_STRING ? std::string(Stmt_TextOf(&value)) : Expr_ValueText(value);
}

// The TESTO value as written, never evaluated: every double quote goes.
std::string DialogText(const BlockArgs& a) { return Stmt_ReplaceAll(TextOf(a.Text(1)), "\"", ""); }

BlockOutcome ShowMessage(const BlockArgs& a) {
    // A line break inside a text reaches the command as its placeholder.
    std::string text = Stmt_ReplaceAll(DialogText(a), "/carriage_return/", "\n");
    text = Interface_EmbeddedExpressions(a.self, a.other, text);
    Stmt_Set(a.self, g_var_arg1, Stmt_Text(text));
    Stmt_Builtin(g_fn_show_message_async, a.self, {Stmt_Text(text)});
    Stmt_Set(a.self, g_var_exx, RValue(1));
    return {RValue(), BlockResult::Text};
}

// The request id is the result at once, stored with thirty decimals like
// every number; the answer follows with the dialog event. A question fills
// in its embedded expressions and asks Sì or No; a text prompt asks with a
// text field, its text as written.
BlockOutcome Ask(const BlockArgs& a, bool typed) {
    Stmt_Set(a.self, g_var_arg0, Stmt_TokValue(a.self, a.j));
    std::string text = DialogText(a);
    if (!typed) text = Interface_EmbeddedExpressions(a.self, a.other, text);
    Stmt_Set(a.self, g_var_arg1, Stmt_Text(text));
    RValue id = typed ? Stmt_Builtin(g_fn_get_string_async, a.self, {Stmt_Text(text), Stmt_Literal("")})
                      : Stmt_Builtin(g_fn_show_question_async, a.self, {Stmt_Text(text)});
    g_waiting[RValue_ToInt32(&id)] = {a.self->m_id, std::string(Stmt_Tok(a.self, a.j)), typed};
    Stmt_Set(a.self, g_var_exx, RValue(1));
    return {RValue(RValue_ToReal(&id)), BlockResult::Number};
}
BlockOutcome AskQuestion(const BlockArgs& a) { return Ask(a, false); }
BlockOutcome AskForText(const BlockArgs& a) { return Ask(a, true); }

const std::vector<BlockCommand> kDialogs = {
    {"mostra_messaggio", {{"(TESTO:", 1, "Messaggio"}}, ShowMessage, BlockReading::Walk, BlockForm::Statement},
    {"ottieni_risposta_da_domanda", {{"(TESTO:", 1, "0"}}, AskQuestion},
    {"ottieni_testo_da_utente", {{"(TESTO:", 1, "0"}}, AskForText},
};

using Creation = void (*)(CInstance*, CInstance*, int);
struct Command {
    const char* phrase;
    const BlockCommand* dialog;  // or
    Creation create;
};

// The twelve commands in the order they are tried; the first whose phrase
// and form match runs, and the call ends.
const Command kCommands[] = {
    {"mostra_messaggio", &kDialogs[0], nullptr},
    {"ottieni_risposta_da_domanda", &kDialogs[1], nullptr},
    {"ottieni_testo_da_utente", &kDialogs[2], nullptr},
    {"crea_casella_di_spunta", nullptr, Interface_CreateCheckBox},
    {"crea_interruttore", nullptr, Interface_CreateSwitch},
    {"crea_gruppo_di_opzioni", nullptr, Interface_CreateOptionGroup},
    {"crea_casella_di_testo", nullptr, Interface_CreateTextBox},
    {"crea_casella_di_testo_multilinea", nullptr, Interface_CreateTextBoxMultiline},
    {"imposta_testo_in_una_casella_di_testo", nullptr, Interface_SetBoxText},
    {"crea_barra_di_controllo_orizzontale", nullptr, Interface_CreateSliderHorizontal},
    {"crea_barra_di_controllo_verticale", nullptr, Interface_CreateSliderVertical},
    {"distruggi_interfaccia", nullptr, Interface_Destroy},
};

bool Matches(const Command& command, const StmtHead& head) {
    const bool valueForm = command.dialog && command.dialog->form == BlockForm::Value;
    if (valueForm) return head.valueForm && head.phrase == command.phrase;
    return head.first == command.phrase;
}

const Command* Find(const StmtHead& head) {
    for (const Command& command : kCommands)
        if (Matches(command, head)) return &command;
    return nullptr;
}

}  // namespace

bool Interface_Takes(const StmtHead& head) { return Find(head) != nullptr; }

std::string Interface_EmbeddedExpressions(CInstance* self, CInstance* other, const std::string& given) {
    std::string text = Stmt_ReplaceAll(given, "\"", "");
    // Collected first, each from its "<" up to the next ">"; the text keeps
    // them as written until every one is collected.
    std::vector<std::string> collected;
    for (size_t at = text.find("< "); at != std::string::npos; at = text.find("< ")) {
        size_t end = text.find('>', at + 1);
        // An opening with no ">" after it takes the rest of the text.
        if (end == std::string::npos) end = text.size();
        collected.push_back(text.substr(at, end - at));
        text.replace(at, 2, "@<@<@");
    }
    text = Stmt_ReplaceAll(text, "@<@<@", "< ");
    Stmt_Set(self, g_var_tot_exp, RValue(double(collected.size())));
    for (const std::string& part : collected) {
        const std::string expression = Stmt_ReplaceAll(Stmt_ReplaceFirst(part, "< ", ""), " ", "");
        Stmt_Set(self, g_var_expression, Stmt_Text(expression));
        Stmt_Set(self, g_var_orig_expression, Stmt_Text(expression));
        const std::string answer = Expr_CalculateVar(self, other, expression);
        if (answer.empty() || answer[0] != '"') {
            // A number takes the blanks around its marks with it; it is
            // evaluated whether or not its marks are found.
            const RValue value = Stmt_Call(kxl_Script_calculate_string, self, other, {Stmt_Text(expression)});
            text = Stmt_ReplaceAll(text, " < " + expression + " > ", TextOf(value));
        } else {
            text = Stmt_ReplaceAll(text, "< " + expression + " >", Stmt_ReplaceAll(answer, "\"", ""));
        }
    }
    Stmt_Set(self, g_var_text, Stmt_Text(text));
    return text;
}

void Interface_DialogAnswered(int32_t id, bool yes, const std::string& typed) {
    auto found = g_waiting.find(id);
    if (found == g_waiting.end()) return;
    const WaitingAnswer waiting = std::move(found->second);
    g_waiting.erase(found);
    CInstance* asker = Instance_FindById(waiting.instance);
    if (!asker || Stmt_InstanceGone(asker)) return;
    // A typed text is stored as the program's own texts are, between
    // quotes, so it equals the literal written the same way, blanks and
    // accents included; a cancelled prompt gives the empty text.
    RValue answer = waiting.typed ? Stmt_Text("\"" + (yes ? typed : std::string()) + "\"")
                                  : Stmt_Literal(yes ? "1" : "0");
    Stmt_StoreValueResult(asker, asker, waiting.target, answer);
}

void Interface_ForgetDialogs() { g_waiting.clear(); }

RValue& kxl_Script_funzioni_sulle_interfacce(CInstance* self, CInstance* other, RValue& result, int argc,
                                             RValue** args) {
    StackTraceFrame frame("kxl_Script_funzioni_sulle_interfacce", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    const int j = Block_StatementIndex(argc, args);
    const Command* command = Find(Stmt_Head(self, j));
    if (!command) return result;
    if (command->dialog) Block_Run(*command->dialog, self, other, j);
    else if (command->create) command->create(self, other, j);
    return result;
}
