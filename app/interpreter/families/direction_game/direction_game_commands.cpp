// The direction game's statements: start the game, queue the character's
// moves and colour it. The game itself lives in its objects (the controller
// builds the board and the character, the character walks its queue); this
// family only creates the controller and writes the character's variables.
//
// A move or colour statement that has run marks its own command token, so
// that no family recognises it again for the rest of the run: written in
// the loop section it queues its move once. Before the game has started
// (no character) it does nothing and stays unmarked, so it queues its move
// on the first frame the character exists.
#include <string>
#include <string_view>

#include "app/interpreter/command_block.h"
#include "app/interpreter/family_guards.h"
#include "app/interpreter/expressions.h"
#include "app/interpreter/families/elements/element_commands.h"
#include "gamedata/asset_indices.h"
#include "runtime/core/instance.h"
#include "runtime/core/stack_trace.h"
#include "runtime/script/instance_select.h"

namespace {

constexpr int kObjectGameController = game_object::gioco_movimento_ctrl;
constexpr int kObjectCharacter = game_object::player_mov;

struct Move {
    std::string_view phrase;
    const char* word;
};
constexpr Move kMoves[] = {
    {"muovi_a_destra", "destra"},
    {"muovi_a_sinistra", "sinistra"},
    {"muovi_in_basso", "giu"},
    {"muovi_in_alto", "su"},
};

struct Colouring {
    std::string_view phrase;
    const NameIdRecord& variable;
    double fallback;
};
const Colouring kColourings[] = {
    {"cambia_colore_del_corpo_del_personaggio", g_var_colore, 16711680},
    {"cambia_colore_degli_occhi_del_personaggio", g_var_colore_occhi, 16776960},
};

void Deactivate(CInstance* self, int j) {
    Stmt_SetElement(self, g_var_tok, j, Stmt_Text(std::string(kQueuedMoveMark) + std::string(Stmt_Tok(self, j))));
}

void QueueMove(CInstance* self, CInstance* other, int j, CInstance* character, const char* word) {
    const ElemArguments a = Elem_ReadArguments(self, other, j, false);
    // The count may be an expression with the program's variables.
    RValue count = Stmt_Call(kxl_Script_calculate_string, self, other, {Stmt_Text(a.Get("(CASELLE:", "100"))});
    const int n = int(Stmt_Number(character, g_var_tot_ordini));
    Stmt_SetElement(character, g_var_direzione, n, Stmt_Text(word));
    Stmt_SetElement(character, g_var_caselle, n, RValue(Expr_StringIsReal(count)));
    Stmt_Set(character, g_var_tot_ordini, RValue(n + 1));
    Deactivate(self, j);
}

// The colour as written: colour names are numbers already after the
// tokenizer, and nothing is evaluated.
void SetColour(CInstance* self, CInstance* other, int j, CInstance* character, const Colouring& colouring) {
    const ElemArguments a = Elem_ReadArguments(self, other, j, false);
    RValue colour(colouring.fallback);
    if (a.Has("(COLORE:")) {
        const std::string written = a.Get("(COLORE:", "");
        double number = 0;
        colour = Stmt_TryReal(Stmt_Text(written), &number) ? RValue(number) : Stmt_Text(written);
    }
    Stmt_Set(character, colouring.variable, colour);
    Deactivate(self, j);
}

constexpr std::string_view kUseGame = "usa_gioco_delle_direzioni";

bool RunCommand(CInstance* self, CInstance* other, int j) {
    const std::string_view first = Stmt_Tok(self, j);
    if (first == kUseGame) {
        if (Instance_FirstOfObject(kObjectGameController)) return false;
        Stmt_Call(kxl_Script_instance_create, self, other, {RValue(0), RValue(0), RValue(kObjectGameController)});
        return true;
    }
    CInstance* character = Instance_FirstOfObject(kObjectCharacter);
    if (!character || !Elem_Live(character)) return false;
    for (const Move& move : kMoves)
        if (first == move.phrase) return QueueMove(self, other, j, character, move.word), true;
    for (const Colouring& colouring : kColourings)
        if (first == colouring.phrase) return SetColour(self, other, j, character, colouring), true;
    return false;
}

}  // namespace

bool DirectionGame_Takes(const StmtHead& head) {
    if (head.first == kUseGame) return true;
    for (const Move& move : kMoves)
        if (head.first == move.phrase) return true;
    for (const Colouring& colouring : kColourings)
        if (head.first == colouring.phrase) return true;
    return false;
}

// The direction game's family: offered every statement start at j.
RValue& kxl_Script_funzioni_giochi_extra(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_funzioni_giochi_extra", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    const int j = Block_StatementIndex(argc, args);
    if (!DirectionGame_Takes(Stmt_Head(self, j))) return result;
    // Its phrase is the family's even where it has nothing to do (the game
    // started already, or no character to move).
    Stmt_NoteTaken();
    if (RunCommand(self, other, j)) Stmt_Set(self, g_var_exx, RValue(1));
    return result;
}
