// The element commands that change elements already made: their properties
// and local variables (`modifica_un_elemento`), whether the mouse can drag
// them, and the reactions to two elements touching (both destroyed, the
// first destroyed, or named elements changed).
//
// A changed property is written twice: into the element's own variable of
// that name, which its code reads, and into the runtime state it stands for
// (place, depth, picture, scales, alpha, colour, angle, motion, animation,
// timers). A value is evaluated once per element, with that element as the
// running instance, so "(X: X + 10)" moves every designated element from
// its own place. A value that spells no number sets the runtime state to 0:
// no text a program writes here can end the run.
//
// The touch reactions place invisible probes (`puntatore1`, `puntatore2`)
// over the elements the two designations name, each with the element's
// picture, scales and angle, and ask the runtime whether the probes meet.
// They act on odd frames of the running instance only, and never in the
// start section, which runs while its frame counter is still 0.
#include <cmath>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/interpreter/element_properties.h"
#include "app/interpreter/families/elements/element_commands.h"
#include "app/interpreter/statements_state.h"
#include "gamedata/asset_indices.h"
#include "runtime/core/chash.h"
#include "runtime/core/compare.h"
#include "runtime/core/instance.h"
#include "runtime/core/stack_trace.h"
#include "runtime/core/value_print.h"
#include "runtime/script/builtin_variable.h"

namespace {

constexpr int kObjectProbe1 = game_object::puntatore1;
constexpr int kObjectProbe2 = game_object::puntatore2;
constexpr const char* kNothingGiven = "***";

std::string TextOf(const RValue& value) {
    return value.Kind() == VALUE_STRING ? std::string(Stmt_TextOf(&value)) : RValue_ToText(&value);
}

// The runtime's `string` of a value.
std::string StringOf(CInstance* self, const RValue& value) {
    return TextOf(Stmt_Builtin(g_fn_string, self, {value}));
}

RValue Evaluate(CInstance* on, CInstance* other, const std::string& text) {
    return Stmt_Call(kxl_Script_calculate_string, on, other, {Stmt_Text(text)});
}

// string_is_real of a value: the number a numeric text spells, else 0.
double NumberOf(CInstance* on, CInstance* other, const RValue& value) {
    const RValue number = Stmt_Call(kxl_Script_string_is_real, on, other, {value});
    double result = 0;
    return Stmt_TryReal(number, &result) ? result : 0;
}

bool SameValue(const RValue& left, const RValue& right) {
    return RValue_Compare(&left, &right, g_MathEpsilon, false) == COMPARE_EQUAL;
}

// Whether the element's field holds the value; a field never written holds nothing.
bool FieldIs(CInstance* element, const NameIdRecord& field, const RValue& value) {
    const RValue* held = Stmt_Member(element, field);
    return held && SameValue(*held, value);
}

// A label's name: the label without its first "(" and its first ":".
bool LabelName(const std::string& label, std::string* name) {
    if (label.find('(') == std::string::npos || label.find(':') == std::string::npos) return false;
    *name = Stmt_ReplaceFirst(Stmt_ReplaceFirst(label, "(", ""), ":", "");
    return true;
}

// Up to eight labels of a statement name local variables; the ninth and
// later are ignored.
constexpr size_t kPersonalLabels = 8;

// `modifica_un_elemento`'s designation and the label it passes by.
constexpr const ElementProperty* kDesignation = ElementProperty_Of("NOME");
constexpr const ElementProperty* kObjectLabel = ElementProperty_Of("OGGETTO");

// A quoted IMMAGINE becomes the number of its sprite (loaded, cached or the
// missing-image picture) before any element is looked at, so a picture is
// loaded once per statement whatever the statement designates.
void ResolvePicture(CInstance* self, CInstance* other, std::string& text) {
    if (text.empty() || text[0] != '"') return;
    RValue image = Stmt_Text(text);
    Elem_LoadImage(self, other, image, false);
    const std::string written = StringOf(self, image);
    std::string digits;
    for (char c : written)
        if (c >= '0' && c <= '9') digits += c;
    text = digits.empty() ? written : digits;
}

// Writes a property's new value, as evaluated, into its runtime state; the
// picture also into the element's picture field, which its draw takes the
// sprite from every frame.
void ApplyLive(CInstance* element, CInstance* other, const ElementProperty& property, const RValue& evaluated) {
    const double number = NumberOf(element, other, evaluated);
    if (property.builtin) Stmt_SetBuiltin(element, *property.builtin, number);
    if (property.kind == PropertyKind::Picture) Stmt_Set(element, *property.field, Stmt_Text(StringOf(element, RValue(number))));
    if (property.Steps() && property.label.starts_with("TIMER_")) Stmt_Set(element, *property.field, RValue(number));
}

// "modifica un elemento": NOME designates (an element's name, id or
// reference changes that one element; any other text, as written, the
// elements of the object of that name); every other label names an entry
// of the element's own table. Every entry but the element's NOME and
// OGGETTO is reached, whatever its place in the table.
void ChangeElements(CInstance* self, CInstance* other, int j) {
    const ElemArguments arguments = Elem_ReadArguments(self, other, j, false);
    struct Slot {
        std::string name, value;
        const ElementProperty* property;
    };
    std::vector<Slot> slots;
    size_t personal = 0;
    std::string designation = kNothingGiven;
    for (const auto& [label, value] : arguments.labelled) {
        std::string name;
        const ElementProperty* property = nullptr;
        for (const ElementProperty& p : kElementProperties)
            if (&p != kObjectLabel && label == "(" + std::string(p.label) + ":") property = &p;
        if (property == kDesignation) {
            designation = value;
            continue;
        }
        if (property) {
            // A label given twice keeps its later value, in its own slot.
            bool replaced = false;
            for (Slot& slot : slots)
                if (slot.property == property) {
                    slot.value = value;
                    replaced = true;
                }
            if (!replaced) slots.push_back({std::string(property->label), value, property});
            continue;
        }
        // OGGETTO changes nothing here: compared as written, it is not read.
        if (label.text == "(OGGETTO:" || !LabelName(label.text, &name) || personal == kPersonalLabels) continue;
        ++personal;
        slots.push_back({name, value, nullptr});
        Block_NoteLabelRead(label.text);
    }
    // Properties first in the table's order, then the local variables as written.
    std::vector<Slot> ordered;
    for (const ElementProperty& p : kElementProperties)
        for (const Slot& slot : slots)
            if (slot.property == &p) ordered.push_back(slot);
    for (const Slot& slot : slots)
        if (!slot.property) ordered.push_back(slot);
    for (Slot& slot : ordered)
        if (slot.property && slot.property->kind == PropertyKind::Picture) ResolvePicture(self, other, slot.value);

    std::vector<CInstance*> targets;
    if (CInstance* one = Elem_ById(self, other, designation)) {
        targets.push_back(one);
    } else {
        for (CInstance* element : Elem_All())
            if (FieldIs(element, g_var_ogg, Stmt_Text(designation))) targets.push_back(element);
    }
    for (CInstance* element : targets) {
        if (!Elem_Live(element)) continue;
        const int entries = Stmt_ArrayLength(element, g_var_vari);
        for (int v = 1; v < entries; ++v) {
            const std::string_view entry = Stmt_TextAt(element, g_var_vari, v);
            if (entry == "NOME" || entry == "OGGETTO") continue;
            for (const Slot& slot : ordered) {
                if (slot.name != entry) continue;
                const RValue evaluated = Evaluate(element, other, slot.value);
                Stmt_SetElement(element, g_var_val, v, evaluated);
                if (slot.property) ApplyLive(element, other, *slot.property, evaluated);
            }
        }
    }
}

// "imposta elemento trascinabile": VALORE, evaluated on each designated
// element, is what its drag events compare with 1.
void SetDraggable(CInstance* self, CInstance* other, int j) {
    const ElemArguments arguments = Elem_ReadArguments(self, other, j, false);
    const RValue designation = Stmt_Text(arguments.Get("(ELEMENTO:", kNothingGiven));
    const std::string value = arguments.Get("(VALORE:", "1");
    for (CInstance* element : Elem_All())
        if (Elem_Designates(element, other, designation))
            Stmt_Set(element, g_var_trascinabile, RValue(NumberOf(element, other, Evaluate(element, other, value))));
}

RValue BuiltinOf(CInstance* instance, const NameIdRecord& variable) {
    RValue value;
    Variable_BuiltIn_Get(instance, variable.id, ARRAY_INDEX_NONE, &value);
    return value;
}

double Real(CInstance* instance, const NameIdRecord& variable) {
    const RValue value = BuiltinOf(instance, variable);
    return RValue_ToReal(&value);
}

bool Meets(CInstance* instance, const RValue& target) {
    const RValue met = Stmt_Builtin(g_fn_place_meeting, instance,
                                    {BuiltinOf(instance, g_var_x), BuiltinOf(instance, g_var_y), target});
    return RValue_ToBool(&met);
}

// The touch reactions act when the running instance's frame counter is odd.
bool OddFrame(CInstance* self) {
    return std::fabs(std::fmod(Stmt_Number(self, g_var_time), 2.0) - 1) <= g_MathEpsilon;
}

// A probe over the element: its picture, scales and angle, invisible. Its
// own alarm ends it a step later if the command does not.
CInstance* PlaceProbe(CInstance* self, CInstance* other, CInstance* element, int kind) {
    const RValue id = Stmt_Call(kxl_Script_instance_create, self, other,
                                {BuiltinOf(element, g_var_x), BuiltinOf(element, g_var_y), RValue(kind)});
    CInstance* probe = Instance_FindById(RValue_ToInt32(&id));
    if (!probe) return nullptr;
    Stmt_SetBuiltin(probe, g_var_sprite_index, Real(element, g_var_sprite_index));
    Stmt_SetBuiltin(probe, g_var_image_alpha, 0);
    Stmt_SetBuiltin(probe, g_var_image_xscale, Real(element, g_var_image_xscale));
    Stmt_SetBuiltin(probe, g_var_image_yscale, Real(element, g_var_image_yscale));
    Stmt_SetBuiltin(probe, g_var_image_angle, Real(element, g_var_image_angle));
    return probe;
}

// The probes of one execution: over the last element, in visiting order,
// that touches any other element and that each designation names.
struct Probes {
    CInstance* first = nullptr;
    CInstance* second = nullptr;

    Probes(CInstance* self, CInstance* other, const RValue& firstText, const RValue& secondText) {
        for (CInstance* element : Elem_All()) {
            if (!Meets(element, RValue(kObjectEsemplare))) continue;
            if (Elem_Designates(element, other, firstText)) first = PlaceProbe(self, other, element, kObjectProbe1);
            if (Elem_Designates(element, other, secondText)) second = PlaceProbe(self, other, element, kObjectProbe2);
        }
    }
    // Both probes go before the statement ends; an earlier probe that a
    // later element replaced is left to its own alarm.
    ~Probes() {
        for (CInstance* probe : {first, second})
            if (Elem_Live(probe)) Stmt_Builtin(g_fn_instance_destroy, probe, {});
    }
    Probes(const Probes&) = delete;
    Probes& operator=(const Probes&) = delete;

    static bool Touch(CInstance* from, CInstance* to) {
        return Elem_Live(from) && Elem_Live(to) && Meets(from, RValue(double(to->m_id)));
    }
};

// The element under a probe: the nearest one to where it stands.
void DestroyUnder(CInstance* probe) {
    const RValue nearest = Stmt_Builtin(g_fn_instance_nearest, probe,
                                        {BuiltinOf(probe, g_var_x), BuiltinOf(probe, g_var_y), RValue(kObjectEsemplare)});
    CInstance* element = Instance_FindById(RValue_ToInt32(&nearest));
    if (element && element->m_objectIndex == kObjectEsemplare) Elem_Destroy(element);
}

// "distruggi questi elementi quando collidono tra loro" (both) and
// "distruggi elemento quando collide con" (the first only).
void DestroyOnTouch(CInstance* self, CInstance* other, int j, bool both) {
    const ElemArguments arguments = Elem_ReadArguments(self, other, j, false);
    const char* secondLabel = both ? "(ELEMENTO_2:" : "(ELEMENTO_COINVOLTO:";
    const RValue first = Stmt_Text(arguments.Get(both ? "(ELEMENTO_1:" : "(ELEMENTO:", kNothingGiven));
    const RValue second = Stmt_Text(arguments.Get(secondLabel, kNothingGiven));
    if (!OddFrame(self)) return;
    Probes probes(self, other, first, second);
    if (!Elem_Live(probes.first)) return;
    if (Probes::Touch(probes.first, probes.second)) DestroyUnder(probes.first);
    // The second check runs while the first probe still stands, so a
    // touching pair loses both its elements in one execution.
    if (both && Probes::Touch(probes.second, probes.first)) DestroyUnder(probes.second);
}

// The properties the touch change writes, in the table's order.
constexpr auto kTouchProperties =
    ElementProperties_Where<[](const ElementProperty& p) { return p.touch != TouchChange::None; }>();

// The names a new value may use for the element's present properties, in
// the order they are put in: the longer names first, so "SCALA_ASSE_X" is
// replaced whole before "X" could break it.
constexpr auto kRows = [] {
    auto rows = ElementProperties_Where<[](const ElementProperty& p) { return p.touch == TouchChange::Substituted; }>();
    for (size_t k = 1; k < rows.size(); ++k)
        for (size_t m = k; m > 0 && rows[m - 1]->label.size() < rows[m]->label.size(); --m) std::swap(rows[m - 1], rows[m]);
    return rows;
}();
constexpr int kRowCount = int(std::size(kRows));

struct TouchGiven {
    std::string given[std::size(kTouchProperties)];
    bool has[std::size(kTouchProperties)] = {};
    std::vector<std::pair<std::string, std::string>> personal;  // name, value text
};

// The entry of the element's table that holds `name`; -1 for none.
int EntryOf(CInstance* element, std::string_view name) {
    const int entries = Stmt_ArrayLength(element, g_var_vari);
    for (int v = 1; v < entries; ++v)
        if (Stmt_TextAt(element, g_var_vari, v) == name) return v;
    return -1;
}

// Every name of the element's table put in by its value, as plain text.
std::string PutInTable(CInstance* element, std::string text, bool everyOccurrence) {
    const int entries = Stmt_ArrayLength(element, g_var_vari);
    for (int v = 1; v < entries; ++v) {
        const std::string name(Stmt_TextAt(element, g_var_vari, v));
        const RValue* value = Stmt_ElementAt(element, g_var_val, v);
        if (name.empty() || !value) continue;
        const std::string with = StringOf(element, *value);
        text = everyOccurrence ? Stmt_ReplaceAll(text, name, with) : Stmt_ReplaceFirst(text, name, with);
    }
    return text;
}

// One selected element changed: new values may name the element's local
// variables and its present properties, put in as plain text before the
// value is evaluated on the element. A local-variable label writes the
// variable of its own name; a name the element does not have changes
// nothing.
void ChangeOnTouch(CInstance* element, CInstance* other, const TouchGiven& change) {
    // A property's present value is its text while that spells a number;
    // a text that does not (the "*" of an element a swap made) gives way
    // to the runtime state, so no stored text can end the run here.
    std::string present[kRowCount];
    for (int k = 0; k < kRowCount; ++k) {
        const RValue* held = Stmt_Member(element, *kRows[k]->field);
        double number = 0;
        present[k] = held && Stmt_TryReal(*held, &number) ? StringOf(element, *held)
                                                          : StringOf(element, BuiltinOf(element, *kRows[k]->builtin));
    }
    for (const auto& [name, text] : change.personal) {
        const int entry = EntryOf(element, name);
        if (entry < 0) continue;
        const RValue evaluated = Evaluate(element, other, PutInTable(element, text, false));
        Stmt_SetElement(element, g_var_val, entry, Stmt_Text(PutInTable(element, StringOf(element, evaluated), true)));
    }
    for (size_t p = 0; p < std::size(kTouchProperties); ++p) {
        if (!change.has[p]) continue;
        const ElementProperty& property = *kTouchProperties[p];
        if (property.touch == TouchChange::Evaluated) {
            // The picture and the colour are read as `modifica un elemento`
            // reads them: evaluated, and a number for the runtime state.
            const RValue evaluated = Evaluate(element, other, change.given[p]);
            Stmt_Set(element, *property.field, evaluated);
            const double number = NumberOf(element, other, evaluated);
            Stmt_SetBuiltin(element, *property.builtin, number);
            if (property.kind == PropertyKind::Picture)
                Stmt_Set(element, *property.field, Stmt_Text(StringOf(element, RValue(number))));
            continue;
        }
        std::string text = PutInTable(element, change.given[p], true);
        for (int g = 0; g < kRowCount; ++g) text = Stmt_ReplaceAll(text, kRows[g]->label, present[g]);
        const RValue evaluated = Evaluate(element, other, text);
        Stmt_Set(element, *property.field, evaluated);
        Stmt_SetBuiltin(element, *property.builtin, NumberOf(element, other, evaluated));
    }
}

// "modifica elemento quando collide con": when the probe of ELEMENTO meets
// the probe of ELEMENTO_COINVOLTO, the elements NOME names (by name or
// object) change, with the element whose id ELEMENTO spells; touching or
// not.
void ChangeOnTouchCommand(CInstance* self, CInstance* other, int j) {
    const ElemArguments arguments = Elem_ReadArguments(self, other, j, false);
    std::string first = kNothingGiven, second = kNothingGiven, selection = kNothingGiven;
    TouchGiven change;
    for (const auto& [label, value] : arguments.labelled) {
        if (label == "(ELEMENTO:") {
            first = value;
            continue;
        }
        if (label == "(ELEMENTO_COINVOLTO:") {
            second = value;
            continue;
        }
        if (label == "(NOME:") {
            selection = value;
            continue;
        }
        bool property = false;
        for (size_t p = 0; p < std::size(kTouchProperties); ++p)
            if (label == "(" + std::string(kTouchProperties[p]->label) + ":") {
                change.given[p] = value;
                change.has[p] = true;
                property = true;
            }
        std::string name;
        if (!property && change.personal.size() < kPersonalLabels && LabelName(label.text, &name)) {
            change.personal.emplace_back(name, value);
            Block_NoteLabelRead(label.text);
        }
    }
    if (!OddFrame(self)) return;
    // A quoted picture is loaded once, before any element changes.
    for (size_t p = 0; p < std::size(kTouchProperties); ++p)
        if (change.has[p] && kTouchProperties[p]->kind == PropertyKind::Picture) ResolvePicture(self, other, change.given[p]);
    Probes probes(self, other, Stmt_Text(first), Stmt_Text(second));
    if (!Elem_Live(probes.first) || !Probes::Touch(probes.first, probes.second)) return;
    // Without NOME only the id that ELEMENTO spells selects: the marker
    // left in its place is no element's name.
    const double id = NumberOf(self, other, Stmt_Text(first));
    const RValue selected = Stmt_Text(selection);
    const bool named = arguments.Has("(NOME:");
    for (CInstance* element : Elem_All()) {
        const bool chosen = (named && (FieldIs(element, g_var_nome, selected) || FieldIs(element, g_var_ogg, selected))) ||
                            double(element->m_id) == id;
        if (chosen) ChangeOnTouch(element, other, change);
    }
}

constexpr int L = kArgByLabel;
constexpr WordColour Red = WordColour::Red;

// words, labels read, hint, hint key, palette text, keyword place, colouring
// step and form, the colouring's text | handler.
std::span<const ElementCommand> Commands() {
    static const ElementCommand kCommands[] = {
        {Command_WithLocalLabels(
             {cmd::ModificaUnElemento,
              {{"(NOME:", L, nullptr}, {"(X:", L, nullptr}, {"(Y:", L, nullptr}, {"(SCALA_ASSE_X:", L, nullptr},
               {"(SCALA_ASSE_Y:", L, nullptr}, {"(IMMAGINE:", L, nullptr}, {"(TRASPARENZA:", L, nullptr},
               {"(COLORE:", L, nullptr}, {"(VELOCITA:", L, nullptr}, {"(DIREZIONE:", L, nullptr},
               {"(ROTAZIONE:", L, nullptr}, {"(Z:", L, nullptr}},
              "modifica un elemento --> (NOME:) (X:) (Y:) (SCALA ASSE X:) (SCALA ASSE Y:) (IMMAGINE:) (TRASPARENZA:) "
              "(COLORE:) (VELOCITA:) (DIREZIONE:) (ROTAZIONE:) (Z:)",
              nullptr, "modifica un elemento --> (NOME: )", Red}),
         ChangeElements},
        {{cmd::ImpostaElementoTrascinabile, {{"(ELEMENTO:", L, nullptr}, {"(VALORE:", L, nullptr}},
          "imposta elemento trascinabile --> (ELEMENTO: ) (VALORE:)", nullptr, nullptr, Red},
         SetDraggable},
        {{cmd::DistruggiQuestiElementiQuandoCollidonoTraLoro,
          {{"(ELEMENTO_1:", L, nullptr}, {"(ELEMENTO_2:", L, nullptr}},
          "distruggi questi elementi quando collidono tra loro --> (ELEMENTO 1:) (ELEMENTO 2:)",
          "questi elementi quando collidono tra loro", nullptr, Red,
          "distruggi questi elementi quando collidono tra l[$=16711680]oro[$=0]"},
         [](CInstance* self, CInstance* other, int j) { DestroyOnTouch(self, other, j, true); }},
        {{cmd::DistruggiElementoQuandoCollideCon, {{"(ELEMENTO:", L, nullptr}, {"(ELEMENTO_COINVOLTO:", L, nullptr}},
          "distruggi elemento quando collide con --> (ELEMENTO:) (ELEMENTO COINVOLTO:)", nullptr, nullptr,
          Red},
         [](CInstance* self, CInstance* other, int j) { DestroyOnTouch(self, other, j, false); }},
        {Command_WithLocalLabels({cmd::ModificaElementoQuandoCollideCon,
                                  {{"(ELEMENTO:", L, nullptr}, {"(ELEMENTO_COINVOLTO:", L, nullptr}, {"(NOME:", L, nullptr}},
                                  nullptr, nullptr, nullptr, Red}),
         ChangeOnTouchCommand},
    };
    return kCommands;
}

}  // namespace

std::vector<const CommandRow*> ElementChange_Rows() { return Elem_RowsOf(Commands()); }

bool ElementChange_Takes(const StmtHead& head) { return Elem_NamesCommand(Commands(), head); }

bool ElementChange_Commands(CInstance* self, CInstance* other, int j) {
    StackTraceFrame frame("ElementChange_Commands", 0);
    return Elem_RunNamedCommand(Commands(), self, other, j);
}
