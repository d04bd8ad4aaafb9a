// The element commands that draw: a speech or thought balloon beside each
// designated element, drawn into the frame when the statement runs (so a
// balloon stays on screen only while its statement runs every frame), and
// prints of elements on the run controller's stamp layer, which stay until
// the program clears them all.
//
// Both draw with the program's current font, colour, alignment and alpha:
// they set no drawing state of their own. The designation here tries the
// id first (the text evaluated on each element), then the name, then the
// object's name, an empty one included.
#include <string>
#include <string_view>
#include <utility>

#include "app/interpreter/families/elements/element_commands.h"
#include "app/interpreter/statements_state.h"
#include "runtime/core/compare.h"
#include "runtime/core/instance.h"
#include "runtime/core/stack_trace.h"
#include "runtime/core/value_print.h"
#include "runtime/script/builtin_variable.h"

namespace {

constexpr double kWhite = 16777215;
constexpr double kLightGrey = 15658734;
constexpr double kDarkGrey = 4210752;
// Lines of a balloon's text are this far apart; a text wraps at no more
// than kWrapWidth and its box is never narrower than kMinimumWidth + 20.
constexpr double kLineSeparation = 16;
constexpr double kWrapWidth = 200;
constexpr double kMinimumWidth = 100;

std::string TextOf(const RValue& value) {
    return value.Kind() == VALUE_STRING ? std::string(Stmt_TextOf(&value)) : RValue_ToText(&value);
}

double Real(const RValue& value) {
    double number = 0;
    return Stmt_TryReal(value, &number) ? number : 0;
}

double BuiltinOf(CInstance* instance, const NameIdRecord& variable) {
    RValue value;
    Variable_BuiltIn_Get(instance, variable.id, ARRAY_INDEX_NONE, &value);
    return Real(value);
}

bool FieldIs(CInstance* element, const NameIdRecord& field, const RValue& value) {
    const RValue* held = Stmt_Member(element, field);
    return held && RValue_Compare(held, &value, g_MathEpsilon, false) == COMPARE_EQUAL;
}

// The id test runs first, on every element, whatever the names give.
bool Designated(CInstance* element, CInstance* other, const RValue& designation) {
    const RValue evaluated = Stmt_Call(kxl_Script_calculate_string, element, other, {designation});
    double id = 0;
    if (Stmt_TryReal(Stmt_Call(kxl_Script_string_is_real, element, other, {evaluated}), &id) &&
        id == double(element->m_id))
        return true;
    return FieldIs(element, g_var_nome, designation) || FieldIs(element, g_var_ogg, designation);
}

// The balloon's text: as written without its double quotes; each local
// variable of the element written " < name > " shows its value, and each
// "(a capo)" starts a new line.
std::string BalloonText(CInstance* element, const std::string& written) {
    std::string text = Stmt_ReplaceAll(written, "\"", "");
    const int entries = int(Stmt_Number(element, g_var_vari_size));
    for (int v = 0; v < entries; ++v) {
        const RValue* name = Stmt_ElementAt(element, g_var_vari, v);
        const RValue* value = Stmt_ElementAt(element, g_var_val, v);
        if (!name || !value) continue;
        const std::string marked = " < " + TextOf(*name) + " > ";
        if (Stmt_Contains(text, marked)) text = Stmt_ReplaceAll(text, marked, TextOf(*value));
    }
    return Stmt_ReplaceAll(text, "/carriage_return/", "\n");
}

enum class Balloon { Speech, Thought };

void DrawBalloon(CInstance* element, const std::string& written, Balloon kind) {
    const RValue text = Stmt_Text(BalloonText(element, written));
    const double x = BuiltinOf(element, g_var_x), y = BuiltinOf(element, g_var_y);
    const double roomWidth = BuiltinOf(element, g_var_room_width);
    double tx = x + BuiltinOf(element, g_var_sprite_width) - BuiltinOf(element, g_var_sprite_xoffset) + 10;
    double txx = tx;
    if (txx > roomWidth - 80) txx = roomWidth - 80;
    double pw = kWrapWidth;
    const double wide = Real(Stmt_Builtin(g_fn_string_width, element, {text}));
    if (wide < pw) pw = wide;
    double w = Real(Stmt_Builtin(g_fn_string_width_ext, element, {text, RValue(kLineSeparation), RValue(pw)}));
    const double h = Real(Stmt_Builtin(g_fn_string_height_ext, element, {text, RValue(kLineSeparation), RValue(w)}));
    double ty = y - h - 50;
    if (ty < 10) ty = 10;
    if (w < kMinimumWidth) w = kMinimumWidth;
    if (tx + w > roomWidth - 30) tx = roomWidth - w - 30;

    const auto circle = [&](double cx, double cy, double r, double colour, bool outline) {
        Stmt_Builtin(g_fn_draw_circle_colour, element,
                     {RValue(cx), RValue(cy), RValue(r), RValue(colour), RValue(colour), RValue(outline)});
    };
    const auto box = [&](double inset, double from, double to, bool outline) {
        Stmt_Builtin(g_fn_draw_roundrect_colour, element,
                     {RValue(tx - inset), RValue(ty - inset), RValue(tx + w + 20 + inset), RValue(ty + h + 20 + inset),
                      RValue(from), RValue(to), RValue(outline)});
    };
    // The balloon's measures stay on the element until its next balloon.
    Stmt_Set(element, g_var_dice, text);
    const std::pair<const NameIdRecord*, double> measures[] = {
        {&g_var_tx, tx}, {&g_var_txx, txx}, {&g_var_ty, ty}, {&g_var_pw, pw}, {&g_var_w, w}, {&g_var_h, h}};
    for (const auto& [field, value] : measures) Stmt_Set(element, *field, RValue(value));
    const double bottom = ty + h + 20;
    if (kind == Balloon::Speech) {
        Stmt_Builtin(g_fn_draw_triangle_colour, element,
                     {RValue(txx + 30), RValue(bottom), RValue(txx + 65), RValue(bottom), RValue(txx - 10), RValue(y),
                      RValue(kLightGrey), RValue(kLightGrey), RValue(kLightGrey), RValue(false)});
        box(0, kWhite, kLightGrey, false);
    } else {
        // A light grey bump with a dark rim under the box, the box with a
        // dark outline over it, and two bubbles leading down to the element.
        circle(txx + 70, bottom, 16, kDarkGrey, false);
        box(1, kDarkGrey, kDarkGrey, true);
        circle(txx + 70, bottom, 15, kLightGrey, false);
        box(0, kWhite, kLightGrey, false);
        circle(txx + 50, ty + h + 50, 10, kLightGrey, false);
        circle(txx + 50, ty + h + 50, 11, kDarkGrey, true);
        circle(txx + 25, ty + h + 70, 6, kLightGrey, false);
        circle(txx + 25, ty + h + 70, 7, kDarkGrey, true);
    }
    Stmt_Builtin(g_fn_draw_text_ext, element,
                 {RValue(tx + 10), RValue(ty + 10), text, RValue(kLineSeparation), RValue(w)});
}

// "fai parlare un elemento" (DICE) and "fai pensare un elemento" (PENSA).
void Balloons(CInstance* self, CInstance* other, int j, Balloon kind) {
    const ElemArguments arguments = Elem_ReadArguments(self, other, j, false);
    // The editor's hint names the element NOME: both are taken.
    const RValue designation = Stmt_Text(arguments.Get("(ELEMENTO:", "(NOME:", "***"));
    const std::string written = arguments.Get(kind == Balloon::Speech ? "(DICE:" : "(PENSA:", "...");
    for (CInstance* element : Elem_All())
        if (Designated(element, other, designation)) DrawBalloon(element, written, kind);
}

// The stamp layer, while it exists: the run controller's surface, made
// again (empty) in the step after it was cleared or lost.
bool StampLayer(CInstance* self, RValue* layer) {
    CInstance* controller = Stmt_Controller();
    const RValue* held = controller ? Stmt_Member(controller, g_var_timbri) : nullptr;
    if (!held) return false;
    const RValue exists = Stmt_Builtin(g_fn_surface_exists, self, {*held});
    if (!RValue_ToBool(&exists)) return false;
    *layer = *held;
    return true;
}

// Drawing goes to the layer for the scope's life; the frame is the target
// again when it ends, an error on the way included.
class LayerTarget {
public:
    LayerTarget(CInstance* self, const RValue& layer) : m_self(self) {
        Stmt_Builtin(g_fn_surface_set_target, self, {layer});
    }
    ~LayerTarget() { Stmt_Builtin(g_fn_surface_reset_target, m_self, {}); }
    LayerTarget(const LayerTarget&) = delete;
    LayerTarget& operator=(const LayerTarget&) = delete;

private:
    CInstance* m_self;
};

// "timbra con questo elemento": each designated element is drawn as it
// looks now onto the stamp layer, its sprite 0 included, which its own draw
// leaves out.
void Stamp(CInstance* self, CInstance* other, int j) {
    const RValue designation = Stmt_Text(Elem_ReadArguments(self, other, j, false).Get("(ELEMENTO:", "***"));
    for (CInstance* element : Elem_All()) {
        if (!Designated(element, other, designation)) continue;
        RValue layer;
        if (!StampLayer(self, &layer)) continue;
        LayerTarget target(element, layer);
        Stmt_Builtin(g_fn_draw_self, element, {});
    }
}

// "cancella timbri": the layer goes; the run controller makes a new, empty
// one in the next step, so a print made before then is not made.
void ClearStamps(CInstance* self, CInstance*, int) {
    RValue layer;
    if (StampLayer(self, &layer)) Stmt_Builtin(g_fn_surface_free, self, {layer});
}

constexpr int L = kArgByLabel;
constexpr WordColour Red = WordColour::Red;

// words, labels read, hint, hint key, palette text, keyword place, colouring
// step and form | handler.
std::span<const ElementCommand> Commands() {
    static const ElementCommand kCommands[] = {
        {{cmd::FaiParlareUnElemento, {{"(ELEMENTO:", L, nullptr}, {"(NOME:", L, nullptr}, {"(DICE:", L, nullptr}},
          "fai parlare un elemento --> (NOME: ) (DICE:)", nullptr, nullptr, Red},
         [](CInstance* self, CInstance* other, int j) { Balloons(self, other, j, Balloon::Speech); }},
        {{cmd::FaiPensareUnElemento, {{"(ELEMENTO:", L, nullptr}, {"(NOME:", L, nullptr}, {"(PENSA:", L, nullptr}},
          "fai pensare un elemento --> (NOME: ) (PENSA:)", nullptr, nullptr, Red},
         [](CInstance* self, CInstance* other, int j) { Balloons(self, other, j, Balloon::Thought); }},
        {{cmd::TimbraConQuestoElemento, {{"(ELEMENTO:", L, nullptr}}, "timbra con questo elemento --> (ELEMENTO:)",
          nullptr, nullptr, Red},
         Stamp},
        {{cmd::CancellaTimbri, {}, "cancella timbri", nullptr, nullptr, Red}, ClearStamps},
    };
    return kCommands;
}

}  // namespace

std::vector<const CommandRow*> ElementDrawing_Rows() { return Elem_RowsOf(Commands()); }

bool ElementDrawing_Takes(const StmtHead& head) { return Elem_NamesCommand(Commands(), head); }

bool ElementDrawing_Commands(CInstance* self, CInstance* other, int j) {
    StackTraceFrame frame("ElementDrawing_Commands", 0);
    return Elem_RunNamedCommand(Commands(), self, other, j);
}
