// Slides: the program is kept as pages of the editor controller
// (`slide_text`), one shown in the code box at a time, each with a tab down
// the right edge once there are two or more.
//
// A page fills by typing up to 40 lines: Enter in a full box keeps lines 1
// to 39 and moves the rest, the 40th line first, to the top of the next
// page, creating it and its tab when needed; a page that then holds more
// than 40 lines passes its last line on, page after page. With the cursor on
// the box's 40th line the next page is shown. (The loaders split a file
// after every 39 lines.)
//
// Any other edit that leaves the box past 40 lines (a paste, a palette
// insertion, a text set from outside) cuts nothing: the page keeps 39 lines
// and an empty 40th, as a loaded page does, and the rest goes whole to the
// top of the next page, page after page, the pages and tabs made as needed;
// the box then shows the page where the cursor stands.
//
// Either edit changes more than the page shown, so it is one undo step of
// the whole program: the state it records keeps, beside the box's text, the
// program around it as it found it (every page's text record, their count
// and the page shown), and restoring that state puts every page back byte
// for byte, with its tabs and the page it showed; the state a first undo
// records for the redo keeps the program the undo found. Every state keeps
// its program, so a state of one page's edits restored after another's
// brings back the program it belongs to.
//
// A tab's press stores the shown text in its page and shows the tab's page,
// with the cursor at its end and the undo history emptied, so an undo never
// reaches into another page but through an edit that did.
//
// The page shown takes the box's text where the box changes it (each edit,
// each text it takes, a tab's press), together with the controller's copy
// of it (`message_box`); nothing else copies the box into them, and no draw
// writes them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/editor/code_box_hooks.h"
#include "app/editor/editor_screen.h"
#include "app/widgets/text_box.h"
#include "app/widgets/text_box_step.h"
#include "runtime/core/array.h"
#include "runtime/core/instance.h"
#include "runtime/core/stack_trace.h"
#include "runtime/draw/room_renderer.h"

namespace {

// A full box holds 40 lines: 39 line breaks.
constexpr double kFullLineBreaks = 39;
constexpr int kLinesKept = 39;
// The cursor's height on the box's 40th line.
constexpr double kLastLineCursorY = 585;
constexpr double kActiveTabDepth = -100000000000, kTabDepthBehind = -1000;

std::string SlideText(CInstance* editor, double k) { return Rh_String(Rh_Get(editor, g_var_slide_text, int(k))); }
void SetSlideText(CInstance* editor, double k, const std::string& text) {
    Rh_Set(editor, g_var_slide_text, Rh_Text(text), int(k));
}

bool IsCodeBox(CInstance* editor, CInstance* box) {
    return editor && box && Rh_Equals(Rh_Get(editor, g_var_box), Rh_Number(Rh_GetBuiltin(box, g_var_id)));
}

// The program around the code box as an undo state keeps it: each slide's
// text record (held, so none is freed and made again at its address) and
// the slide shown.
struct EdProgram {
    std::vector<RValue> slides;  // slide_text[1], slide_text[2], ...
    double shown = 1;
};

bool SameText(const RValue& a, const RValue& b) {
    if (a.Kind() == VALUE_STRING && b.Kind() == VALUE_STRING && a.pRefString == b.pRefString) return true;
    return std::strcmp(a.CStrOrEmpty(), b.CStrOrEmpty()) == 0;
}

// The slides' texts as they stand, each a text record.
std::vector<RValue> SlideRecords(CInstance* editor) {
    std::vector<RValue> slides;
    const double n = Rh_Real(editor, g_var_n_slide);
    const RValue* all = Rh_Own(editor, g_var_slide_text);
    const bool array = all && all->Kind() == VALUE_ARRAY && all->pArray;
    for (double k = 1; k <= n; k += 1) {
        const RValue* slide = array && k < Array_Length(all->pArray) ? Array_ElementAt(all->pArray, int(k)) : nullptr;
        slides.push_back(slide && slide->Kind() == VALUE_STRING ? *slide : Rh_Text(slide ? Rh_String(*slide) : ""));
    }
    return slides;
}

// Every slide but the one shown holds what the program kept, and the count
// and the slide shown are its own: the shown one's text is the state's.
bool ProgramStands(CInstance* editor, const EdProgram& program) {
    if (Rh_Real(editor, g_var_n_slide) != double(program.slides.size()) || Rh_Real(editor, g_var_slide_index) != program.shown)
        return false;
    const std::vector<RValue> now = SlideRecords(editor);
    for (size_t k = 0; k < now.size(); ++k)
        if (double(k + 1) != program.shown && !SameText(now[k], program.slides[k])) return false;
    return true;
}

// One tab a slide once there are two or more, none for a single one.
void MatchTabs(CInstance* editor, double slides) {
    std::vector<bool> standing(size_t(slides) + 1, false);
    std::vector<RValue> gone;
    Ed_ForEach(editor, kObjectScheda, [&](CInstance* tab) {
        const double index = Rh_Real(tab, g_var_index);
        if (slides >= 2 && index >= 1 && index <= slides && !standing[size_t(index)])
            standing[size_t(index)] = true;
        else
            gone.push_back(Rh_GetBuiltin(tab, g_var_id));
    });
    for (const RValue& tab : gone) Rh_Call(editor, g_fn_instance_destroy, {tab});
    if (slides < 2) return;
    for (double k = 1; k <= slides; k += 1)
        if (!standing[size_t(k)]) Ed_CreateTab(editor, k);
}

void Show(CInstance* box, CInstance* editor, double k) {
    Rh_Script(box, box, kxl_Script_input_text_set_text, {Rh_Get(editor, g_var_box), Rh_Get(editor, g_var_slide_text, int(k))});
}

void AppendSlide(CInstance* editor) {
    const double n = Rh_Real(editor, g_var_n_slide) + 1;
    Rh_Set(editor, g_var_n_slide, RValue(n));
    SetSlideText(editor, n, "");
}

size_t LineBreaks(const std::string& text) {
    size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// Each page from the shown one on that holds more than 40 lines passes its
// last line on, with a blank at its end, to the top of the next page.
void Cascade(CInstance* box, CInstance* editor) {
    for (double si = Rh_Real(editor, g_var_slide_index); si <= Rh_Real(editor, g_var_n_slide); si += 1) {
        const std::string page = SlideText(editor, si);
        if (double(LineBreaks(page)) <= kFullLineBreaks) continue;
        if (si >= Rh_Real(editor, g_var_n_slide)) {
            AppendSlide(editor);
            Rh_Set(box, g_var_sch, Ed_CreateTab(editor, Rh_Real(editor, g_var_n_slide)));
        }
        const size_t cut = page.rfind('\n');
        SetSlideText(editor, si + 1, page.substr(cut + 1) + " \n" + SlideText(editor, si + 1));
        SetSlideText(editor, si, page.substr(0, cut));
    }
}

// A slide past its 40 lines keeps its first 39 and an empty 40th, as a
// loaded file's slides do; the rest, from the 40th line on, goes whole to the
// top of the next slide. The two join back into exactly the text they were
// split from.
bool SplitPage(const std::string& page, std::string& kept, std::string& rest) {
    if (double(LineBreaks(page)) <= kFullLineBreaks) return false;
    size_t at = 0;
    for (int line = 0; line < kLinesKept; ++line) at = page.find('\n', at) + 1;
    kept = page.substr(0, at);
    rest = page.substr(at);
    return true;
}

void AppendSlideWithTab(CInstance* box, CInstance* editor) {
    if (Rh_Real(editor, g_var_n_slide) == 1 && !Ed_Exists(editor, kObjectScheda)) {
        const RValue first = Ed_CreateTab(editor, 1);
        if (CInstance* tab = Rh_InstanceOf(first)) Rh_Set(tab, g_var_attiva, RValue(1));
        Rh_Set(box, g_var_sch1, first);
    }
    AppendSlide(editor);
    Rh_Set(box, g_var_sch, Ed_CreateTab(editor, Rh_Real(editor, g_var_n_slide)));
}

}  // namespace

TbProgram Ed_CodeBoxProgram(CInstance* box) {
    CInstance* editor = Ed_Controller();
    if (!IsCodeBox(editor, box)) return nullptr;
    auto program = std::make_shared<EdProgram>();
    program->slides = SlideRecords(editor);
    program->shown = Rh_Real(editor, g_var_slide_index);
    return program;
}

void Ed_RestoreCodeBoxProgram(CInstance* box, const TbProgram& kept) {
    CInstance* editor = Ed_Controller();
    const auto* program = static_cast<const EdProgram*>(kept.get());
    if (!program || program->slides.empty() || !IsCodeBox(editor, box) || ProgramStands(editor, *program)) return;
    const double slides = double(program->slides.size()), before = Rh_Real(editor, g_var_n_slide);
    for (size_t k = 0; k < program->slides.size(); ++k) Rh_Set(editor, g_var_slide_text, program->slides[k], int(k + 1));
    for (double k = slides + 1; k <= before; k += 1) SetSlideText(editor, k, "");
    Rh_Set(editor, g_var_n_slide, RValue(slides));
    Rh_Set(editor, g_var_slide_index, RValue(program->shown));
    MatchTabs(editor, slides);
}

void Ed_TakeCodeBoxText(CInstance* box) {
    CInstance* editor = Ed_Controller();
    if (!editor || !Rh_Equals(Rh_Get(editor, g_var_box), Rh_Number(Rh_GetBuiltin(box, g_var_id))) ||
        Rh_Equals(Rh_Get(editor, g_var_altra_finestra_aperta), 1))
        return;
    const RValue text = Rh_Get(box, g_var_text);
    Rh_Set(editor, g_var_message_box, text);
    if (Rh_Get(box, g_var_text_change_from_outside).Kind() == VALUE_STRING) return;
    Rh_Set(editor, g_var_slide_text, text, int(Rh_Real(editor, g_var_slide_index)));
}

bool Ed_EditorOverflow(TbStep& s) {
    if (double(std::count(s.text.begin(), s.text.end(), U'\n')) <= kFullLineBreaks) return false;
    CInstance* box = s.self;
    CInstance* editor = Ed_Controller();
    if (!editor || !Rh_Equals(Rh_Get(editor, g_var_box), Rh_Number(Rh_GetBuiltin(box, g_var_id)))) return false;
    std::string kept, rest;
    if (!SplitPage(Tb_Encode(s.text), kept, rest)) return false;
    s.program = Ed_CodeBoxProgram(box);
    s.wholeProgram = true;
    const double shown = Rh_Real(editor, g_var_slide_index);
    // The cursor at the end of what stays keeps to the box; further on it
    // goes with the text, counted from the start of each slide it reaches.
    double cursor = std::fabs(s.cursor), at = shown;
    bool following = cursor > double(Tb_Decode(kept).size()) + 1;
    if (following) cursor -= double(Tb_Decode(kept).size());
    s.text = Tb_Decode(kept);
    SetSlideText(editor, shown, kept);
    for (double k = shown + 1;; k += 1) {
        if (k > Rh_Real(editor, g_var_n_slide)) AppendSlideWithTab(box, editor);
        const std::string page = Ed_JoinTexts({rest, SlideText(editor, k)});
        const bool split = SplitPage(page, kept, rest);
        SetSlideText(editor, k, split ? kept : page);
        if (following) {
            const double length = double(Tb_Decode(split ? kept : page).size());
            if (!split || cursor <= length + 1) following = false, at = k;
            else cursor -= length;
        }
        if (!split) break;
    }
    if (at != shown) {
        Rh_Set(editor, g_var_slide_index, RValue(at));
        s.text = Tb_Decode(SlideText(editor, at));
    }
    s.cursor = cursor;
    return true;
}

bool Ed_EditorPageNearlyFull(const TbStep& s) {
    return double(std::count(s.text.begin(), s.text.end(), U'\n')) >= kFullLineBreaks - 1;
}

bool Ed_EditorEnter(TbStep& s) {
    CInstance* box = s.self;
    CInstance* editor = Ed_Controller();
    if (!editor || Rh_Real(editor, g_var_n_line) < kFullLineBreaks) return false;
    s.program = Ed_CodeBoxProgram(box);
    s.wholeProgram = true;

    // The lines as the box last drew them: lines 1 to 39 stay, the rest go.
    std::u32string kept, moved;
    const int drawn = int(Rh_Real(box, g_var_blc));
    for (int d = 1; d <= drawn; ++d) {
        const RValue line = Rh_Get(box, g_var_tdc, d);
        const std::u32string text = line.Kind() == VALUE_STRING ? Tb_Decode(Rh_String(line)) : std::u32string();
        (d <= kLinesKept ? kept : moved) += text;
    }
    // An empty 40th line arrives as a line holding one blank.
    if (moved.size() < 2) moved += U' ';
    kept.insert(std::min(kept.size(), size_t(std::max(1.0, s.cursor)) - 1), U"\r\n\t\t\t");
    s.text = kept;

    const double shown = Rh_Real(editor, g_var_slide_index);
    if (Rh_Real(editor, g_var_n_slide) == shown) {
        if (shown == 1) Rh_Set(box, g_var_sch1, Ed_CreateTab(editor, 1));
        AppendSlide(editor);
        Rh_Set(box, g_var_sch, Ed_CreateTab(editor, shown + 1));
    }
    SetSlideText(editor, shown, Tb_Encode(s.text));
    if (Ed_Exists(editor, kObjectScheda)) {
        if (Rh_Number(Rh_Call(editor, g_fn_array_length_1d, {Rh_Get(editor, g_var_slide_text)})) <= shown + 1) AppendSlide(editor);
        SetSlideText(editor, shown + 1, Tb_Encode(moved.substr(1)) + "\n" + SlideText(editor, shown + 1));
    }
    Rh_Set(box, g_var_cursor_special, RValue(1));
    Show(box, editor, shown);

    bool next = false;
    if (Rh_Number(Rh_GetGlobal(g_var_cursor_y)) == kLastLineCursorY) {
        Rh_Set(editor, g_var_slide_index, RValue(shown + 1));
        Show(box, editor, shown + 1);
        Rh_Set(box, g_var_slide_text_backup, Rh_Get(editor, g_var_slide_text, int(shown + 1)));
        s.cursor = 1;
        next = true;
    }
    Cascade(box, editor);
    return next;
}

APP_EVENT(kxl_Object_scheda_Create_0) {
    Rh_Set(self, g_var_index, RValue(1));
    Rh_Set(self, g_var_attiva, RValue(0));
    Rh_SetBuiltin(self, g_var_image_xscale, RValue(0.75));
    Rh_SetBuiltin(self, g_var_image_yscale, RValue(0.75));
}

APP_EVENT(kxl_Object_scheda_Mouse_4) {
    Tb_ClaimPress();
    ArrayOwnerScope owner;
    CInstance* editor = Ed_Controller();
    if (!editor) return;
    const RValue boxRef = Rh_Get(editor, g_var_box);
    CInstance* box = Rh_InstanceOf(boxRef);
    const double index = Rh_Real(self, g_var_index);
    Rh_Set(editor, g_var_slide_text, Rh_Script(self, other, kxl_Script_input_text_get_text, {boxRef}),
           int(Rh_Real(editor, g_var_slide_index)));
    Rh_Set(editor, g_var_slide_index, RValue(index));
    Rh_Script(self, other, kxl_Script_input_text_set_text, {boxRef, Rh_Get(editor, g_var_slide_text, int(index))});
    Ed_ForEach(self, kObjectScheda, [](CInstance* tab) { Rh_Set(tab, g_var_attiva, RValue(0)); });
    Rh_Set(self, g_var_attiva, RValue(1));
    if (!box) return;
    Tb_ForgetUndoHistory(box);
    Rh_Set(box, g_var_text, Rh_Get(editor, g_var_slide_text, int(index)));
    Rh_Set(box, g_var_cursor_position, RValue(1));
    Ed_TakeCodeBoxText(box);
}

namespace {

// Where a tab may draw: its sprite where draw_self puts it, its label
// within its own size of where it is drawn, whatever the alignment. False
// when that cannot be told (a place that is no number).
// A big program has hundreds of tabs, whose drawing would otherwise cost
// each frame limited to a part of the window more than the rest of the page.
bool TabReach(CInstance* self, double labelX, double labelY, const RValue& label, double reach[4]) {
    auto builtin = [&](const NameIdRecord& variable) { return Rh_Number(Rh_GetBuiltin(self, variable)); };
    const double x = builtin(g_var_x), y = builtin(g_var_y);
    const double sx = builtin(g_var_image_xscale), sy = builtin(g_var_image_yscale);
    const double x1 = x - builtin(g_var_sprite_xoffset) * sx, x2 = x1 + builtin(g_var_sprite_width) * sx;
    // Its vertical origin is not read here: a whole height either way.
    const double y1 = y - builtin(g_var_sprite_height) * std::fabs(sy), y2 = y + builtin(g_var_sprite_height) * std::fabs(sy);
    const double textW = Rh_Number(Rh_Call(self, g_fn_string_width, {label}));
    const double textH = Rh_Number(Rh_Call(self, g_fn_string_height, {label}));
    constexpr double kSpare = 8;
    reach[0] = std::min({x1, x2, labelX - textW}) - kSpare, reach[2] = std::max({x1, x2, labelX + textW}) + kSpare;
    reach[1] = std::min({y1, y2, labelY - textH}) - kSpare, reach[3] = std::max({y1, y2, labelY + textH}) + kSpare;
    return std::isfinite(reach[0] + reach[1] + reach[2] + reach[3]);
}

// What a tab's last measure read, and where it found the tab may draw. The
// frames of a fading cursor and of keys limit every tab to one rectangle or
// another, and measuring each label anew costs more than the rest of a
// tab's draw; anything the reach is made of that reads otherwise (the tab's
// place, scale or sprite and its size, its label's place or page, the font)
// measures again.
struct TabTest {
    int32_t id = 0;
    double read[12] = {};
    bool known = false;
    double reach[4] = {};
};

// Whether a tab draws wholly outside the part of the window a frame is
// limited to.
bool TabOutsideLimit(CInstance* self, double labelX, double labelY, double index, const std::function<RValue()>& label) {
    float limit[4];
    if (!RoomRenderer_DrawingLimit(limit)) return false;
    auto builtin = [&](const NameIdRecord& variable) { return Rh_Number(Rh_GetBuiltin(self, variable)); };
    const double read[12] = {builtin(g_var_x), builtin(g_var_y), builtin(g_var_image_xscale),
                             builtin(g_var_image_yscale), builtin(g_var_sprite_xoffset), builtin(g_var_sprite_width),
                             builtin(g_var_sprite_height), labelX, labelY, index,
                             Rh_Number(Rh_Call(self, g_fn_draw_get_font)), builtin(g_var_sprite_index)};
    // Held apart from the instances, as long as they may be made again: a
    // tab made at the address of one destroyed has another id.
    static auto* tested = new std::unordered_map<const CInstance*, TabTest>;
    // Room for every tab of the largest file the editor opens; past that the
    // entries of tabs long gone are dropped all at once.
    if (tested->size() > (size_t(1) << 18)) tested->clear();
    TabTest& last = (*tested)[self];
    if (last.id != self->m_id || std::memcmp(last.read, read, sizeof read) != 0) {
        last.id = self->m_id;
        std::memcpy(last.read, read, sizeof read);
        last.known = TabReach(self, labelX, labelY, label(), last.reach);
    }
    if (!last.known) return false;
    const double* r = last.reach;
    return r[2] < limit[0] || r[0] > limit[2] || r[3] < limit[1] || r[1] > limit[3];
}

}  // namespace

APP_EVENT(kxl_Object_scheda_Draw_73) {
    ArrayOwnerScope owner;
    CInstance* editor = Ed_Controller();
    const double index = Rh_Real(self, g_var_index);
    const double x = Rh_Number(Rh_GetBuiltin(self, g_var_x)), y = Rh_Number(Rh_GetBuiltin(self, g_var_y));
    const double labelY = y - 15 + Rh_Number(Rh_GetBuiltin(self, g_var_sprite_height)) / 2;
    const bool active = editor && Rh_Equals(Rh_Get(editor, g_var_slide_index), index);
    RValue label;
    bool labelMade = false;
    auto made = [&] {
        if (!labelMade) label = Rh_Call(self, g_fn_string, {RValue(index)}), labelMade = true;
        return label;
    };
    const bool drawn = !TabOutsideLimit(self, active ? x : x + 5, labelY, index, made);
    if (drawn) Rh_Call(self, g_fn_draw_self);
    if (!editor) return;
    Rh_Set(self, g_var_attiva, RValue(active ? 1 : 0));
    Rh_SetBuiltin(self, g_var_image_alpha, RValue(active ? 1 : 0.5));
    Rh_SetBuiltin(self, g_var_depth, active ? RValue(int64_t(kActiveTabDepth)) : RValue(kTabDepthBehind));
    if (drawn) Rh_Call(self, g_fn_draw_text, {RValue(active ? x : x + 5), RValue(labelY), made()});
    // From five pages on the column shrinks to fit the window.
    const double pages = Rh_Real(editor, g_var_n_slide);
    if (pages >= 5) {
        Rh_SetBuiltin(self, g_var_y, RValue(50 + (140 * (index - 1)) / (pages / 4.25)));
        Rh_SetBuiltin(self, g_var_image_yscale, RValue((1 / pages) * 3));
    }
}
