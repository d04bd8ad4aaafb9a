// The run button's check: the calling instance holds the working text in
// `str` and the program to run in `original_str`; a refusal sets
// `fatal_error`, the warning for a missing loop section appends one to the
// program.
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/interpreter/prerun_checks.h"
#include "gamedata/asset_indices.h"
#include "runtime/core/instance.h"
#include "runtime/core/stack_trace.h"
#include "runtime/core/value.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/variable_access.h"

namespace {

// The editor's slide tabs, shown again by a refusal with sound.
constexpr int kObjectSlideTab = game_object::scheda;
// The sound a program's errors play.
constexpr int kErrorSound = game_sound::suono_errore;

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

RValue Member(CInstance* self, const NameIdRecord& variable) {
    RValue value;
    Variable_GetValueDirect(self, variable.id, ARRAY_INDEX_NONE, &value, false, false);
    return value;
}

void SetMember(CInstance* self, const NameIdRecord& variable, RValue value) {
    Variable_SetValueDirect(self, variable.id, ARRAY_INDEX_NONE, &value);
}

}  // namespace

RValue& kxl_Script_controllo_errori(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    StackTraceFrame frame("kxl_Script_controllo_errori", 0);
    ArrayOwnerScope owner;
    const std::string text = Member(self, g_var_str).CStrOrEmpty();
    std::string original = Member(self, g_var_original_str).CStrOrEmpty();
    // The network is asked only when the program needs it.
    const bool online = text.find("internet/") == std::string::npos ||
                        bool(CallBuiltin(g_fn_os_is_network_connected, self));
    const PreRunVerdict verdict = PreRun_Check(text, original, online);

    for (size_t k = 0; k < verdict.messages.size(); ++k) {
        const bool refusal = verdict.refused && k + 1 == verdict.messages.size();
        if (refusal && verdict.withSound) {
            if (bool(CallBuiltin(g_fn_instance_exists, self, {RValue(kObjectSlideTab)}))) {
                RValue shown(1);
                Variable_SetValueByIdChecked(kObjectSlideTab, g_var_visible.id, ARRAY_INDEX_NONE, &shown);
            }
            CallBuiltin(g_fn_audio_play_sound, self, {RValue(kErrorSound), RValue(1), RValue(false)});
        }
        CallBuiltin(g_fn_show_message, self, {Text(verdict.messages[k])});
    }
    if (verdict.refused) SetMember(self, g_var_fatal_error, RValue(1));
    if (verdict.loopAppended) SetMember(self, g_var_original_str, Text(original));
    return result;
}
