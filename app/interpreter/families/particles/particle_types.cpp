// "ottieni particella": a particle type defined from up to 28 labels, each
// with a default, kept in the program variable as the type's text form
// ("ref particle type N"), from which the other commands find it again.
#include <string>
#include <string_view>
#include <vector>

#include "app/interpreter/families/particles/particle_commands.h"
#include "app/interpreter/run_resources.h"

namespace {

struct ShapeName {
    std::string_view quoted;
    int shape;
};
constexpr ShapeName kShapes[] = {
    {"\"pixel\"", 0},  {"\"disco\"", 1},     {"\"quadrato\"", 2},  {"\"linea\"", 3},      {"\"stella\"", 4},
    {"\"cerchio\"", 5}, {"\"anello\"", 6},   {"\"sfera\"", 7},     {"\"bagliore\"", 8},   {"\"scintilla\"", 9},
    {"\"esplosione\"", 10}, {"\"nuvola\"", 11}, {"\"fumo\"", 12}, {"\"neve\"", 13},
};

}  // namespace

// A colour label counts as absent while it holds its default, the empty
// text, and a transparency label while it holds its default, "*".
void Part_Type(const CommandRow& row, CInstance* self, CInstance* other, int j) {
    const ElemRowArguments a(row, self, other, j, true);
    Stmt_Set(self, g_var_arg0, Stmt_TokValue(self, j));
    auto e = [&](const char* label) { return RValue(Part_Number(self, other, a.Get(label))); };
    auto call = [&](const NameIdRecord& builtin, std::initializer_list<RValue> values) {
        Stmt_Builtin(builtin, self, values);
    };

    // The statement's own type when it made one before: re-set from the
    // start, under the same index, so its live particles follow the new
    // settings and no type is left over.
    RValue type = RunResources_Held(self, j, RunResource::ParticleType);
    RValue exists = type.Kind() == VALUE_UNSET ? RValue(0.0) : Stmt_Builtin(g_fn_part_type_exists, self, {type});
    if (RValue_ToReal(&exists) != 0) {
        call(g_fn_part_type_clear, {type});
    } else {
        type = Stmt_Builtin(g_fn_part_type_create, self, {});
        RunResources_Keep(self, j, RunResource::ParticleType, type);
    }
    Part_SetGlobalCell(g_var_part, j, type);

    call(g_fn_part_type_shape, {type, RValue(0)});
    const std::string shape = a.Get("(FORMA:");
    for (const ShapeName& named : kShapes)
        if (named.quoted == shape) call(g_fn_part_type_shape, {type, RValue(named.shape)});
    call(g_fn_part_type_size, {type, e("(DIMENSIONE_MINIMA:"), e("(DIMENSIONE_MASSIMA:"),
                               e("(CRESCITA:"), e("(VARIAZIONE_CRESCITA:")});
    call(g_fn_part_type_scale, {type, e("(SCALA_ASSE_X:"), e("(SCALA_ASSE_Y:")});

    // Colours: one, a fade between two, or three; other combinations keep
    // the red set first. With no colour label at all the empty text counts
    // as 0, so the type is black.
    const auto given = [&](const char* label) { return a.Get(label) != a.Default(label); };
    const bool hasCi = given("(COLORE_INIZiale:"), hasCm = given("(COLORE_MEDIANO:"), hasCf = given("(COLORE_FINALE:");
    call(g_fn_part_type_color1, {type, RValue(255)});
    if (!hasCm && !hasCf) call(g_fn_part_type_color1, {type, e("(COLORE_INIZiale:")});
    if (hasCi && !hasCm && hasCf)
        call(g_fn_part_type_color2, {type, e("(COLORE_INIZiale:"), e("(COLORE_FINALE:")});
    if (hasCi && hasCm && hasCf)
        call(g_fn_part_type_color3, {type, e("(COLORE_INIZiale:"), e("(COLORE_MEDIANO:"),
                                     e("(COLORE_FINALE:")});

    // Transparencies: without a first and a last one the particles fade out.
    const bool hasTi = given("(TRASPARENZA_INIZiale:"), hasTm = given("(TRASPARENZA_MEDIANA:"),
               hasTf = given("(TRASPARENZA_FINALE:");
    if (!hasTi && !hasTf) {
        call(g_fn_part_type_alpha2, {type, RValue(1), RValue(0)});
    } else {
        if (!hasTm && !hasTf) call(g_fn_part_type_alpha1, {type, e("(TRASPARENZA_INIZiale:")});
        if (hasTi && !hasTm && hasTf)
            call(g_fn_part_type_alpha2, {type, e("(TRASPARENZA_INIZiale:"), e("(TRASPARENZA_FINALE:")});
        if (hasTi && hasTm && hasTf)
            call(g_fn_part_type_alpha3, {type, e("(TRASPARENZA_INIZiale:"), e("(TRASPARENZA_MEDIANA:"),
                                         e("(TRASPARENZA_FINALE:")});
    }

    call(g_fn_part_type_speed, {type, e("(VELOCITA_MINIMA:"), e("(VELOCITA_MASSIMA:"),
                                e("(ACCELERAZIONE:"), e("(VARIAZIONE_VELOCITA:")});
    call(g_fn_part_type_direction, {type, e("(DIREZIONE_MINIMA:"), e("(DIREZIONE_MASSIMA:"),
                                    e("(INCREMENTO_DIREZIONE:"), e("(VARIAZIONE_DIREZIONE:")});
    // The image turns relative to the direction of motion.
    call(g_fn_part_type_orientation, {type, e("(ROTAZIONE_MINIMA:"), e("(ROTAZIONE_MASSIMA:"),
                                      e("(INCREMENTO_ROTAZIONE:"), e("(VARIAZIONE_ROTAZIONE:"), RValue(1)});
    call(g_fn_part_type_blend, {type, e("(COLORE_ADDITIVO:")});
    call(g_fn_part_type_life, {type, e("(DURATA_MINIMA:"), e("(DURATA_MASSIMA:")});
    Part_Store(self, other, j, Stmt_Builtin(g_fn_string, self, {type}));
}
