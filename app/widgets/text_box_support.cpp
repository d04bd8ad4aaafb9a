// The widget's shared helpers: text as code points, its line list, and the
// few readings of values every one of its files makes.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <unordered_map>

#include "app/compiled_code.h"
#include "app/widgets/text_box.h"
#include "app/base/runhost_glue.h"

std::u32string Tb_Decode(const std::string& text) {
    // The box reads its text again at every pass of every step: a long text
    // that has not changed is decoded once.
    constexpr size_t kLong = 4096;
    static std::string lastText;
    static std::u32string lastDecoded;
    if (text.size() >= kLong && text == lastText) return lastDecoded;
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
    if (text.size() >= kLong) lastText = text, lastDecoded = out;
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

// A text's width is its widest line's, and a line's is the sum of its
// characters' own widths (a width takes no kerning), so each character is
// measured once in each font and a long line is summed here: the box
// measures lines of any length on every key. A carriage return or a NUL
// (which ends the text the font reads) is measured by the font itself.
struct TbWidths::Font {
    double ascii[256];
    std::unordered_map<char32_t, double> other;
};

TbWidths::TbWidths(CInstance* self) : m_self(self) {
    static std::unordered_map<double, Font> fonts;
    auto [found, added] = fonts.try_emplace(Rh_Number(Rh_Call(self, self, g_fn_draw_get_font)));
    m_font = &found->second;
    if (added) std::fill(std::begin(m_font->ascii), std::end(m_font->ascii), -1.0);
}

double TbWidths::Of(char32_t c) {
    double& width = c < 256 ? m_font->ascii[c] : m_font->other.try_emplace(c, -1.0).first->second;
    if (width < 0) width = Rh_Number(Rh_Call(m_self, m_self, g_fn_string_width, {Tb_Text(std::u32string(1, c))}));
    return width;
}

double TbWidths::Of(const std::u32string& text) {
    double widest = 0, line = 0;
    for (char32_t c : text) {
        if (c == U'\r' || c == 0) return Rh_Number(Rh_Call(m_self, m_self, g_fn_string_width, {Tb_Text(text)}));
        if (c == U'\n') {
            widest = std::max(widest, line);
            line = 0;
            continue;
        }
        line += Of(c);
    }
    return std::max(widest, line);
}

double Tb_Width(CInstance* self, const std::u32string& text) {
    if (text.empty()) return 0;
    return TbWidths(self).Of(text);
}

std::vector<double> Tb_ReadLines(CInstance* self) {
    const RValue list = Rh_Get(self, g_var__new_line_list);
    const int size = int(Rh_Number(Rh_Call(self, self, g_fn_ds_list_size, {list})));
    std::vector<double> entries;
    entries.reserve(size_t(size > 0 ? size : 0));
    for (int k = 0; k < size; ++k)
        entries.push_back(Rh_Number(Rh_Call(self, self, g_fn_ds_list_find_value, {list, RValue(k)})));
    return entries;
}

void Tb_WriteLines(CInstance* self, const std::vector<double>& entries) {
    const RValue list = Rh_Get(self, g_var__new_line_list);
    Rh_Call(self, self, g_fn_ds_list_clear, {list});
    for (double e : entries) Rh_Call(self, self, g_fn_ds_list_add, {list, RValue(e)});
}
