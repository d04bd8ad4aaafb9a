// The web block list: `websafe_ctrl` fills its `url` array at every start of
// a run, before any statement of the program, and `websafe_url` tests a
// picture address against it before the picture is fetched.
#include <algorithm>
#include <cctype>
#include <string>

#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/base/game_indices.h"
#include "app/base/runhost_glue.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

const char* const kBlockList[] = {
#define WEBSAFE_ENTRY(text) text,
#include "app/base/websafe_list.def"
#undef WEBSAFE_ENTRY
};

}  // namespace

APP_EVENT(kxl_Object_websafe_ctrl_Create_0) {
    ArrayOwnerScope owner;
    Rh_Set(self, g_var_a, RValue(1));
    for (const char* entry : kBlockList) {
        const int a = int(Rh_Real(self, g_var_a));
        Rh_Set(self, g_var_url, Rh_Text(entry), a);
        Rh_Set(self, g_var_a, RValue(a + 1));
    }
    // Lists of earlier versions, no longer read.
    for (const char* old : {"bltmp.txt", "black_list_aggiornata.txt", "black_list.txt"})
        if (Rh_True(Rh_Call(self, other, g_fn_file_exists, {Rh_Text(old)}))) Rh_Call(self, other, g_fn_file_delete, {Rh_Text(old)});
}

// Every entry is lower case: the address is compared in lower case too, so
// capitals cannot carry a blocked word or host past the list.
RValue& kxl_Script_websafe_url(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_websafe_url", 0);
    ArrayOwnerScope owner;
    std::string address = argc > 0 && args[0] ? Rh_String(*args[0]) : "";
    std::transform(address.begin(), address.end(), address.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    CInstance* list = Rh_InstanceOf(Rh_Call(self, other, g_fn_instance_find, {RValue(double(kObjectWebsafeCtrl)), RValue(0)}));
    RValue url = list ? Rh_Get(list, g_var_url) : RValue();
    const int length = url.Kind() == VALUE_ARRAY ? Array_Length(url.pArray) : 0;
    result = 1.0;
    int webs = 1;
    for (; webs < length; ++webs) {
        Rh_Set(self, g_var_webs, RValue(webs));
        const RValue* entry = Array_ElementAt(url.pArray, webs);
        const std::string text = entry->Kind() == VALUE_STRING ? entry->CStrOrEmpty() : "";
        if (!text.empty() && address.find(text) != std::string::npos) {
            result = 0.0;
            return result;
        }
    }
    Rh_Set(self, g_var_webs, RValue(webs));
    return result;
}
