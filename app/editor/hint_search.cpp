// The signature hint: `suggerimenti` finds the function being called just
// before the code box's cursor and leaves its usage template in the editor's
// `suggerimento`. A search runs every hundred calls, at once after a typed
// ">" or a click, and again on every call while it keeps finding a hint, so
// the hint follows the cursor. Each pass looks at the stretch of code that
// ends one character further back, from just after the nearest ")", "}", "{"
// or "=" before it; the reach grows at each ":" or ")" the scan crosses, so a
// call's hint still shows while one of its later arguments is typed. The
// older `aggiungi_freccia`, which nothing calls, asks the same table (as it
// was before its latest rows) whether the phrase at the cursor still waits
// for its arrow.
#include <algorithm>
#include <string>

#include "app/compiled_code.h"
#include "app/editor/editor_screen.h"
#include "app/editor/hint_table.h"
#include "app/widgets/text_box.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"
#include "runtime/input/io_state.h"

namespace {

constexpr int kKeyShift = 16, kKeyOem102 = 226;
// The reach of a search: 30 characters, 30 more for each ":" or ")" crossed.
constexpr double kReachStep = 30, kReachMost = 150;
// A frame longer than this ends the search: the machine is struggling.
constexpr double kSlowFrame = 100000000;

// The code as the search reads it: a position below 1 reads the first
// character, one past the end reads nothing.
struct Code {
    std::u32string text;
    char32_t At(double position) const {
        if (text.empty()) return 0;
        const long p = position < 1 ? 1 : long(position);
        return p <= long(text.size()) ? text[size_t(p - 1)] : 0;
    }
};

bool Bounds(char32_t c) { return c == U')' || c == U'}' || c == U'{' || c == U'='; }

bool StopsAt(const Code& code, double q) {
    const char32_t c = code.At(q);
    if (c == U'{' || c == U'}' || c == U'=') return true;
    if (c == U'/' && code.At(q - 1) == U'/') return true;
    return c == U' ' && code.At(q - 1) == U'e' && code.At(q - 2) == U's';
}

bool Slow(CInstance* self) { return Rh_Number(Rh_GetBuiltin(self, g_var_delta_time)) > kSlowFrame; }

std::string UserFunctionHint(CInstance* box, const std::string& text) {
    const int count = int(Rh_Real(box, g_var_tot_funz_ctext));
    for (int f = 0; f < count; ++f) {
        const std::string name = Rh_String(Rh_Get(box, g_var_funzione_ctext, f));
        if (name.empty() || text.find(name) == std::string::npos) continue;
        const std::string hint = Rh_String(Rh_Get(box, g_var_suggerimento, f));
        return (name.find("ottieni") != std::string::npos ? "nome_variabile = " : "") + name + " --> " + hint;
    }
    return "";
}

// One search as both scripts make it. The current one examines the stretch
// ending one character further back at each pass and leaves the template
// found; the older one examines the same stretch, ending at the character
// after the cursor, at every pass, and only says that one was found.
enum class Search { Hint, Arrow };

void RunSearch(CInstance* self, Search kind) {
    const bool arrowCheck = kind == Search::Arrow;
    Rh_Set(self, g_var_sugg_time, RValue(Rh_Real(self, g_var_sugg_time) + 1));
    bool arrow = Rh_True(Rh_Call(self, g_fn_keyboard_check_pressed, {RValue(kKeyOem102)})) &&
                 Rh_True(Rh_Call(self, g_fn_keyboard_check, {RValue(kKeyShift)}));
    // Shift and that key is ">" on an Italian keyboard; other layouts type it
    // elsewhere, so the typed character counts too.
    for (int k = 0; k < g_IOTypedLength && !arrow; ++k) arrow = g_IOFrame.typedText[k] == '>';
    if (arrow || Rh_True(Rh_Call(self, g_fn_mouse_check_button_pressed, {RValue(1)}))) Rh_Set(self, g_var_sugg_time, RValue(101));
    if (!(Rh_Real(self, g_var_sugg_time) > (arrowCheck ? 1 : 100))) return;

    CInstance* box = Rh_InstanceOf(Rh_Get(self, g_var_box));
    if (!box) return;
    Rh_Set(self, g_var_suggerimento, Rh_Text(""));
    double sugg = -5, limit = kReachStep;
    const double cursor = Rh_Real(box, g_var_cursor_position);
    Rh_Set(self, g_var_vposition, RValue(cursor));
    const Code code{Tb_Decode(Rh_String(Rh_Get(self, g_var_message_box)))};
    auto keep = [&] {
        Rh_Set(self, g_var_sugg, RValue(sugg));
        Rh_Set(self, g_var_limit, RValue(limit));
    };
    while (cursor - 5 - sugg > 0 && sugg < limit) {
        const double q = cursor - sugg - 6;
        if (StopsAt(code, q)) return keep();
        sugg += 1;
        const char32_t before = code.At(q - 1);
        if (before == U':' || before == U')') limit = std::min(limit + kReachStep, kReachMost);
        if (Slow(self)) return keep();
        std::u32string stretch;
        // Past the end there is nothing to collect.
        const double end = arrowCheck ? cursor : q;
        for (double i = std::min(end, double(code.text.size())); i > 0 && !Bounds(code.At(i)); i -= 1)
            stretch.insert(stretch.begin(), code.At(i));
        const std::string text = Tb_Encode(stretch);
        Rh_Set(self, g_var_text, Rh_Text(text));
        if (arrowCheck && text.find('-') != std::string::npos) return keep();
        const char* usage = Hint_Template(text, arrowCheck ? HintTable::Older : HintTable::Current);
        const std::string found = usage ? std::string(usage) : UserFunctionHint(box, text);
        if (!found.empty()) {
            if (arrowCheck)
                Rh_Set(self, g_var_ok, RValue(1));
            else
                Rh_Set(self, g_var_suggerimento, Rh_Text(found));
            return keep();
        }
    }
    keep();
    Rh_Set(self, g_var_sugg_time, RValue(0));
}

}  // namespace

RValue& kxl_Script_suggerimenti(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    StackTraceFrame frame("kxl_Script_suggerimenti", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    RunSearch(self, Search::Hint);
    return result;
}

// Whether the phrase at the cursor is a known function still waiting for its
// arrow; nothing calls it.
RValue& kxl_Script_aggiungi_freccia(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    StackTraceFrame frame("kxl_Script_aggiungi_freccia", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    RunSearch(self, Search::Arrow);
    return result;
}
