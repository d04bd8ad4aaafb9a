// The scripts of object code and user functions as the program calls them:
// they read their inputs from the running instance's variables, run the
// passes and leave the results where the run controller and the elements
// read them.
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/interpreter/object_code.h"
#include "app/interpreter/object_code_script.h"
#include "app/interpreter/run_resources.h"
#include "app/interpreter/user_functions.h"
#include "gamedata/asset_indices.h"
#include "runtime/core/array.h"
#include "runtime/core/instance.h"
#include "runtime/core/object.h"
#include "runtime/core/stack_trace.h"
#include "runtime/core/value.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/variable_access.h"

namespace {

// The run controller, whose tables and token cache every element reads.
constexpr int kObjectRunController = game_object::main_code_ctrl;
// The editor screen, where a refused program sends the user back.
constexpr int kRoomEditor = game_room::Editor;
// Cache rows that the run controller empties when it starts.
constexpr int kCacheRows = 100;

RValue Text(const std::string& text) {
    RValue value;
    RValue_SetString(&value, text.c_str());
    return value;
}

RValue CallBuiltin(const NameIdRecord& function, CInstance* self, std::vector<RValue> args = {}) {
    RValue result;
    Builtin_Call(function.id, result, self, self, int(args.size()), args.data());
    return result;
}

RValue Member(QVObjectBase* object, const NameIdRecord& variable, int index = ARRAY_INDEX_NONE) {
    RValue value;
    Variable_GetValueDirect(object, variable.id, index, &value, false, false);
    return value;
}

void SetMember(QVObjectBase* object, const NameIdRecord& variable, RValue value, int index = ARRAY_INDEX_NONE) {
    Variable_SetValueDirect(object, variable.id, index, &value);
}

// A whole array of texts, made anew so no element of an earlier value stays.
void SetTexts(QVObjectBase* object, const NameIdRecord& variable, const std::vector<std::string>& texts) {
    SetMember(object, variable, RValue(0));
    for (int k = int(texts.size()) - 1; k >= 0; --k) SetMember(object, variable, Text(texts[size_t(k)]), k);
}

// The texts of an array variable, indices 0 to last; anything that is not
// a text reads as the empty text.
std::vector<std::string> Texts(QVObjectBase* object, const NameIdRecord& variable, int last) {
    std::vector<std::string> texts;
    RValue array = Member(object, variable);
    for (int k = 0; k <= last; ++k) {
        const RValue* element = RValue_ArrayElementPtr(&array, k);
        texts.push_back(element && element->Kind() == VALUE_STRING ? element->CStrOrEmpty() : "");
    }
    return texts;
}

int Length(QVObjectBase* object, const NameIdRecord& variable) {
    RValue array = Member(object, variable);
    return array.Kind() == VALUE_ARRAY ? Array_Length(array.pArray) : 0;
}

// One cache row: an array of the texts, stored as row r of the controller's
// token cache.
void SetCacheRow(CInstance* controller, int row, const std::vector<std::string>& texts) {
    RValue cells = CallBuiltin(g_fn_array_create, controller, {RValue(int(texts.size())), Text("")});
    for (size_t k = 0; k < texts.size(); ++k)
        CallBuiltin(g_fn_array_set, controller, {cells, RValue(int(k)), Text(texts[k])});
    SetMember(controller, g_var_tok_ogg, cells, row);
}

}  // namespace

void ObjectCode_PublishBlocks(CInstance* controller, const ObjectBlocks& blocks) {
    SetTexts(controller, g_var_ogg, blocks.ogg);
    SetTexts(controller, g_var_contenuto_ogg, blocks.contenutoOgg);
    SetMember(controller, g_var_tot_ogg, RValue(blocks.totOgg));
    // The controller starts each run with rows 0 to 99 of the token cache
    // empty; a block past them gets an empty row of its own.
    for (int row = kCacheRows; row < blocks.totOgg; ++row) SetCacheRow(controller, row, {"", ""});
}

RValue& kxl_Script_parsing_codice_oggetto(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    StackTraceFrame frame("kxl_Script_parsing_codice_oggetto", 0);
    ArrayOwnerScope owner;
    std::string message = Member(self, g_var_message).CStrOrEmpty();
    const std::vector<std::string> words = Texts(self, g_var_tok_p, int(Member(self, g_var_ap)));
    const ObjectBlocks blocks = ObjectBlocks_Extract(message, words);
    ObjectCode_PublishBlocks(self, blocks);
    SetMember(self, g_var_message, Text(message));
    return result;
}

RValue& kxl_Script_parsing_funzioni_personalizzate(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    StackTraceFrame frame("kxl_Script_parsing_funzioni_personalizzate", 0);
    ArrayOwnerScope owner;
    std::string message = Member(self, g_var_message).CStrOrEmpty();
    std::vector<std::string> words = Texts(self, g_var_tok_p, int(Member(self, g_var_ap)));
    const UserFunctionPass pass = UserFunctions_Expand(message, words);
    ObjectCode_PublishFunctions(self, pass);
    SetMember(self, g_var_message, Text(message));
    SetTexts(self, g_var_tok_p, words);
    SetMember(self, g_var_ap, RValue(int(words.size()) - 1));
    return result;
}

void ObjectCode_PublishFunctions(CInstance* self, const UserFunctionPass& pass) {
    std::vector<std::string> names(1), bodies(1);
    for (const UserFunction& function : pass.functions) {
        names.push_back(function.name);
        bodies.push_back(function.body);
    }
    names.push_back("not_set");
    bodies.push_back("");
    SetTexts(self, g_var_funzione, names);
    SetTexts(self, g_var_contenuto_funzione, bodies);
    SetMember(self, g_var_tot_funzioni_pers, RValue(int(pass.functions.size()) + 1));
}

RValue& kxl_Script_tokenization_obj(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_tokenization_obj", 0);
    ArrayOwnerScope owner;
    const int row = argc > 0 ? int(RValue_ToReal(args[0])) : 0;
    const int header = int(Member(self, g_var_i));

    std::vector<std::string> keywords;
    RValue table;
    Variable_GetValueDirect(g_GlobalObject, g_var_ctrl_keyword.id, ARRAY_INDEX_NONE, &table, false, false);
    if (table.Kind() == VALUE_ARRAY)
        for (int k = 0; k < Array_Length(table.pArray); ++k)
            keywords.push_back(Array_ElementAt(table.pArray, k)->CStrOrEmpty());
    std::vector<std::string> externalNames;
    const int imported = int(Member(self, g_var_tot_funzioni_esterne));
    for (int k = 1; k <= imported; ++k) {
        RValue entry = Member(self, g_var_funzione_esterna, k);
        const RValue* name = RValue_ArrayElementPtr(&entry, 0);
        if (name && name->Kind() == VALUE_STRING) externalNames.push_back(name->CStrOrEmpty());
    }

    ObjectCodeTokens code = ObjectCode_Tokenize(Member(self, g_var_message).CStrOrEmpty(), keywords, externalNames, [&] {
        CallBuiltin(g_fn_show_message, self, {Text("Errore: non si può dividere per zero!")});
        CallBuiltin(g_fn_room_goto, self, {RValue(kRoomEditor)});
    });
    if (code.particles) {
        RValue on(1);
        Variable_SetValueDirect(g_GlobalObject, g_var_particelle.id, ARRAY_INDEX_NONE, &on);
    }
    SetTexts(self, g_var_tok_var_name, {""});

    // The block's section words count from the element's header on.
    if (code.inizia) SetMember(self, g_var_INIZIA, RValue(header + *code.inizia));
    if (code.disegna) SetMember(self, g_var_DISEGNA, RValue(header + *code.disegna));
    // The element holds the very text records of the cache row, as every
    // later element of its code copies them: one copy of the code's texts
    // for all its elements, each element's token cells its own.
    RValue cached;
    if (!code.tokens.empty())
        if (QVObjectBase* controller = Variable_ResolveTarget(kObjectRunController)) {
            SetCacheRow(static_cast<CInstance*>(controller), row, code.tokens);
            cached = Member(controller, g_var_tok_ogg, row);
        }
    const bool shared = cached.Kind() == VALUE_ARRAY && Array_Length(cached.pArray) == int(code.tokens.size());
    for (int k = int(code.tokens.size()) - 1; k >= 0; --k)
        SetMember(self, g_var_tok, shared ? *Array_ElementAt(cached.pArray, k) : Text(code.tokens[size_t(k)]),
                  header + k);

    const int totale = Length(self, g_var_tok) - 1;
    SetMember(self, g_var_totale_tok, RValue(totale));
    // The slots start empty: the pictures they named are freed, not left behind.
    RunResources_FreeAllOf(self, RunResource::Surface);
    for (int t = totale - 1; t >= 1; --t) {
        SetMember(self, g_var_mem_argn, RValue(0), t);
        SetMember(self, g_var_pixel_art, Text(""), t);
        SetMember(self, g_var_pixel_surf, RValue(-4), t);
    }
    return result;
}
