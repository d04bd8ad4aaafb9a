// The element commands that make things: `crea_un_oggetto` defines a user
// object, `crea_un_esemplare` makes an element.
//
// A definition (an `oggetto` instance) keeps what the program wrote, raw:
// its name, the property texts its elements start from, its picture and its
// local variables. Only the timers are normalised to numbers and a quoted
// picture is loaded into a sprite.
//
// An element takes each property from the statement's own label, else from
// the definitions named by its OGGETTO labels (a definition's "*" is a
// property not given), else from the command's default; labels that are no
// property become local variables of the element, after those inherited
// from the definition. Property texts may name the element's other
// properties and local variables: those are put in as plain text before
// evaluation, so "(X: Y + 10) (Y: 200)" places the element at 210.
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/interpreter/families/elements/element_commands.h"
#include "app/interpreter/family_guards.h"
#include "app/interpreter/command_block.h"
#include "app/interpreter/families/elements/element_destroy.h"
#include "app/interpreter/statements_state.h"
#include "gamedata/asset_indices.h"
#include "runtime/core/chash.h"
#include "runtime/core/stack_trace.h"
#include "runtime/core/value_print.h"
#include "runtime/world/game_object.h"

namespace {

constexpr int kObjectOggetto = game_object::oggetto;

// Argument slots, as the statement's labels fill them (slot 0 unused).
constexpr int kArgs = 20;
constexpr int kImage = 6;
// The game data's missing-image picture.
constexpr int kSpriteMissingPicture = game_sprite::spr_immagine_mancante;
constexpr int L = kArgByLabel;
// The properties both commands read, in slot order from slot 1, each with
// what it is when neither the statement nor a definition gives it; the name
// is made up (Defaults) and the colour is white.
const std::vector<CommandArg> kProperties = {
    {"(NOME:", L, nullptr},          {"(X:", L, "150"},           {"(Y:", L, "100"},
    {"(SCALA_ASSE_X:", L, "1"},      {"(SCALA_ASSE_Y:", L, "1"},  {"(IMMAGINE:", L, "Not found"},
    {"(TRASPARENZA:", L, "1"},       {"(COLORE:", L, "16777215", ArgKind::Colour},
    {"(VELOCITA:", L, "0"},          {"(DIREZIONE:", L, "0"},     {"(ROTAZIONE:", L, "0"},
    {"(Z:", L, "-1"},                {"(TIMER_1:", L, "0"},       {"(TIMER_2:", L, "0"},
    {"(TIMER_3:", L, "0"},           {"(TIMER_4:", L, "0"},       {"(DURATA:", L, "-1"},
    {"(VELOCITA_ANIMAZIONE:", L, "1"}, {"(FOTOGRAMMA:", L, "0"}};
static_assert(kArgs == 20, "a slot for each property, and slot 0");
constexpr const char* kObjectLabel = "(OGGETTO:";

std::vector<CommandArg> PropertiesAnd(CommandArg more) {
    std::vector<CommandArg> args = kProperties;
    args.push_back(more);
    return args;
}

// words, labels read, hint, hint key, palette text, keyword place, colouring
// step and form. A definition's GENITORE is one of its local variables.
const CommandRow& DefineRow() {
    static const CommandRow kRow = Command_WithLocalLabels({
        cmd::CreaUnOggetto, PropertiesAnd({"(GENITORE:", L, nullptr}),
        "crea un oggetto --> (NOME:) (GENITORE:) (X:) (Y:) (Z:) (SCALA ASSE X:) (SCALA ASSE Y:) (IMMAGINE:) "
        "(TRASPARENZA:) (COLORE:) (VELOCITA:) (DIREZIONE:) (ROTAZIONE:)",
        nullptr, "crea un oggetto --> (NOME: )", WordColour::Red});
    return kRow;
}
const CommandRow& MakeRow() {
    static const CommandRow kRow = Command_WithLocalLabels({
        cmd::CreaUnEsemplare, PropertiesAnd({kObjectLabel, L, nullptr}),
        "crea un esemplare --> (NOME:) (OGGETTO:) (X:) (Y:) (Z:) (SCALA ASSE X:) (SCALA ASSE Y:) (IMMAGINE:) "
        "(TRASPARENZA:) (COLORE:) (VELOCITA:) (DIREZIONE:) (ROTAZIONE:)",
        nullptr, "crea un esemplare --> (NOME: )", WordColour::Red});
    return kRow;
}

const CommandArg& Property(int slot) { return kProperties[size_t(slot - 1)]; }

// Where each argument slot lives on a definition and on an element.
const NameIdRecord* const kFields[kArgs] = {
    nullptr,         &g_var_nome,    &g_var_xx,      &g_var_yy,      &g_var_xscale,        &g_var_yscale,     &g_var_immagine,
    &g_var_alpha,    &g_var_blend,   &g_var_sp,      &g_var_dir,     &g_var_angle,         &g_var_z,          &g_var_timer_1,
    &g_var_timer_2,  &g_var_timer_3, &g_var_timer_4, &g_var_durata,  &g_var_vel_animazione, &g_var_fotogramma};

using Args = std::array<RValue, kArgs>;
using Table = std::vector<std::pair<RValue, RValue>>;

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string TextOf(const RValue& value) {
    return value.Kind() == VALUE_STRING ? std::string(Stmt_TextOf(&value)) : RValue_ToText(&value);
}

// The runtime's `string` of a value, as a text value.
RValue StringOf(CInstance* self, const RValue& value) {
    return Stmt_Text(TextOf(Stmt_Builtin(g_fn_string, self, {value})));
}

// The defaults of both commands; only the name differs.
Args Defaults(CInstance* self, const char* namePrefix) {
    Args arg;
    arg[1] = Stmt_Text(namePrefix + TextOf(StringOf(self, Stmt_Builtin(g_fn_random, self, {RValue(9999)}))));
    for (int k = 2; k < kArgs; ++k) {
        const CommandArg& property = Property(k);
        if (!property.defaultText) continue;
        arg[size_t(k)] = property.kind == ArgKind::Colour ? RValue(std::strtod(property.defaultText, nullptr))
                                                          : Stmt_Text(property.defaultText);
    }
    return arg;
}

// The label of a local variable: one that is none of the command's and
// holds "(" and ":"; its name drops the first of each.
bool LocalName(const std::string& label, std::string* name) {
    if (label.find('(') == std::string::npos || label.find(':') == std::string::npos) return false;
    *name = label;
    name->erase(name->find('('), 1);
    name->erase(name->find(':'), 1);
    return true;
}

// Copies the statement's triples into the argument slots; a label given
// twice keeps the later value. `extra` is one more label the command takes
// and reads elsewhere; the rest with "(" and ":" are local variables.
Table ReadTriples(CInstance* self, CInstance* other, int j, Args& arg, const char* extra) {
    Table locals;
    Block_WalkLabels(self, other, j, BlockForm::Statement, [&](BlockLabelToken token, int at) {
        const std::string label(token.Text());
        const RValue value = Stmt_TokValue(self, at);
        bool known = extra && token == extra;
        for (int k = 1; k < kArgs; ++k)
            if (token == Property(k).label) {
                arg[size_t(k)] = value;
                known = true;
            }
        std::string name;
        if (!known && LocalName(label, &name)) {
            locals.emplace_back(Stmt_Text(name), value);
            Block_NoteLabelRead(label);
        }
    });
    return locals;
}

std::vector<CInstance*> Definitions(CInstance* self) {
    std::vector<CInstance*> found;
    const RValue count = Stmt_Builtin(g_fn_instance_number, self, {RValue(kObjectOggetto)});
    for (int n = 0; n < int(RValue_ToReal(&count)); ++n) {
        const RValue id = Stmt_Builtin(g_fn_instance_find, self, {RValue(kObjectOggetto), RValue(n)});
        if (CInstance* definition = Instance_FindById(RValue_ToInt32(&id))) found.push_back(definition);
    }
    return found;
}

// A definition's field that holds a value other than "*". A field never
// written (a definition made without the command) gives nothing either.
const RValue* SetField(CInstance* definition, const NameIdRecord& field) {
    const RValue* held = Stmt_Member(definition, field);
    if (!held || held->Kind() == VALUE_UNDEFINED || held->Kind() == VALUE_UNSET) return nullptr;
    if (held->Kind() == VALUE_STRING && Stmt_TextOf(held) == "*") return nullptr;
    return held;
}

bool SameName(const RValue& a, const RValue& b) {
    if (a.Kind() == VALUE_STRING && b.Kind() == VALUE_STRING) return Stmt_TextOf(&a) == Stmt_TextOf(&b);
    return TextOf(a) == TextOf(b);
}

// Each OGGETTO label in turn: every definition of that name gives its set
// properties (the later one wins) and its local variables (the last one's).
// A label naming no definition leaves the element without inherited
// locals; `object` ends as the last label's text.
Table Inherit(CInstance* self, CInstance* other, int j, Args& arg, RValue& object) {
    Table inherited;
    const std::vector<CInstance*> definitions = Definitions(self);
    Block_WalkLabels(self, other, j, BlockForm::Statement, [&](BlockLabelToken label, int at) {
        if (label != kObjectLabel) return;
        object = Stmt_TokValue(self, at);
        inherited.clear();
        for (CInstance* definition : definitions) {
            const RValue* name = Stmt_Member(definition, g_var_nome);
            if (!name || !SameName(*name, object)) continue;
            for (int k = 2; k < kArgs; ++k)
                if (const RValue* held = SetField(definition, *kFields[k])) arg[size_t(k)] = *held;
            inherited.clear();
            const int size = int(Stmt_Number(definition, g_var_vari_size));
            for (int v = 1; v <= size; ++v) {
                const RValue* variable = Stmt_ElementAt(definition, g_var_vari, v);
                const RValue* value = Stmt_ElementAt(definition, g_var_val, v);
                inherited.emplace_back(variable ? *variable : Stmt_Text(""), value ? *value : Stmt_Text(""));
            }
            Stmt_Set(self, g_var_nvar, RValue(size + 1));
        }
    });
    return inherited;
}

}  // namespace

RValue Elem_PictureOf(CInstance* self, CInstance* other, RValue picture) {
    return Elem_PictureOf(self, other, std::move(picture), BlockArgument());
}

RValue Elem_PictureOf(CInstance* self, CInstance* other, RValue picture, const BlockArgument& at) {
    // A sprite (loaded, cached or inherited) is written as its number.
    const std::string pictureWritten = TextOf(StringOf(self, picture));
    if (pictureWritten.find("ref sprite") != std::string::npos) {
        std::string digits;
        for (char c : pictureWritten)
            if (c >= '0' && c <= '9') digits += c;
        picture = Stmt_Text(digits);
    }
    // An element made without a picture shows the missing-image picture: the
    // default text would evaluate to 0, and sprite 0 is the text boxes' cursor,
    // which an element's draw event leaves undrawn.
    if (TextOf(picture) == "Not found") picture = Stmt_Text(std::to_string(kSpriteMissingPicture));
    return Block_Evaluate(at, self, other, picture);
}

namespace {

// The timers and the lifetime are kept as the text of their number.
RValue TimerText(CInstance* self, CInstance* other, const RValue& text) {
    return StringOf(self, Stmt_Call(kxl_Script_string_is_real, self, other, {text}));
}

void DefineObject(CInstance* self, CInstance* other, int j) {
    Args arg = Defaults(self, "oggetto senza nome ");
    const Table locals = ReadTriples(self, other, j, arg, nullptr);
    Stmt_Set(self, g_var_tmp_vari_size, RValue(int(locals.size())));
    Elem_LoadImage(self, other, arg[kImage], true);

    RValue created = Stmt_Call(kxl_Script_instance_create, self, other, {RValue(0), RValue(0), RValue(kObjectOggetto)});
    Stmt_Set(self, g_var__new_obj, created);
    CInstance* definition = Instance_FindById(RValue_ToInt32(&created));
    if (!definition) return;
    for (int k = 1; k <= 12; ++k) Stmt_Set(definition, *kFields[k], arg[size_t(k)]);
    Stmt_Set(definition, g_var_spr_index, arg[kImage]);
    Stmt_Set(definition, g_var_vari_size, RValue(int(locals.size())));
    for (int k = 13; k <= 16; ++k) Stmt_Set(definition, *kFields[k], TimerText(self, other, arg[size_t(k)]));
    for (int k = 17; k < kArgs; ++k) Stmt_Set(definition, *kFields[k], arg[size_t(k)]);
    for (size_t n = 0; n < locals.size(); ++n) {
        Stmt_SetElement(definition, g_var_vari, int(n) + 1, locals[n].first);
        Stmt_SetElement(definition, g_var_val, int(n) + 1, locals[n].second);
    }
    Stmt_Set(self, g_var_nvar, RValue(int(locals.size()) + 1));
}

int g_elementLimit = kElementLimit;

// Elements in the room, destroyed ones not yet removed included, counted
// without a walk over them.
int ElementCount() {
    const CObject* object = Object_FindByIndex(kObjectEsemplare);
    return object ? object->m_allInstances.m_count : 0;
}

void MakeElement(CInstance* self, CInstance* other, int j) {
    if (ElementCount() >= g_elementLimit) {
        Stmt_StopRun(self, "Esecuzione fermata! Il programma ha superato il limite di " +
                               std::to_string(g_elementLimit) + " elementi: molto probabilmente un elemento crea copie di se stesso senza fine o un "
                               "ciclo crea troppi elementi. Controlla il tuo codice e riprova!");
        return;
    }
    Args arg = Defaults(self, "es");
    RValue object = Stmt_Text("***");
    const Table inherited = Inherit(self, other, j, arg, object);
    // The statement's own labels come after the definitions, so they win.
    const Table locals = ReadTriples(self, other, j, arg, kObjectLabel);
    Stmt_Set(self, g_var_tmp_vari_size, RValue(int(locals.size())));
    Elem_LoadImage(self, other, arg[kImage], false);

    RValue created = Stmt_Call(kxl_Script_instance_create, self, other, {RValue(0), RValue(0), RValue(kObjectEsemplare)});
    Stmt_Set(self, g_var__new_obj, created);
    CInstance* element = Instance_FindById(RValue_ToInt32(&created));
    if (!element) return;

    // Each text evaluated by the statement's kept expression for it, keyed
    // by what it is: a property's slot, a text made from the element's
    // values, the picture or colour read back, a local variable.
    enum : int { kKeyMade = kArgs, kKeyPicture = kKeyMade + 16, kKeyBlend, kKeyLocal };
    const auto evaluate = [&](CInstance* on, const RValue& text, int key) {
        return Block_Evaluate(self, j, key, on, other, text);
    };
    const auto number = [&](CInstance* on, const RValue& text, int key) {
        return Stmt_Call(kxl_Script_string_is_real, on, other, {evaluate(on, text, key)});
    };
    for (int k = 1; k <= 5; ++k) Stmt_Set(element, *kFields[k], arg[size_t(k)]);
    Stmt_Set(element, g_var_immagine, Elem_PictureOf(self, other, arg[kImage], {self, j, kImage}));
    for (int k = 7; k <= 12; ++k) Stmt_Set(element, *kFields[k], arg[size_t(k)]);
    for (int k = 13; k <= 17; ++k) Stmt_Set(element, *kFields[k], StringOf(self, number(self, arg[size_t(k)], k)));
    Stmt_Set(element, g_var_vel_animazione, arg[18]);
    Stmt_Set(element, g_var_fotogramma, arg[19]);
    Stmt_Set(element, g_var_ogg, object);

    // The element's table: the definition's locals as it keeps them, then
    // the statement's own, evaluated where it runs. An inherited name that
    // the statement gives again is disabled, so the name counts once.
    const int inheritedCount = int(inherited.size());
    for (int k = 0; k < inheritedCount; ++k) {
        bool given = false;
        for (const auto& own : locals) given = given || SameName(own.first, inherited[size_t(k)].first);
        const RValue disabled = Stmt_Text("*/");
        Stmt_SetElement(element, g_var_vari, k + 1, given ? disabled : inherited[size_t(k)].first);
        Stmt_SetElement(element, g_var_val, k + 1, given ? disabled : inherited[size_t(k)].second);
    }
    for (size_t n = 0; n < locals.size(); ++n) {
        Stmt_SetElement(element, g_var_vari, inheritedCount + int(n) + 1, locals[n].first);
        Stmt_SetElement(element, g_var_val, inheritedCount + int(n) + 1,
                        evaluate(self, locals[n].second, kKeyLocal + int(n)));
    }
    const int tableSize = inheritedCount + int(locals.size());
    Stmt_Set(element, g_var_vari_size, RValue(tableSize));

    // An element making an element substitutes its own variables; the
    // program's sections substitute the new element's.
    const bool fromElement = Stmt_IsElement(self);
    CInstance* context = fromElement ? self : element;
    const int tableEnd = fromElement ? int(Stmt_Number(self, g_var_vari_size)) : tableSize + 1;
    struct Row {
        const char* name;
        const NameIdRecord& field;
    };
    const Row rows[] = {
        {"SCALA_ASSE_X", g_var_xscale}, {"SCALA_ASSE_Y", g_var_yscale}, {"X", g_var_xx},
        {"Y", g_var_yy},                {"TRASPARENZA", g_var_alpha},   {"VELOCITA", g_var_sp},
        {"DIREZIONE", g_var_dir},       {"ROTAZIONE", g_var_angle},     {"Z", g_var_z},
        {"TIMER_1:", g_var_timer_1},    {"TIMER_2:", g_var_timer_2},    {"TIMER_3:", g_var_timer_3},
        {"TIMER_4:", g_var_timer_4},    {"DURATA:", g_var_durata},      {"VELOCITA_ANIMAZIONE:", g_var_vel_animazione},
        {"FOTOGRAMMA:", g_var_fotogramma},
    };
    constexpr int kRows = sizeof rows / sizeof rows[0];
    std::string values[kRows];
    for (int k = 0; k < kRows; ++k) {
        const RValue* held = Stmt_Member(element, rows[k].field);
        values[k] = held ? TextOf(*held) : "";
    }
    RValue pars[kRows];
    for (int k = 0; k < kRows; ++k) {
        std::string text = values[k];
        for (int n = 1; n < tableEnd; ++n) {
            const RValue* name = Stmt_ElementAt(context, g_var_vari, n);
            const RValue* value = Stmt_ElementAt(context, g_var_val, n);
            if (!name || !value) continue;
            text = Replace(text, TextOf(*name), TextOf(StringOf(self, *value)));
        }
        for (int m = 0; m < kRows; ++m) text = Replace(text, rows[m].name, values[m]);
        pars[k] = Stmt_Text(text);
    }
    const auto toReal = [](RValue held) { return RValue_ToReal(&held); };
    const auto value = [&](int k) { return toReal(number(context, pars[k], kKeyMade + k)); };
    Stmt_SetBuiltin(element, g_var_x, value(2));
    Stmt_SetBuiltin(element, g_var_y, value(3));
    Stmt_SetBuiltin(element, g_var_image_xscale, value(0));
    Stmt_SetBuiltin(element, g_var_image_yscale, value(1));
    // An image text that spells no number keeps the element's own picture.
    const RValue* image = Stmt_Member(element, g_var_immagine);
    const std::string imageText = image ? TextOf(*image) : "";
    if (imageText.find_first_of("0123456789") != std::string::npos)
        Stmt_SetBuiltin(element, g_var_sprite_index, toReal(number(context, *image, kKeyPicture)));
    Stmt_SetBuiltin(element, g_var_image_alpha, value(4));
    const RValue* blend = Stmt_Member(element, g_var_blend);
    Stmt_SetBuiltin(element, g_var_image_blend, toReal(number(context, blend ? *blend : RValue(0), kKeyBlend)));
    Stmt_SetBuiltin(element, g_var_speed, value(5));
    Stmt_SetBuiltin(element, g_var_direction, value(6));
    Stmt_SetBuiltin(element, g_var_image_angle, value(7));
    Stmt_SetBuiltin(element, g_var_depth, value(8));
    for (int k = 9; k < kRows; ++k) Stmt_Set(element, rows[k].field, RValue(value(k)));
}

}  // namespace

const std::vector<const CommandRow*>& Elements_Rows() {
    static const std::vector<const CommandRow*> kRows = [] {
        std::vector<const CommandRow*> rows = {&DefineRow(), &MakeRow()};
        for (const std::vector<const CommandRow*>& part :
             {ElementChange_Rows(), ElementDestroy_Rows(), ElementDrawing_Rows(), Elem_QueryRows()})
            rows.insert(rows.end(), part.begin(), part.end());
        return rows;
    }();
    return kRows;
}

// The element command family: offered every statement start at j.
bool Elements_Takes(const StmtHead& head) {
    static const std::string kDefine = Command_Token(DefineRow()), kMake = Command_Token(MakeRow());
    return head.first == kDefine || head.first == kMake || ElementChange_Takes(head) || ElementDestroy_Takes(head) ||
           ElementDrawing_Takes(head) || Elem_QueryTakes(head);
}

RValue& kxl_Script_funzioni_sugli_oggetti(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_funzioni_sugli_oggetti", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    const int j = argc > 0 && args[0] ? RValue_ToInt32(args[0]) : 0;
    const StmtHead head = Stmt_Head(self, j);
    if (!Elements_Takes(head)) return result;
    static const std::string kDefine = Command_Token(DefineRow()), kMake = Command_Token(MakeRow());
    if (head.first == kDefine)
        DefineObject(self, other, j);
    else if (head.first == kMake)
        MakeElement(self, other, j);
    else if (!ElementChange_Commands(self, other, j) && !ElementDestroy_Commands(self, other, j) &&
             !ElementDrawing_Commands(self, other, j))
        Elem_RunQuery(self, other, j);
    return result;
}

void Elem_SetLimit(int limit) { g_elementLimit = limit; }

bool Elem_NamesCommand(std::span<const ElementCommand> commands, const StmtHead& head) {
    for (const ElementCommand& command : commands)
        if (command.name == head.first) return true;
    return false;
}

bool Elem_RunNamedCommand(std::span<const ElementCommand> commands, CInstance* self, CInstance* other, int j) {
    const std::string_view named = Stmt_Tok(self, j);
    for (const ElementCommand& command : commands) {
        if (command.name != named) continue;
        Stmt_NoteTaken();
        command.run(self, other, j);
        return true;
    }
    return false;
}
