// The two small scripts the input engine leans on: the word characters of a
// text (a word runs over letters and digits, the accented letters of Italian
// included, never over the underscore), and a clamp that gives 0 for an empty
// range, so a text smaller than its box never scrolls.
#include "app/compiled_code.h"
#include "app/widgets/text_box.h"
#include "app/base/runhost_glue.h"
#include "runtime/core/compare.h"
#include "runtime/core/stack_trace.h"

RValue& kxl_Script_string_lettersdigits_universal(CInstance* self, CInstance* other, RValue& result, int argc,
                                                  RValue** args) {
    StackTraceFrame frame("kxl_Script_string_lettersdigits_universal", 0);
    (void)self, (void)other;
    const std::u32string text = Tb_Decode(Rh_String(Tb_Argument(argc, args, 0)));
    std::u32string kept;
    for (char32_t c : text)
        if (Tb_IsWordCharacter(c)) kept.push_back(c);
    result = Tb_Text(kept);
    return result;
}

RValue& kxl_Script_clamp2(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_clamp2", 0);
    RValue value = Tb_Argument(argc, args, 0), low = Tb_Argument(argc, args, 1), high = Tb_Argument(argc, args, 2);
    // Ordered within the maths epsilon; values that cannot be ordered do not
    // make the range empty.
    if (RValue_Compare(&high, &low, g_MathEpsilon, false) == COMPARE_LESS) {
        result = 0.0;
        return result;
    }
    result = Rh_Call(self, other, g_fn_clamp, {value, low, high});
    return result;
}
