// The virtual-key family, `funzioni_sui_tasti_virtuali`: on-screen keys
// made, queried and removed by name, and key classes, named sets of
// settings that later keys take over. Names stay exactly as written, so a
// key made with a quoted name is found only by that quoted name. A class
// holds each setting as written, never evaluated: a key made from it
// evaluates the settings anew, with the program's variables as they stand.
#include <string>
#include <vector>

#include "app/interpreter/command_block.h"
#include "app/interpreter/family_guards.h"
#include "app/interpreter/families/interface/interface_commands.h"
#include "gamedata/asset_indices.h"
#include "runtime/core/chash.h"
#include "runtime/core/stack_trace.h"

namespace {

constexpr int kObjectKeyClass = game_object::classe_tasto;
constexpr double kSilver = 12632256;

const NameIdRecord* const kArgs[10] = {&g_var_arg0, &g_var_arg1, &g_var_arg2, &g_var_arg3, &g_var_arg4,
                                       &g_var_arg5, &g_var_arg6, &g_var_arg7, &g_var_arg8, &g_var_arg9};
// The key's labels in the order the walk tests them, each into arg1..arg9.
const char* const kLabels[10] = {nullptr,           "(NOME:",          "(X:",           "(Y:",
                                 "(ETICHETTA:",     "(COLORE_SFONDO:", "(COLORE_TESTO:", "(TRASPARENZA:",
                                 "(ALTEZZA:",       "(LARGHEZZA:"};
// A class's variable for each setting arg2..arg9.
const NameIdRecord* const kClassSettings[10] = {nullptr,         nullptr,      &g_var_xx,    &g_var_yy,
                                                &g_var_etichetta, &g_var_blend, &g_var_colore_testo, &g_var_alpha,
                                                &g_var_yscale,   &g_var_xscale};

std::string TextOf(const RValue& value) {
    return value.Kind() == VALUE_STRING ? std::string(Stmt_TextOf(&value)) : "";
}
std::string MemberText(CInstance* instance, const NameIdRecord& variable) {
    const RValue* held = Stmt_Member(instance, variable);
    return held ? TextOf(*held) : "";
}

std::vector<CInstance*> InstancesOf(CInstance* self, int object) {
    std::vector<CInstance*> found;
    const RValue count = Stmt_Builtin(g_fn_instance_number, self, {RValue(object)});
    for (int n = 0; n < int(RValue_ToReal(&count)); ++n) {
        const RValue id = Stmt_Builtin(g_fn_instance_find, self, {RValue(object), RValue(n)});
        if (CInstance* instance = Instance_FindById(RValue_ToInt32(&id))) found.push_back(instance);
    }
    return found;
}

RValue RandomName(CInstance* self) {
    const RValue drawn = Block_String(self, Stmt_Builtin(g_fn_random, self, {RValue(9999)}));
    return Stmt_Text("senza nome " + std::string(Stmt_TextOf(&drawn)));
}

// A class leaves a setting unset with "*", and its colours with the
// class defaults themselves.
bool ClassGives(const RValue* held, int slot) {
    if (!held) return false;
    if (slot == 5 || slot == 6) {
        if (held->Kind() == VALUE_STRING) return true;
        return RValue_ToReal(held) != (slot == 5 ? kSilver : 0);
    }
    return !(held->Kind() == VALUE_STRING && Stmt_TextOf(held) == "*");
}

void FillDefaults(CInstance* self, RValue held[10], bool keyClass) {
    held[1] = RandomName(self);
    const char* const keyDefaults[10] = {nullptr, nullptr, "150", "100", "?", nullptr, nullptr, "1", "75", "150"};
    for (int k = 2; k <= 9; ++k) held[k] = keyClass ? Stmt_Literal("*") : Stmt_Literal(keyDefaults[k]);
    held[5] = RValue(kSilver);
    held[6] = RValue(0.0);
}

int WalkKeyLabels(CInstance* self, CInstance* other, int j, RValue held[10]) {
    const int count = Block_WalkLabels(self, other, j, BlockForm::Statement, [&](BlockLabelToken token, int at) {
        for (int k = 1; k <= 9; ++k)
            if (token == kLabels[k]) held[k] = Stmt_TokValue(self, at);
    });
    Stmt_Set(self, g_var_fai, RValue(Block_FaiAfter(count, BlockForm::Statement)));
    return count;
}

// A class's settings, then the explicit labels: a label beats its class, a
// later class the earlier one for what it gives.
void CreateKey(CInstance* self, CInstance* other, int j) {
    RValue held[10];
    FillDefaults(self, held, false);
    Block_WalkLabels(self, other, j, BlockForm::Statement, [&](BlockLabelToken token, int at) {
        if (token != "(CLASSE:") return;
        const std::string name = TextOf(Stmt_TokValue(self, at));
        RValue given[10];
        bool marked[10] = {};
        for (CInstance* keyClass : InstancesOf(self, kObjectKeyClass)) {
            if (MemberText(keyClass, g_var_nome) != name) continue;
            for (int k = 2; k <= 9; ++k) {
                const RValue* setting = Stmt_Member(keyClass, *kClassSettings[k]);
                if (!ClassGives(setting, k)) continue;
                given[k] = *setting;
                marked[k] = true;
            }
        }
        for (int k = 2; k <= 9; ++k)
            if (marked[k]) held[k] = given[k];
    });
    WalkKeyLabels(self, other, j, held);
    for (int k = 1; k <= 9; ++k) Stmt_Set(self, *kArgs[k], held[k]);

    const RValue created = Stmt_Call(kxl_Script_instance_create, self, other,
                                     {RValue(0), RValue(0), RValue(double(kObjectVirtualKey))});
    Stmt_Set(self, g_var__new_tasto, created);
    if (CInstance* key = Instance_FindById(RValue_ToInt32(&created))) {
        const BlockArgs a(self, other, j);
        Stmt_Set(key, g_var_nome, held[1]);
        Stmt_SetBuiltin(key, g_var_x, a.Number(2));
        Stmt_SetBuiltin(key, g_var_y, a.Number(3));
        Stmt_Set(key, g_var_etichetta, Stmt_Text(Stmt_ReplaceAll(TextOf(held[4]), "\"", "")));
        Stmt_Set(key, g_var_colore_testo, RValue(a.Number(6)));
        Stmt_SetBuiltin(key, g_var_image_alpha, a.Number(7));
        Stmt_SetBuiltin(key, g_var_image_blend, a.Number(5));
        Stmt_SetBuiltin(key, g_var_image_xscale, a.Number(9));
        Stmt_SetBuiltin(key, g_var_image_yscale, a.Number(8));
    }
    Stmt_Set(self, g_var_exx, RValue(1));
}

void CreateClass(CInstance* self, CInstance* other, int j) {
    RValue held[10];
    FillDefaults(self, held, true);
    WalkKeyLabels(self, other, j, held);
    for (int k = 1; k <= 9; ++k) Stmt_Set(self, *kArgs[k], held[k]);
    const RValue created = Stmt_Call(kxl_Script_instance_create, self, other,
                                     {RValue(0), RValue(0), RValue(double(kObjectKeyClass))});
    Stmt_Set(self, g_var__new_classe_tasto, created);
    if (CInstance* keyClass = Instance_FindById(RValue_ToInt32(&created))) {
        Stmt_Set(keyClass, g_var_nome, held[1]);
        for (int k = 2; k <= 9; ++k) Stmt_Set(keyClass, *kClassSettings[k], held[k]);
    }
    Stmt_Set(self, g_var_exx, RValue(1));
}

void KeyState(CInstance* self, CInstance* other, int j) {
    RValue name = Stmt_Literal("senza nome");
    const int count = Block_WalkLabels(self, other, j, BlockForm::Value, [&](BlockLabelToken token, int at) {
        if (token == "(NOME:") name = Stmt_TokValue(self, at);
    });
    Stmt_Set(self, g_var_fai, RValue(Block_FaiAfter(count, BlockForm::Value)));
    Stmt_Set(self, g_var_arg1, name);
    RValue state = Stmt_Literal("");
    for (CInstance* key : InstancesOf(self, kObjectVirtualKey))
        if (MemberText(key, g_var_nome) == TextOf(name))
            if (const RValue* held = Stmt_Member(key, g_var_stato)) state = *held;
    Stmt_Set(self, g_var_output_result, state);
    Stmt_Call(kxl_Script_aggiorna_variabile_tramite_funzione, self, other, {RValue(j)});
    Stmt_Set(self, g_var_exx, RValue(1));
}

void DestroyKeys(CInstance* self, CInstance* other, int j) {
    RValue name = RandomName(self);
    const int count = Block_WalkLabels(self, other, j, BlockForm::Statement, [&](BlockLabelToken token, int at) {
        if (token == "(NOME:") name = Stmt_TokValue(self, at);
    });
    Stmt_Set(self, g_var_fai, RValue(Block_FaiAfter(count, BlockForm::Statement)));
    Stmt_Set(self, g_var_arg1, name);
    for (CInstance* key : InstancesOf(self, kObjectVirtualKey))
        if (MemberText(key, g_var_nome) == TextOf(name)) Stmt_Builtin(g_fn_instance_destroy, key, {});
    Stmt_Set(self, g_var_exx, RValue(1));
}

}  // namespace

// Most statements leave here, after two substring searches.
bool VirtualKeys_Takes(const StmtHead& head) { return Guard_Mentions(head, "tast"); }

RValue& kxl_Script_funzioni_sui_tasti_virtuali(CInstance* self, CInstance* other, RValue& result, int argc,
                                               RValue** args) {
    StackTraceFrame frame("kxl_Script_funzioni_sui_tasti_virtuali", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    const int j = Block_StatementIndex(argc, args);
    if (!VirtualKeys_Takes(Stmt_Head(self, j))) return result;
    const std::string_view first = Stmt_Tok(self, j);
    if (first == "crea_tasto_virtuale") CreateKey(self, other, j);
    else if (first == "crea_classe_di_tasti") CreateClass(self, other, j);
    else if (Stmt_Tok(self, j + 1) == "f=" && Stmt_Tok(self, j + 2) == "ottieni_stato_tasto_virtuale") KeyState(self, other, j);
    else if (first == "distruggi_tasto_virtuale") DestroyKeys(self, other, j);
    return result;
}
