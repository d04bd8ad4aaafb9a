// The widget's shared helpers: text as code points, its line list, and the
// few readings of values every one of its files makes.
#include <cstdint>

#include "app/compiled_code.h"
#include "app/widgets/text_box.h"
#include "app/runhost/runhost_glue.h"

std::u32string Tb_Decode(const std::string& text) {
    std::u32string out;
    out.reserve(text.size());
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    while (p < end) {
        uint32_t c = *p++;
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        if (extra) c &= extra == 1 ? 0x1F : extra == 2 ? 0x0F : 0x07;
        for (int k = 0; k < extra && p < end && (*p & 0xC0) == 0x80; ++k) c = (c << 6) | (*p++ & 0x3F);
        out.push_back(char32_t(c));
    }
    return out;
}

std::string Tb_Encode(const std::u32string& text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

RValue Tb_Text(const std::u32string& text) { return Rh_Text(Tb_Encode(text)); }

std::u32string Tb_Get32(CInstance* self, const NameIdRecord& variable) {
    return Tb_Decode(Rh_String(Rh_Get(self, variable)));
}

bool Tb_IsWordCharacter(char32_t c) {
    return (c >= 48 && c <= 57) || (c >= 65 && c <= 90) || (c >= 97 && c <= 122) || c == 181 ||
           (c >= 192 && c <= 214) || (c >= 216 && c <= 246) || (c >= 248 && c <= 255);
}

RValue Tb_Argument(int argc, RValue** args, int index) {
    RValue value;
    if (index < argc && args[index]) value = *args[index];
    if (value.Kind() == VALUE_UNSET) value.SetUndefined();
    return value;
}

bool Tb_Flag(CInstance* self, const NameIdRecord& variable) { return Rh_True(Rh_Get(self, variable)); }

bool Tb_Is(const RValue& value, double number) { return Rh_Equals(value, number); }

double Tb_Width(CInstance* self, const std::u32string& text) {
    if (text.empty()) return 0;
    return Rh_Number(Rh_Call(self, self, "string_width", {Tb_Text(text)}));
}

std::vector<double> Tb_ReadLines(CInstance* self) {
    const RValue list = Rh_Get(self, g_var__new_line_list);
    const int size = int(Rh_Number(Rh_Call(self, self, "ds_list_size", {list})));
    std::vector<double> entries;
    entries.reserve(size_t(size > 0 ? size : 0));
    for (int k = 0; k < size; ++k)
        entries.push_back(Rh_Number(Rh_Call(self, self, "ds_list_find_value", {list, RValue(k)})));
    return entries;
}

void Tb_WriteLines(CInstance* self, const std::vector<double>& entries) {
    const RValue list = Rh_Get(self, g_var__new_line_list);
    Rh_Call(self, self, "ds_list_clear", {list});
    for (double e : entries) Rh_Call(self, self, "ds_list_add", {list, RValue(e)});
}
