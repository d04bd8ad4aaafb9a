#include "app/runhost/element_texts.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "app/base/runhost_glue.h"
#include "app/compiled_code.h"
#include "app/interpreter/element_properties.h"
#include "app/interpreter/expressions.h"
#include "runtime/core/array.h"
#include "runtime/core/value.h"
#include "runtime/core/value_print.h"

namespace {

// The text of a number, kept for the numbers with decimals last written:
// writing one out costs hundreds of instructions, and every element writes
// its scales, its alpha and the like on every draw. Integers, which are
// quick to write, do not take up its rows. The events run on the main
// thread alone.
class NumberTexts {
public:
    std::string_view Of(double number) {
        if (number > -1e15 && number < 1e15 && number == double(int64_t(number))) return Written(number);
        uint64_t bits;
        std::memcpy(&bits, &number, sizeof bits);
        Row& row = m_rows[(bits * 0x9E3779B97F4A7C15ull) >> (64 - kRowBits)];
        if (row.length > 0 && row.bits == bits) return {row.text, row.length};
        const std::string_view text = Written(number);
        if (text.size() <= sizeof row.text) {
            row.bits = bits;
            row.length = uint8_t(text.size());
            std::memcpy(row.text, text.data(), text.size());
        }
        return text;
    }

private:
    static constexpr int kRowBits = 8;
    struct Row {
        uint64_t bits = 0;
        uint8_t length = 0;  // 0: empty (no number is written as no text)
        char text[23];
    };
    std::string_view Written(double number) { return {m_written, RValue_NumberText(number, m_written)}; }

    Row m_rows[1 << kRowBits];
    char m_written[PRINTED_NUMBER_SIZE];
};
NumberTexts g_numberTexts;

// The text `string` gives a value; a number's from the table above. The
// view holds until the next call.
std::string_view TextOf(const RValue& value, std::string& other) {
    if (value.Kind() == VALUE_NUMBER) return g_numberTexts.Of(value.val);
    other = Rh_String(value);
    return other;
}

// Whether a value is a text, and this one, whole.
bool Holds(const RValue* value, std::string_view text) {
    return value && value->Kind() == VALUE_STRING && value->pRefString && value->pRefString->m_text &&
           std::string_view(value->pRefString->m_text, value->pRefString->Length()) == text;
}

const ElementProperty* DrawnProperty(std::string_view label) {
    for (const ElementProperty& property : kElementProperties)
        if (property.refresh == PropertyRefresh::EveryDraw && label == property.label) return &property;
    return nullptr;
}

}  // namespace

void ElementTexts_SetText(CInstance* self, const NameIdRecord& variable, int index, std::string_view text) {
    if (!Holds(Rh_Own(self, variable, index), text))
        Rh_Set(self, variable, Rh_Text(std::string(text)), index);
}

double ElementTexts_NumberIn(CInstance* self, const NameIdRecord& variable, int index) {
    const RValue* held = Rh_Own(self, variable, index);
    return Expr_StringIsReal(held ? *held : Rh_Get(self, variable, index));
}

RValue ElementTexts_TimerSeconds(CInstance* self, const NameIdRecord& timer) {
    const RValue frames = Rh_Get(self, timer);
    if (frames.Kind() == VALUE_STRING && std::strcmp(frames.CStrOrEmpty(), "*") == 0) return frames;
    return RValue(Expr_StringIsReal(frames) / kElementStepsPerSecond);
}

void ElementTexts_Mirror(CInstance* self) {
    const std::pair<const NameIdRecord*, const NameIdRecord*> mirrors[] = {
        {&g_var_xx, &g_var_x},
        {&g_var_yy, &g_var_y},
        {&g_var_alpha, &g_var_image_alpha},
        {&g_var_angle, &g_var_image_angle},
        {&g_var_dir, &g_var_direction},
        {&g_var_sp, &g_var_speed},
        {&g_var_xscale, &g_var_image_xscale},
        {&g_var_yscale, &g_var_image_yscale},
        {&g_var_vel_animazione, &g_var_image_speed},
        {&g_var_fotogramma, &g_var_image_index},
    };
    std::string other;
    for (const auto& [text, builtin] : mirrors)
        ElementTexts_SetText(self, *text, -1, TextOf(Rh_GetBuiltin(self, *builtin), other));
}

void ElementTexts_RefreshTable(CInstance* self, int entries) {
    // The refresh writes values alone, so the labels are read in place from
    // the one array of names.
    const RValue* names = Rh_Own(self, g_var_vari);
    if (!names || names->Kind() != VALUE_ARRAY || !names->pArray) return;
    entries = std::min(entries, Array_Length(names->pArray));
    std::string other;
    for (int v = 0; v < entries; ++v) {
        const RValue* label = Array_ElementAt(names->pArray, v);
        const ElementProperty* property =
            label->Kind() == VALUE_STRING ? DrawnProperty(label->CStrOrEmpty()) : nullptr;
        if (!property) continue;
        if (property->steps) {
            ElementTexts_SetText(self, g_var_val, v,
                                 TextOf(ElementTexts_TimerSeconds(self, *property->variable), other));
            continue;
        }
        const RValue now = Rh_GetBuiltin(self, *property->variable);
        const std::string_view text = TextOf(now, other);
        // An entry that already holds the value's text is left as it is;
        // one that spells the value another way keeps the program's text.
        const RValue* held = Rh_Own(self, g_var_val, v);
        if (Holds(held, text)) continue;
        if (Expr_StringIsReal(held ? *held : Rh_Get(self, g_var_val, v)) == Rh_Number(now)) continue;
        Rh_Set(self, g_var_val, Rh_Text(std::string(text)), v);
    }
}
