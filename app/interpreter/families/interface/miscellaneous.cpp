// The miscellaneous family, `funzioni_miste`: leave or restart the run, go
// full screen, record the window into an animated GIF, use the clipboard
// and pause. Most of it hands the work on: the run controller's restart and
// full-screen flags, the GIF recorder and the pause object do the rest.
//
// The restart and full-screen flags are the run controller's, whoever runs
// the statement: a user object's code setting them on its own instance
// would set flags that nothing reads.
#include <string>

#include "app/interpreter/command_block.h"
#include "app/interpreter/family_guards.h"
#include "app/interpreter/families/interface/interface_commands.h"
#include "app/interpreter/families/interface/interface_rows.h"
#include "gamedata/asset_indices.h"
#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/core/stack_trace.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/variable_access.h"

namespace {

constexpr int kObjectPause = game_object::pausa_ctrl;
constexpr int kObjectGifRecorder = game_object::gif_ctrl;
// Converts the seconds of a pause into alarm steps: 2.5 seconds become 75 steps. The figure is
// fixed here and is not read from the run.
constexpr int kRunStepsPerSecond = 30;

// Gives an empty text for anything that is not a string, numbers included. A caller that wants a
// number's text must pass it through Block_String first, as CopyToClipboard does.
std::string TextOf(const RValue& value) {
    return value.Kind() == VALUE_STRING ? std::string(Stmt_TextOf(&value)) : "";
}

// Falls back to the running instance when there is no controller, so the flag is still written
// somewhere. Only the restart and full-screen flags go through here; exx stays on self.
CInstance* FlagsHolder(CInstance* self) {
    CInstance* controller = Stmt_Controller();
    return controller ? controller : self;
}

// Indexed by a label's argument number with no bounds check. The rows below use 1 to 6, so a row
// with a label numbered 7 or more needs this table extended first.
const NameIdRecord* const kArgs[7] = {&g_var_arg0, &g_var_arg1, &g_var_arg2, &g_var_arg3,
                                      &g_var_arg4, &g_var_arg5, &g_var_arg6};

// The row's defaults into arg1.., then the label walk of a statement
// command: every triple tested against every label, the last of a label
// given twice kept.
void Walk(const CommandRow& row, CInstance* self, CInstance* other, int j) {
    // Defaults go in before the walk, so that a label the statement leaves out keeps its default
    // and a written one overwrites it.
    for (const CommandArg& arg : row.args) Stmt_Set(self, *kArgs[arg.arg], Stmt_Literal(arg.defaultText));
    const int count = Block_WalkLabels(self, other, j, BlockForm::Statement, [&](BlockLabelToken token, int at) {
        for (const CommandArg& arg : row.args)
            if (token == arg.label) Stmt_Set(self, *kArgs[arg.arg], Stmt_TokValue(self, at));
    });
    Stmt_Set(self, g_var_fai, RValue(Block_FaiAfter(count, BlockForm::Statement)));
}

// Returns a copy, so later writes to the slot do not change it; a slot the instance does not have
// gives a default-constructed value instead of a null pointer.
RValue Held(CInstance* self, const NameIdRecord& slot) {
    const RValue* held = Stmt_Member(self, slot);
    return held ? *held : RValue();
}

RValue BuiltinOf(CInstance* instance, const NameIdRecord& variable) {
    RValue value;
    Variable_BuiltIn_Get(instance, variable.id, ARRAY_INDEX_NONE, &value);
    return value;
}

// Call it after Walk, which puts the defaults and the written values into the argument slots.
double Evaluated(CInstance* self, CInstance* other, int j, int slot) { return BlockArgs(self, other, j).Number(slot); }

void SetAlarm(CInstance* instance, double steps) {
    RValue value(steps);
    Variable_SetValueDirect(instance, g_var_alarm.id, 0, &value);
}

// Width, height and seconds are worked out to numbers and the name has its expressions calculated,
// all before the recorder exists; X and Y are passed on just as their slots hold them. Written
// bare, the command gives w 100, h 100, s 1 and the name "animazione salvata.gif".
void CreateGif(const CommandRow& row, CInstance* self, CInstance* other, int j) {
    Walk(row, self, other, j);
    const double w = Evaluated(self, other, j, 3), h = Evaluated(self, other, j, 4), s = Evaluated(self, other, j, 5);
    const RValue name = Stmt_Call(kxl_Script_calculate_expression_in_string, self, other, {Held(self, g_var_arg6)});
    const RValue created =
        Stmt_Call(kxl_Script_instance_create, self, other,
                  {BuiltinOf(self, g_var_x), BuiltinOf(self, g_var_y), RValue(double(kObjectGifRecorder))});
    // The id is kept in gif even when the lookup below finds no instance; in that case the
    // recorder's fields are skipped and exx is still set.
    Stmt_Set(self, g_var_gif, created);
    if (CInstance* recorder = Instance_FindById(RValue_ToInt32(&created))) {
        Stmt_Set(recorder, g_var_xx, Held(self, g_var_arg1));
        Stmt_Set(recorder, g_var_yy, Held(self, g_var_arg2));
        Stmt_Set(recorder, g_var_w, RValue(w));
        Stmt_Set(recorder, g_var_h, RValue(h));
        Stmt_Set(recorder, g_var_s, RValue(s));
        Stmt_Set(recorder, g_var_name, name);
    }
    Stmt_Set(self, g_var_exx, RValue(1));
}

void CopyToClipboard(const CommandRow& row, CInstance* self, CInstance* other, int j) {
    Walk(row, self, other, j);
    const RValue value = BlockArgs(self, other, j).Evaluate(1);
    // A numeric result has to be turned into text here, because TextOf alone would copy it as an
    // empty text.
    const std::string text = value.Kind() == VALUE_STRING ? TextOf(value) : TextOf(Block_String(self, value));
    // Program texts carry their quotes, so "ciao" reaches the clipboard as ciao. Every double
    // quote goes, including those inside the text.
    Stmt_Builtin(g_fn_clipboard_set_text, self, {Stmt_Text(Stmt_ReplaceAll(text, "\"", ""))});
    Stmt_Set(self, g_var_exx, RValue(1));
}

// The script receives only the statement's index, so the value travels in output_result and must
// be stored there before the call.
void StoreResult(CInstance* self, CInstance* other, int j, const RValue& value) {
    Stmt_Set(self, g_var_output_result, value);
    Stmt_Call(kxl_Script_aggiorna_variabile_tramite_funzione, self, other, {RValue(j)});
    Stmt_Set(self, g_var_exx, RValue(1));
}

bool ClipboardHasText(CInstance* self) {
    const RValue has = Stmt_Builtin(g_fn_clipboard_has_text, self, {});
    return RValue_ToReal(&has) > 0.5;
}

void Pause(const CommandRow& row, CInstance* self, CInstance* other, int j) {
    Walk(row, self, other, j);
    // The raw texts are tested before anything is evaluated, which tells a label left out (empty
    // default) from one written as 0. With neither, the command returns without creating a pause
    // or setting exx, though Walk has already written the slots and fai.
    const std::string seconds = TextOf(Held(self, g_var_arg1)), condition = TextOf(Held(self, g_var_arg2));
    if (seconds.empty() && condition.empty()) return;
    // Without seconds the alarm gets a negative count, which never runs down, so the pause does
    // not end by time; with 2 seconds it gets 60 steps.
    const double steps = seconds.empty() ? -100 : Evaluated(self, other, j, 1) * kRunStepsPerSecond;
    Stmt_Call(kxl_Script_instance_create, self, other, {RValue(0), RValue(0), RValue(double(kObjectPause))});
    const RValue count = Stmt_Builtin(g_fn_instance_number, self, {RValue(kObjectPause)});
    // Goes over every pause instance, not just the new one, so a pause already present takes the
    // new alarm as well. An id that no longer resolves is skipped.
    for (int n = 0; n < int(RValue_ToReal(&count)); ++n) {
        const RValue id = Stmt_Builtin(g_fn_instance_find, self, {RValue(kObjectPause), RValue(n)});
        CInstance* pause = Instance_FindById(RValue_ToInt32(&id));
        if (!pause) continue;
        SetAlarm(pause, steps);
        // The condition is handed over as written, not evaluated here. When both labels are given
        // the seconds win and tasto is left alone.
        if (seconds.empty()) Stmt_Set(pause, g_var_tasto, Held(self, g_var_arg2));
    }
    Stmt_Set(self, g_var_exx, RValue(1));
}

// The room changes only once the current event ends, so the write to exx after the call still
// takes place.
void Leave(const CommandRow&, CInstance* self, CInstance*, int) {
    Stmt_Builtin(g_fn_room_goto, self, {RValue(kRoomEditor)});
    Stmt_Set(self, g_var_exx, RValue(1));
}

// Only raises the flag; the statement itself restarts nothing.
void Restart(const CommandRow&, CInstance* self, CInstance*, int) {
    Stmt_Set(FlagsHolder(self), g_var_restart, RValue(1));
    Stmt_Set(self, g_var_exx, RValue(1));
}

// The window switches at once, and the flag is raised in addition to that.
void FullScreen(const CommandRow&, CInstance* self, CInstance*, int) {
    Stmt_Builtin(g_fn_window_set_fullscreen, self, {RValue(true)});
    Stmt_Set(FlagsHolder(self), g_var_fullscreen, RValue(1));
    Stmt_Set(self, g_var_exx, RValue(1));
}

// When the clipboard holds no text, the variable receives the Italian notice as an ordinary text,
// so a program that must tell the two apart has to ask with the other clipboard command.
void ClipboardText(const CommandRow&, CInstance* self, CInstance* other, int j) {
    StoreResult(self, other, j,
                ClipboardHasText(self) ? Block_String(self, Stmt_Builtin(g_fn_clipboard_get_text, self, {}))
                                       : Stmt_Literal("Dati non disponibili in forma testuale"));
}

// The answer is stored as the text of 1 or 0, not as a boolean.
void ClipboardHoldsText(const CommandRow&, CInstance* self, CInstance* other, int j) {
    StoreResult(self, other, j, Block_String(self, RValue(ClipboardHasText(self) ? 1.0 : 0.0)));
}

}  // namespace

// words, labels (variable, default, kind), hint, hint key, palette text,
// keyword place, colouring step and form (and the piece coloured before it)
// | run, form; in the order the family tries them. The full screen's words
// hold "intero", which an earlier step colours on its own: a later step
// makes them one red span again.
const std::vector<PhraseRow>& Miscellaneous_Rows() {
    constexpr WordColour Red = WordColour::Red;
    constexpr ArgKind N = ArgKind::Number, X = ArgKind::Text;
    constexpr BlockForm Statement = BlockForm::Statement, Value = BlockForm::Value;
    // Built on the first call and kept, so the row pointers that Block_FindRow returns stay valid.
    // A label's number ties it to its run function: "(LARGHEZZA:" is 3, and CreateGif reads slot 3
    // as the width, so renumbering a label means changing both.
    static const std::vector<PhraseRow> kRows = {
        {{cmd::EsciDalProgramma, {}, nullptr, nullptr, nullptr, Red}, Leave, Statement},
        {{cmd::RiavviaIlProgramma, {}, nullptr, nullptr, nullptr, Red}, Restart, Statement},
        {{cmd::ImpostaSchermoIntero, {}, "imposta schermo intero", nullptr, nullptr, Red},
         FullScreen, Statement},
        {{cmd::CreaGifAnimata,
          {{"(X:", 1, "0", N}, {"(Y:", 2, "0", N}, {"(LARGHEZZA:", 3, "100", N}, {"(ALTEZZA:", 4, "100", N},
           {"(SECONDI:", 5, "1", N}, {"(NOME:", 6, "animazione salvata.gif", X}},
          "crea gif animata --> (X:) (Y:) (LARGHEZZA:) (ALTEZZA:) (SECONDI:) (NOME:)", nullptr,
          "crea gif animata --> (NOME: )", Red},
         CreateGif, Statement},
        {{cmd::CopiaNegliAppunti, {{"(TESTO:", 1, "", X}}, "copia negli appunti --> (TESTO:\"\")", nullptr,
          "copia negli appunti --> (TESTO: )", Red},
         CopyToClipboard, Statement},
        {{cmd::OttieniTestoDagliAppunti, {}, "ottieni testo dagli appunti", nullptr,
          "testo = ottieni testo dagli appunti", Red},
         ClipboardText, Value},
        {{cmd::OttieniRisultatoControlloSeCETestoNegliAppunti, {},
          "ottieni risultato controllo se c'è testo negli appunti", nullptr,
          "variabile = ottieni risultato controllo se c'è testo negli appunti", WordColour::RedAcrossMarked,
          " se "},
         ClipboardHoldsText, Value},
        // Without either label the pause does nothing.
        {{cmd::ImpostaPausa, {{"(SECONDI:", 1, "", N}, {"(RIPRENDI_SE:", 2, "", ArgKind::Flag}},
          "imposta pausa --> (SECONDI:) (RIPRENDI SE:)", nullptr, nullptr, Red},
         Pause, Statement},
    };
    return kRows;
}

// Looks in the same table the script runs from, so a new row is recognised and run without a
// second list to update.
bool Miscellaneous_Takes(const StmtHead& head) { return Block_FindRow(Miscellaneous_Rows(), head) != nullptr; }

// Runs the row found for the statement and passes it along, which is how Walk gets its labels and
// defaults. When no row matches, nothing is run and exx keeps its value; the result is undefined
// either way, since commands report through the instance's variables.
RValue& kxl_Script_funzioni_miste(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_funzioni_miste", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    const int j = Block_StatementIndex(argc, args);
    if (const PhraseRow* row = Block_FindRow(Miscellaneous_Rows(), self, j)) row->run(row->row, self, other, j);
    return result;
}
