// The interface family's frame, its three dialog commands and the rows of
// its commands: the dialogs, tried first, then the widget commands
// (widget_creation.cpp, widget_changes.cpp). The dialogs are the runtime's
// asynchronous ones: the program runs on while they are open. A value
// command stores the request id at once; the dialog event that the answer
// raises (taken by the run controller) brings the answer to the same target
// later, so a program reads it in a later frame.
#include "app/interpreter/families/interface/interface_commands.h"
#include "app/interpreter/families/interface/interface_rows.h"
#include "app/interpreter/family_guards.h"

#include <cstdlib>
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

const std::vector<BlockCommand>& Dialogs() {
    static const std::vector<BlockCommand> kBlocks = Block_Commands(Dialog_Rows());
    return kBlocks;
}

const BlockCommand* FindDialog(const StmtHead& head) {
    for (const BlockCommand& dialog : Dialogs())
        if (dialog.form == BlockForm::Value ? head.valueForm && head.phrase == dialog.phrase
                                            : head.first == dialog.phrase)
            return &dialog;
    return nullptr;
}

}  // namespace

// words, labels (variable, default, kind), hint, hint key, palette text,
// keyword place, colouring step and form | operation, reading, form. A
// question's TESTO defaults to "0", the text it then asks.
const std::vector<BlockRow>& Dialog_Rows() {
    constexpr ArgKind X = ArgKind::Text;
    static const std::vector<BlockRow> kRows = {
        {{cmd::MostraMessaggio, {{"(TESTO:", 1, "Messaggio", X}}, nullptr, nullptr, nullptr}, ShowMessage,
         BlockReading::Walk, BlockForm::Statement},
        {{cmd::OttieniRispostaDaDomanda, {{"(TESTO:", 1, "0", X}}, nullptr, nullptr, nullptr}, AskQuestion},
        {{cmd::OttieniTestoDaUtente, {{"(TESTO:", 1, "0", X}}, nullptr, nullptr, nullptr}, AskForText},
    };
    return kRows;
}

// words, labels (variable, default, kind), hint, hint key, palette text,
// keyword place, colouring step and form (and the piece coloured before it)
// | run. Every creation command reads X, Y, NOME and ETICHETTA first into
// the first four variables; a name left out is NOME's default followed by
// a random number's text.
const std::vector<PhraseRow>& Widget_Rows() {
    constexpr WordColour Red = WordColour::Red, Across = WordColour::RedAcrossMarked;
    constexpr ArgKind N = ArgKind::Number, C = ArgKind::Colour, X = ArgKind::Text, K = ArgKind::Choice;
    const auto created = [](const char* unnamed, std::vector<CommandArg> more) {
        std::vector<CommandArg> args = {
            {"(X:", 1, "100", N}, {"(Y:", 2, "100", N}, {"(NOME:", 3, unnamed, X}, {"(ETICHETTA:", 4, "", X}};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    const CommandArg chosen = {"(VALORE_PREDEFINITO:", 5, "0", K}, green = {"(COLORE:", 6, "32768", C};
    const auto slider = [&](const char* length, const char* otherLength) {
        std::vector<CommandArg> more = {{"(VALORE_PREDEFINITO:", 5, "0", N}, green, {length, 7, "200", N}};
        if (otherLength) more.push_back({otherLength, 7, "200", N, true});
        more.insert(more.end(), {{"(VALORE_MINIMO:", 8, "0", N}, {"(VALORE_MASSIMO:", 9, "100", N}});
        return created("barra_senza_nome_", more);
    };
    const char* const boxName = "casella_di_testo_senza_nome_";
    static const std::vector<PhraseRow> kRows = {
        {{cmd::CreaCasellaDiSpunta, created("casella_di_spunta_senza_nome_", {chosen}),
          "crea casella di spunta --> (NOME:) (ETICHETTA: \" \") (X:) (Y:) (VALORE PREDEFINITO:)", nullptr,
          "crea casella di spunta --> ", Across, " di "},
         Interface_CreateCheckBox},
        {{cmd::CreaInterruttore, created("interruttore_senza_nome_", {chosen, green}),
          "crea interruttore --> (NOME:) (ETICHETTA: \" \") (X:) (Y:) (COLORE:) (VALORE PREDEFINITO:)", nullptr,
          "crea interruttore --> ", Red},
         Interface_CreateSwitch},
        {{cmd::CreaGruppoDiOpzioni,
          created("gruppo_opzioni_senza_nome_",
                  {chosen, green, {"(VALORE_1:", 7, "!errore", K}, {"(VALORE_2:", 8, "!errore", K},
                   {"(VALORE_3:", 9, "!errore", K}, {"(VALORE_4:", 10, "!errore", K},
                   {"(VALORE_5:", 11, "!errore", K}, {"(VALORE_6:", 12, "!errore", K},
                   {"(VALORE_7:", 13, "!errore", K}, {"(VALORE_8:", 14, "!errore", K}}),
          "crea gruppo di opzioni --> (NOME:) (ETICHETTA: \" \") (X:) (Y:) (COLORE:) (VALORE 1:) (VALORE PREDEFINITO:) "
          "(VALORE 2:) (VALORE 3:) (VALORE 4:) (VALORE 5:) (VALORE 6:) (VALORE 7:) (VALORE 8:)",
          nullptr, "crea gruppo di opzioni --> ", Across, " di "},
         Interface_CreateOptionGroup},
        {{cmd::CreaCasellaDiTesto, created(boxName, {green, {"(TESTO:", 7, "", X}, {"(LARGHEZZA:", 8, "200", N}}),
          "crea casella di testo--> (NOME:) (ETICHETTA: \" \") (X:) (Y:) (COLORE:) (TESTO: \" \") (LARGHEZZA:)", nullptr,
          "crea casella di testo--> ", Across, " di "},
         Interface_CreateTextBox},
        {{cmd::CreaCasellaDiTestoMultilinea,
          created(boxName,
                  {green, {"(TESTO:", 7, "", X}, {"(LARGHEZZA:", 8, "200", N}, {"(ALTEZZA:", 9, "200", N}}),
          "crea casella di testo multilinea --> (NOME:) (ETICHETTA: \" \") (X:) (Y:) (COLORE:) (TESTO:) (LARGHEZZA:) "
          "(ALTEZZA:)",
          nullptr, "crea casella di testo multilinea --> ", Across, " di "},
         Interface_CreateTextBoxMultiline},
        {{cmd::ImpostaTestoInUnaCasellaDiTesto, {{"(NOME:", 1, "!!!errore", X}, {"(TESTO:", 2, "!!!errore", X}},
          "imposta testo in una casella di testo --> (NOME:) (TESTO: \" \")", nullptr, nullptr, Across,
          " di "},
         Interface_SetBoxText},
        {{cmd::CreaBarraDiControlloOrizzontale, slider("(LARGHEZZA:", nullptr),
          "crea barra di controllo orizzontale --> (NOME:) (ETICHETTA: \" \") (X:) (Y:) (LARGHEZZA:) (COLORE:) "
          "(VALORE MINIMO:) (VALORE MASSIMO:) (VALORE PREDEFINITO:)",
          nullptr, "crea barra di controllo orizzontale --> ", Across, " di "},
         Interface_CreateSliderHorizontal},
        // The vertical slider's length is its height, which the editor's
        // hint once wrote as its width: it reads both, the one written last
        // winning.
        {{cmd::CreaBarraDiControlloVerticale, slider("(ALTEZZA:", "(LARGHEZZA:"),
          "crea barra di controllo verticale --> (NOME:) (ETICHETTA: \" \") (X:) (Y:) (ALTEZZA:) (COLORE:) "
          "(VALORE MINIMO:) (VALORE MASSIMO:) (VALORE PREDEFINITO:)",
          nullptr, "crea barra di controllo verticale --> ", Across, " di "},
         Interface_CreateSliderVertical},
        {{cmd::DistruggiInterfaccia, {{"(NOME:", 1, "!!!errore", X}}, "distruggi interfaccia --> (NOME:)", nullptr,
          "distruggi interfaccia --> (NOME: )", Red},
         Interface_Destroy},
    };
    return kRows;
}

const std::vector<const CommandRow*>& Interface_Rows() {
    static const std::vector<const CommandRow*> kRows = [] {
        std::vector<const CommandRow*> rows;
        for (const BlockRow& row : Dialog_Rows()) rows.push_back(&row.row);
        for (const std::vector<PhraseRow>* table : {&Widget_Rows(), &VirtualKey_Rows(), &Miscellaneous_Rows()})
            for (const PhraseRow& row : *table) rows.push_back(&row.row);
        return rows;
    }();
    return kRows;
}

bool Interface_Takes(const StmtHead& head) {
    return FindDialog(head) != nullptr || Block_FindRow(Widget_Rows(), head) != nullptr;
}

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

RValue Interface_Default(const CommandArg& arg) {
    if (arg.kind == ArgKind::Colour) return RValue(std::strtod(arg.defaultText, nullptr));
    return Stmt_Literal(arg.defaultText);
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
    const StmtHead head = Stmt_Head(self, j);
    if (const BlockCommand* dialog = FindDialog(head)) Block_Run(*dialog, self, other, j);
    else if (const PhraseRow* row = Block_FindRow(Widget_Rows(), head)) row->run(row->row, self, other, j);
    return result;
}
