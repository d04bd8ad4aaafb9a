// The Arduino family `funzioni_arduino`: four commands over the serial-port
// extension, tried in this order, the first that matches run:
//
//   x = ottieni connessione con Arduino --> (PORTA: p) (BAUD: b)   "è connesso" / "connessione non riuscita"
//   x = ottieni testo da Arduino                                   the framed message, quoted
//   x = ottieni_testo_da_Arduino_raw                               the received line as it is
//   invia testo ad Arduino --> (TESTO: t)
//
// The connection lives in the global `arduino` (-99: none). Only while it is
// -99 does the connection command read its labels and open a port: the one
// given, or COM1 to COM29 in turn until one reports connected (each new
// connection is tested at the start of the next pass, so the first pass
// tests and deletes -99 itself). A connected board is sent "Riavvia" every
// time the command runs. A framed message is taken only when the received
// text holds exactly one "[inizio]" and one "[fine]"; otherwise the target
// keeps its value. Every command that matches sets `exx`.
#include <string>

#include "app/interpreter/command_block.h"
#include "app/interpreter/family_guards.h"
#include "app/interpreter/expressions.h"
#include "runtime/core/instance.h"
#include "runtime/core/stack_trace.h"
#include "runtime/script/variable_access.h"

namespace {

constexpr double kNoConnection = -99;
constexpr int kLastPort = 29;
constexpr const char* kRestart = "Riavvia";
constexpr const char* kDefaultText = "Testo di prova - Nessun testo inserito";
constexpr double kReadBound = 100;

RValue Connection() {
    RValue value;
    Variable_GetValueDirect(g_GlobalObject, g_var_arduino.id, ARRAY_INDEX_NONE, &value, false, false);
    return value;
}

void SetConnection(const RValue& value) {
    RValue copy = value;
    Variable_SetValueDirect(g_GlobalObject, g_var_arduino.id, ARRAY_INDEX_NONE, &copy);
}

bool Connected(CInstance* self) {
    const RValue answer = Stmt_CallExtension(self, "arduino_connected", {Connection()});
    return RValue_ToBool(&answer);
}

// Characters (code points), as `string_length` counts them.
int Characters(std::string_view text) {
    int count = 0;
    for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

void Write(CInstance* self, const std::string& text) {
    Stmt_CallExtension(self, "arduino_write", {Connection(), Stmt_Text(text), RValue(Characters(text) + 1)});
}

void Store(CInstance* self, CInstance* other, int j, RValue value) {
    Stmt_Set(self, g_var_output_result, std::move(value));
    Stmt_Call(kxl_Script_aggiorna_variabile_tramite_funzione, self, other, {RValue(j)});
}

std::string Unquoted(const RValue& value) { return Stmt_ReplaceAll(Stmt_TextOf(&value), "\"", ""); }

void Connect(CInstance* self, CInstance* other, int j) {
    const RValue held = Connection();
    if (held.Kind() == VALUE_NUMBER && held.val == kNoConnection) {
        RValue port = Stmt_Literal("not_set"), baud = Stmt_Literal("9600");
        Block_WalkLabels(self, other, j, BlockForm::Value, [&](BlockLabelToken label, int at) {
            if (label == "(PORTA:") port = Stmt_Call(kxl_Script_calculate_string, self, other, {Stmt_TokValue(self, at)});
            if (label == "(BAUD:") baud = Stmt_Call(kxl_Script_calculate_string, self, other, {Stmt_TokValue(self, at)});
        });
        const RValue rate(Expr_StringIsReal(Unquoted(baud)));
        if (Stmt_TextOf(&port) != "not_set") {
            SetConnection(Stmt_CallExtension(self, "arduino_create", {Stmt_Text(Unquoted(port)), rate}));
        } else {
            for (int n = 1; n <= kLastPort; ++n) {
                if (Connected(self)) continue;
                Stmt_CallExtension(self, "arduino_delete", {Connection()});
                SetConnection(Stmt_CallExtension(self, "arduino_create", {Stmt_Text("COM" + std::to_string(n)), rate}));
            }
        }
    } else {
        Block_Count(self, other, j);
    }
    if (Connected(self)) {
        Write(self, kRestart);
        Store(self, other, j, Stmt_Literal("\"è connesso\""));
    } else {
        Store(self, other, j, Stmt_Literal("\"connessione non riuscita\""));
    }
}

void TakeMessage(CInstance* self, CInstance* other, int j) {
    RValue read;
    {
        RValue handle = Connection(), bound(kReadBound);
        RValue* args[2] = {&handle, &bound};
        kxl_Script_arduino_read_text(self, other, read, 2, args);
    }
    const RValue received = Block_String(self, read);
    std::string text(Stmt_TextOf(&received));
    if (Stmt_ReplaceAll(text, "[inizio]", "").size() + 8 != text.size() ||
        Stmt_ReplaceAll(text, "[fine]", "").size() + 6 != text.size())
        return;
    text = text.substr(0, text.find("[fine]"));
    text = Stmt_ReplaceFirst(text, "[inizio]", "");
    text = Stmt_ReplaceFirst(text, "[fine]", "");
    text = Stmt_ReplaceFirst(text, "\n", "");
    const RValue message = Stmt_Text("\"" + text + "\"");
    Stmt_Set(self, g_var_arduino_message, message);
    Store(self, other, j, message);
}

void Send(CInstance* self, CInstance* other, int j) {
    std::string text = kDefaultText;
    Block_WalkLabels(self, other, j, BlockForm::Statement, [&](BlockLabelToken label, int at) {
        if (label == "(TESTO:") text = Stmt_Tok(self, at);
    });
    RValue expanded =
        Stmt_Call(kxl_Script_calculate_expression_in_string, self, other, {Stmt_Text(Stmt_ReplaceAll(text, "\"", ""))});
    Write(self, Unquoted(Block_String(self, expanded)));
}

void ReadRaw(CInstance* self, CInstance* other, int j) {
    RValue line = Stmt_CallExtension(self, "arduino_read_line", {Connection()});
    Store(self, other, j, Block_String(self, line));
}

// The family's commands, in the order it tries them.
const PhraseCommand kCommands[] = {
    {BlockForm::Value, "ottieni_connessione_con_Arduino", Connect},
    {BlockForm::Value, "ottieni_testo_da_Arduino", TakeMessage},
    {BlockForm::Value, "ottieni_testo_da_Arduino_raw", ReadRaw},
    {BlockForm::Statement, "invia_testo_ad_Arduino", Send},
};

}  // namespace

bool Arduino_Takes(const StmtHead& head) { return Block_FindPhrase(kCommands, head) != nullptr; }

RValue& kxl_Script_funzioni_arduino(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_funzioni_arduino", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    const int j = Block_StatementIndex(argc, args);
    const PhraseCommand* command = Block_FindPhrase(kCommands, Stmt_Head(self, j));
    if (!command) return result;
    command->run(self, other, j);
    Stmt_Set(self, g_var_exx, RValue(1));
    return result;
}
