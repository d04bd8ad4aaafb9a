// The Arduino family `funzioni_arduino`: four commands over the serial-port
// extension, tried in this order, the first that matches run:
//
//   x = ottieni connessione con Arduino --> (PORTA: p) (BAUD: b)   "è connesso" / "connessione non riuscita"
//   x = ottieni testo da Arduino                                   the framed message, quoted
//   x = ottieni testo da Arduino_raw                               the received line as it is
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
#include "app/interpreter/expressions.h"
#include "app/interpreter/families/external/external_rows.h"
#include "app/interpreter/family_guards.h"
#include "runtime/core/instance.h"
#include "runtime/core/stack_trace.h"
#include "runtime/script/variable_access.h"

namespace {

constexpr double kNoConnection = -99;
constexpr int kLastPort = 29;
constexpr const char* kRestart = "Riavvia";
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

// A port left out is the row's default, which no port is: the ports are
// tried in turn.
void Connect(const CommandRow& row, CInstance* self, CInstance* other, int j) {
    const CommandArg &portArg = Command_ArgFilling(row, 1), &baudArg = Command_ArgFilling(row, 2);
    const RValue held = Connection();
    if (held.Kind() == VALUE_NUMBER && held.val == kNoConnection) {
        RValue port = Stmt_Literal(portArg.defaultText), baud = Stmt_Literal(baudArg.defaultText);
        const auto evaluated = [&](int at) {
            return Stmt_Call(kxl_Script_calculate_string, self, other, {Stmt_TokValue(self, at)});
        };
        Block_WalkLabels(self, other, j, BlockForm::Value, [&](BlockLabelToken label, int at) {
            if (label == portArg.label) port = evaluated(at);
            if (label == baudArg.label) baud = evaluated(at);
        });
        const RValue rate(Expr_StringIsReal(Unquoted(baud)));
        if (Stmt_TextOf(&port) != portArg.defaultText) {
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

void TakeMessage(const CommandRow&, CInstance* self, CInstance* other, int j) {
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

void Send(const CommandRow& row, CInstance* self, CInstance* other, int j) {
    const CommandArg& textArg = Command_ArgFilling(row, 1);
    std::string text = textArg.defaultText;
    Block_WalkLabels(self, other, j, BlockForm::Statement, [&](BlockLabelToken label, int at) {
        if (label == textArg.label) text = Stmt_Tok(self, at);
    });
    RValue expanded =
        Stmt_Call(kxl_Script_calculate_expression_in_string, self, other, {Stmt_Text(Stmt_ReplaceAll(text, "\"", ""))});
    Write(self, Unquoted(Block_String(self, expanded)));
}

void ReadRaw(const CommandRow&, CInstance* self, CInstance* other, int j) {
    RValue line = Stmt_CallExtension(self, "arduino_read_line", {Connection()});
    Store(self, other, j, Block_String(self, line));
}

}  // namespace

// words, labels (variable, default, kind), hint, hint key, palette text,
// keyword place, colouring step and form | run, form; in the order the
// family tries them. No phrase of the keyword table is the raw reading: a
// program writes it as the framed message's words with "_raw" after them,
// which the table's entry joins with them.
const std::vector<PhraseRow>& Arduino_Rows() {
    constexpr WordColour Red = WordColour::Red;
    constexpr BlockForm Value = BlockForm::Value;
    static const std::vector<PhraseRow> kRows = {
        {{cmd::OttieniConnessioneConArduino, {{"(PORTA:", 1, "not_set", ArgKind::Text}, {"(BAUD:", 2, "9600"}},
          "arduino = ottieni connessione con Arduino --> (PORTA:) (BAUD:)", nullptr,
          "Arduino = ottieni connessione con Arduino --> (PORTA: \"COM1\")", Red},
         Connect, Value},
        {{cmd::OttieniTestoDaArduino, {}, "nome_variabile = ottieni testo da Arduino", nullptr,
          "testo = ottieni testo da Arduino", Red},
         TakeMessage, Value},
        {{cmd::OttieniTestoDaArduinoRaw, {}}, ReadRaw, Value},
        {{cmd::InviaTestoAdArduino, {{"(TESTO:", 1, "Testo di prova - Nessun testo inserito", ArgKind::Text}},
          "invia testo ad Arduino --> (TESTO: \" \")", nullptr, "invia testo ad Arduino --> (TESTO: )", Red},
         Send, BlockForm::Statement},
    };
    return kRows;
}

bool Arduino_Takes(const StmtHead& head) { return Block_FindRow(Arduino_Rows(), head) != nullptr; }

RValue& kxl_Script_funzioni_arduino(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_funzioni_arduino", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    const int j = Block_StatementIndex(argc, args);
    const PhraseRow* row = Block_FindRow(Arduino_Rows(), Stmt_Head(self, j));
    if (!row) return result;
    row->run(row->row, self, other, j);
    Stmt_Set(self, g_var_exx, RValue(1));
    return result;
}
