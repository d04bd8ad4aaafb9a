// The direction game's statements: start the game, queue the character's
// moves and colour it. The game itself lives in its objects (the controller
// builds the board and the character, the character walks its queue); this
// family only creates the controller and writes the character's variables.
//
// A move or colour statement that has run is noted so (Stmt_NoteDoneOnce),
// and the family passes it by for the rest of the run, as no family took
// it: written in the loop section it queues its move once. Before the game
// has started (no character) it does nothing and is not noted, so it queues
// its move on the first frame the character exists.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/interpreter/command_block.h"
#include "app/interpreter/command_rows.h"
#include "app/interpreter/families/direction_game/direction_game_rows.h"
#include "app/interpreter/family_guards.h"
#include "app/interpreter/expressions.h"
#include "app/interpreter/families/elements/element_commands.h"
#include "app/interpreter/statement_once.h"
#include "gamedata/asset_indices.h"
#include "runtime/core/instance.h"
#include "runtime/core/stack_trace.h"
#include "runtime/script/instance_select.h"

namespace {

constexpr int kObjectGameController = game_object::gioco_movimento_ctrl;
constexpr int kObjectCharacter = game_object::player_mov;

constexpr int L = kArgByLabel;
constexpr WordColour Red = WordColour::Red;

// A move: its language row and the word the character's queue holds. The
// labels are read by their text, CASELLE's default from the row.
struct Move {
    CommandRow row;
    const char* word;
    std::string token = Command_Token(row);
};
// A colouring: its row (COLORE's default is the colour a statement without
// one gives) and the character's variable it writes.
struct Colouring {
    CommandRow row;
    const NameIdRecord& variable;
    std::string token = Command_Token(row);
};

// words, labels read, hint, hint key, palette text (the game's own
// buttons), keyword place, colouring step and form, the colouring's text,
// the palette item, the keyword entry. The positions in the words are
// joined before the keyword table is applied ("in_alto"), and so are the
// connectives of the colourings.
const std::vector<Move>& Moves() {
    static const std::vector<Move> kMoves = {
        {{cmd::MuoviADestra, {{"(CASELLE:", L, "100"}}, nullptr, nullptr, "muovi a destra --> (CASELLE: 1)",
          Red, "muovi [$=16711680]a destra[$=0]", nullptr, "muovi a_destra"},
         "destra"},
        {{cmd::MuoviASinistra, {{"(CASELLE:", L, "100"}}, nullptr, nullptr, "muovi a sinistra --> (CASELLE: 1)", Red, "muovi [$=16711680]a sinistra[$=0]", nullptr, "muovi a_sinistra"},
         "sinistra"},
        {{cmd::MuoviInBasso, {{"(CASELLE:", L, "100"}}, nullptr, nullptr, "muovi in basso --> (CASELLE: 1)",
          Red, "muovi [$=16711680]in basso[$=0]", nullptr, "muovi in_basso"},
         "giu"},
        {{cmd::MuoviInAlto, {{"(CASELLE:", L, "100"}}, nullptr, nullptr, "muovi in alto --> (CASELLE: 1)", Red,
          "muovi [$=16711680]in alto[$=0]", nullptr, "muovi in_alto"},
         "su"},
    };
    return kMoves;
}

const std::vector<Colouring>& Colourings() {
    static const std::vector<Colouring> kColourings = {
        {{cmd::CambiaColoreDelCorpoDelPersonaggio, {{"(COLORE:", L, "16711680", ArgKind::Colour}}, nullptr, nullptr,
          "cambia colore del corpo del personaggio --> (COLORE: azzurro)", Red,
          "cambia colore[$=16711935] del [$=0]corpo[$=16711935] del [$=0]personaggio", nullptr,
          "cambia colore_del_corpo_del_personaggio"},
         g_var_colore},
        {{cmd::CambiaColoreDegliOcchiDelPersonaggio, {{"(COLORE:", L, "16776960", ArgKind::Colour}}, nullptr, nullptr,
          "cambia colore degli occhi del personaggio --> (COLORE: giallo)", Red,
          "cambia colore degli occhi[$=16711935] del [$=0]personaggio", nullptr,
          "cambia colore degli occhi_del_personaggio"},
         g_var_colore_occhi},
    };
    return kColourings;
}

const CommandRow& UseGameRow() {
    static const CommandRow kRow = {cmd::UsaGiocoDelleDirezioni, {}, nullptr, nullptr, nullptr, Red};
    return kRow;
}

const char* DefaultOf(const CommandRow& row, std::string_view label) { return Command_Arg(row, label)->defaultText; }

void NoteRan(CInstance* self, int j) { Stmt_NoteDoneOnce(self, j, StmtOnce::GameCommandRan); }

void QueueMove(CInstance* self, CInstance* other, int j, CInstance* character, const Move& move) {
    const ElemArguments a = Elem_ReadArguments(self, other, j, false);
    // The count may be an expression with the program's variables.
    RValue count =
        Stmt_Call(kxl_Script_calculate_string, self, other, {Stmt_Text(a.Get("(CASELLE:", DefaultOf(move.row, "(CASELLE:")))});
    const int n = int(Stmt_Number(character, g_var_tot_ordini));
    Stmt_SetElement(character, g_var_direzione, n, Stmt_Text(move.word));
    Stmt_SetElement(character, g_var_caselle, n, RValue(Expr_StringIsReal(count)));
    Stmt_Set(character, g_var_tot_ordini, RValue(n + 1));
    NoteRan(self, j);
}

// The colour as written: colour names are numbers already after the
// tokenizer, and nothing is evaluated.
void SetColour(CInstance* self, CInstance* other, int j, CInstance* character, const Colouring& colouring) {
    const ElemArguments a = Elem_ReadArguments(self, other, j, false);
    RValue colour(std::strtod(DefaultOf(colouring.row, "(COLORE:"), nullptr));
    if (a.Has("(COLORE:")) {
        const std::string written = a.Get("(COLORE:", "");
        double number = 0;
        colour = Stmt_TryReal(Stmt_Text(written), &number) ? RValue(number) : Stmt_Text(written);
    }
    Stmt_Set(character, colouring.variable, colour);
    NoteRan(self, j);
}

const std::string& UseGame() {
    static const std::string kToken = Command_Token(UseGameRow());
    return kToken;
}

bool RunCommand(CInstance* self, CInstance* other, int j) {
    const std::string_view first = Stmt_Tok(self, j);
    if (first == UseGame()) {
        if (Instance_FirstOfObject(kObjectGameController)) return false;
        Stmt_Call(kxl_Script_instance_create, self, other, {RValue(0), RValue(0), RValue(kObjectGameController)});
        return true;
    }
    CInstance* character = Instance_FirstOfObject(kObjectCharacter);
    if (!character || !Elem_Live(character)) return false;
    for (const Move& move : Moves())
        if (first == move.token) return QueueMove(self, other, j, character, move), true;
    for (const Colouring& colouring : Colourings())
        if (first == colouring.token) return SetColour(self, other, j, character, colouring), true;
    return false;
}

}  // namespace

const std::vector<const CommandRow*>& DirectionGame_Rows() {
    static const std::vector<const CommandRow*> kRows = [] {
        std::vector<const CommandRow*> rows = {&UseGameRow()};
        for (const Move& move : Moves()) rows.push_back(&move.row);
        for (const Colouring& colouring : Colourings()) rows.push_back(&colouring.row);
        return rows;
    }();
    return kRows;
}

bool DirectionGame_Takes(const StmtHead& head) {
    if (head.first == UseGame()) return true;
    for (const Move& move : Moves())
        if (head.first == move.token) return true;
    for (const Colouring& colouring : Colourings())
        if (head.first == colouring.token) return true;
    return false;
}

// The direction game's family: offered every statement start at j.
RValue& kxl_Script_funzioni_giochi_extra(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_funzioni_giochi_extra", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    const int j = Block_StatementIndex(argc, args);
    if (!DirectionGame_Takes(Stmt_Head(self, j)) || Stmt_DoneOnce(self, j, StmtOnce::GameCommandRan)) return result;
    // Its phrase is the family's even where it has nothing to do (the game
    // started already, or no character to move).
    Stmt_NoteTaken();
    if (RunCommand(self, other, j)) Stmt_Set(self, g_var_exx, RValue(1));
    return result;
}
