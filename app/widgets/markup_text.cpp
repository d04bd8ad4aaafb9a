// Colour markup: "[$=" value "]" colours the piece of text behind it. A value
// of digits alone is a colour number, anything else names an asset whose
// index serves as the colour (-1, white, when none has the name). "#" and
// every other character are plain text, so one markup text is one line.
//
// A "[$=" with no "]" after it is consumed with the rest of the line: the
// renderer draws nothing more and the typewriter prefix keeps it whole, so a
// half-typed tag never shows as text.
#include "app/compiled_code.h"
#include "app/widgets/text_box.h"
#include "app/base/runhost_glue.h"
#include "runtime/core/stack_trace.h"

namespace {

const std::u32string kTagOpen = U"[$=";

bool OpensTag(const std::u32string& text, size_t at) { return text.compare(at, kTagOpen.size(), kTagOpen) == 0; }

bool AllDigits(const std::u32string& value) {
    for (char32_t c : value)
        if (c < U'0' || c > U'9') return false;
    return true;
}

}  // namespace

RValue& kxl_Script_draw_text_custom(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_draw_text_custom", 0);
    ArrayOwnerScope owner;
    const double x = Rh_Number(Tb_Argument(argc, args, 0)), y = Rh_Number(Tb_Argument(argc, args, 1));
    std::u32string rest = Tb_Decode(Rh_String(Tb_Argument(argc, args, 2)));
    const RValue remembered = Rh_Call(self, other, g_fn_draw_get_colour);
    std::u32string plain;
    double advance = 0;
    Rh_Set(self, g_var_str_height, RValue(0));
    Rh_Set(self, g_var_i, RValue(0));
    Rh_Call(self, other, g_fn_draw_set_alpha, {RValue(1)});
    while (!rest.empty()) {
        RValue colour = remembered;
        if (OpensTag(rest, 0)) {
            const size_t close = rest.find(U']');
            if (close == std::u32string::npos) break;  // an unclosed tag ends the line
            const std::u32string value = rest.substr(kTagOpen.size(), close - kTagOpen.size());
            rest.erase(0, close + 1);
            if (value.empty())
                colour = remembered;
            else if (AllDigits(value))
                colour = Rh_Call(self, other, g_fn_real, {Tb_Text(value)});
            else
                colour = RValue(Rh_Number(Rh_Call(self, other, g_fn_asset_get_index, {Tb_Text(value)})));
        }
        const size_t next = rest.find(kTagOpen);
        const std::u32string piece = next == std::u32string::npos ? rest : rest.substr(0, next);
        rest = next == std::u32string::npos ? std::u32string() : rest.substr(next);
        Rh_Call(self, other, g_fn_draw_set_colour, {colour});
        if (!piece.empty()) {
            Rh_Call(self, other, g_fn_draw_text_transformed,
                    {RValue(x + advance), RValue(y), Tb_Text(piece), RValue(1), RValue(1), RValue(0)});
            advance += Tb_Width(self, piece);
        }
        plain += piece;
        Rh_Set(self, g_var_i, RValue(Rh_Real(self, g_var_i) + 1));
    }
    const double height =
        Rh_Real(self, g_var_str_height) + Rh_Number(Rh_Call(self, other, g_fn_string_height, {Rh_Text("A")}));
    Rh_Call(self, other, g_fn_draw_set_colour, {remembered});
    result = Rh_Call(self, other, g_fn_array_create, {RValue(3), RValue(0)});
    Rh_Call(self, other, g_fn_array_set, {result, RValue(0), Tb_Text(plain)});
    Rh_Call(self, other, g_fn_array_set, {result, RValue(1), RValue(advance < 0 ? 0 : advance)});
    Rh_Call(self, other, g_fn_array_set, {result, RValue(2), RValue(height)});
    return result;
}

RValue& kxl_Script_string_typing_custom(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_string_typing_custom", 0);
    (void)other;
    const std::u32string text = Tb_Decode(Rh_String(Tb_Argument(argc, args, 0)));
    const double count = Rh_Number(Tb_Argument(argc, args, 1));
    const double length = double(text.size());
    double limit = count < length ? count : length;
    Rh_Set(self, g_var_temp_count, RValue(limit));
    // Scan positions count from 0: the character at the scan position is the
    // next one the prefix would take.
    size_t at = 0;
    while (double(at) < limit && at < text.size()) {
        if (OpensTag(text, at)) {
            const size_t close = text.find(U']', at + kTagOpen.size());
            const size_t end = close == std::u32string::npos ? text.size() : close + 1;
            limit += double(end - at);
            at = end;
        } else {
            ++at;
        }
    }
    if (limit <= 0)
        result = Rh_Text("");
    else
        result = Tb_Text(text.substr(0, limit >= length ? text.size() : size_t(limit)));
    return result;
}
