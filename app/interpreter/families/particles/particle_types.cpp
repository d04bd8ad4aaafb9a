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

// A colour label counts as absent while it holds its empty default, a
// transparency label while it holds "*".
constexpr const char* kNoColour = "";
constexpr const char* kNoAlpha = "*";

}  // namespace

bool Part_RunTypeCommand(CInstance* self, CInstance* other, int j) {
    if (Stmt_Tok(self, j + 1) != "f=" || Stmt_Tok(self, j + 2) != "ottieni_particella") return false;
    const ElemArguments a = Elem_ReadArguments(self, other, j, true);
    Stmt_Set(self, g_var_arg0, Stmt_TokValue(self, j));
    auto e = [&](const char* label, const char* fallback) { return RValue(Part_Number(self, other, a.Get(label, fallback))); };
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
    const std::string shape = a.Get("(FORMA:", "\"pixel\"");
    for (const ShapeName& named : kShapes)
        if (named.quoted == shape) call(g_fn_part_type_shape, {type, RValue(named.shape)});
    call(g_fn_part_type_size, {type, e("(DIMENSIONE_MINIMA:", "0.75"), e("(DIMENSIONE_MASSIMA:", "1.25"),
                               e("(CRESCITA:", "0"), e("(VARIAZIONE_CRESCITA:", "0")});
    call(g_fn_part_type_scale, {type, e("(SCALA_ASSE_X:", "1"), e("(SCALA_ASSE_Y:", "1")});

    // Colours: one, a fade between two, or three; other combinations keep
    // the red set first. With no colour label at all the empty text counts
    // as 0, so the type is black.
    const std::string ci = a.Get("(COLORE_INIZiale:", kNoColour), cm = a.Get("(COLORE_MEDIANO:", kNoColour),
                      cf = a.Get("(COLORE_FINALE:", kNoColour);
    const bool hasCi = ci != kNoColour, hasCm = cm != kNoColour, hasCf = cf != kNoColour;
    call(g_fn_part_type_color1, {type, RValue(255)});
    if (!hasCm && !hasCf) call(g_fn_part_type_color1, {type, e("(COLORE_INIZiale:", kNoColour)});
    if (hasCi && !hasCm && hasCf)
        call(g_fn_part_type_color2, {type, e("(COLORE_INIZiale:", kNoColour), e("(COLORE_FINALE:", kNoColour)});
    if (hasCi && hasCm && hasCf)
        call(g_fn_part_type_color3, {type, e("(COLORE_INIZiale:", kNoColour), e("(COLORE_MEDIANO:", kNoColour),
                                     e("(COLORE_FINALE:", kNoColour)});

    // Transparencies: without a first and a last one the particles fade out.
    const std::string ti = a.Get("(TRASPARENZA_INIZiale:", kNoAlpha), tm = a.Get("(TRASPARENZA_MEDIANA:", kNoAlpha),
                      tf = a.Get("(TRASPARENZA_FINALE:", kNoAlpha);
    const bool hasTi = ti != kNoAlpha, hasTm = tm != kNoAlpha, hasTf = tf != kNoAlpha;
    if (!hasTi && !hasTf) {
        call(g_fn_part_type_alpha2, {type, RValue(1), RValue(0)});
    } else {
        if (!hasTm && !hasTf) call(g_fn_part_type_alpha1, {type, e("(TRASPARENZA_INIZiale:", kNoAlpha)});
        if (hasTi && !hasTm && hasTf)
            call(g_fn_part_type_alpha2, {type, e("(TRASPARENZA_INIZiale:", kNoAlpha), e("(TRASPARENZA_FINALE:", kNoAlpha)});
        if (hasTi && hasTm && hasTf)
            call(g_fn_part_type_alpha3, {type, e("(TRASPARENZA_INIZiale:", kNoAlpha), e("(TRASPARENZA_MEDIANA:", kNoAlpha),
                                         e("(TRASPARENZA_FINALE:", kNoAlpha)});
    }

    call(g_fn_part_type_speed, {type, e("(VELOCITA_MINIMA:", "1"), e("(VELOCITA_MASSIMA:", "10"),
                                e("(ACCELERAZIONE:", "0"), e("(VARIAZIONE_VELOCITA:", "0")});
    call(g_fn_part_type_direction, {type, e("(DIREZIONE_MINIMA:", "0"), e("(DIREZIONE_MASSIMA:", "360"),
                                    e("(INCREMENTO_DIREZIONE:", "0"), e("(VARIAZIONE_DIREZIONE:", "0")});
    // The image turns relative to the direction of motion.
    call(g_fn_part_type_orientation, {type, e("(ROTAZIONE_MINIMA:", "1"), e("(ROTAZIONE_MASSIMA:", "5"),
                                      e("(INCREMENTO_ROTAZIONE:", "0"), e("(VARIAZIONE_ROTAZIONE:", "0"), RValue(1)});
    call(g_fn_part_type_blend, {type, e("(COLORE_ADDITIVO:", "1")});
    call(g_fn_part_type_life, {type, e("(DURATA_MINIMA:", "10"), e("(DURATA_MASSIMA:", "30")});
    Part_Store(self, other, j, Stmt_Builtin(g_fn_string, self, {type}));
    return true;
}
