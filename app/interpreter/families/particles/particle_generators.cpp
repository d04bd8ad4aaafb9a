// Generators, streams, bursts and direct particles, all in the run's one
// particle system. A generator or type is found again from the digits of
// its text form ("ref particle emitter 2" gives 2).
//
// What the runtime would raise for is told the family's way instead: a
// generator or type that names nothing, a stream's or burst's number with
// no digit, a generator's shape or distribution that is neither one of its
// words nor a number. The program goes back to the Editor; it never ends.
#include <string>
#include <cstdlib>
#include <string_view>

#include "app/interpreter/families/particles/particle_commands.h"
#include "app/interpreter/run_resources.h"

namespace {

struct NamedNumber {
    std::string_view quoted;
    int number;
};
constexpr NamedNumber kRegionShapes[] = {{"\"rettangolo\"", 0}, {"\"ellisse\"", 1}, {"\"rombo\"", 2}, {"\"linea\"", 3}};
constexpr NamedNumber kDistributions[] = {{"\"omogenea\"", 0}, {"\"verso il centro\"", 1}, {"\"verso il bordo\"", 2}};

void ReportArgument(CInstance* self, const char* what, const char* label, const std::string& written,
                    const char* command, const char* why) {
    Part_Report(self, std::string("Errore: ") + what + " per l'argomento \r\n\t(" + label + ": " + written +
                          ") della funzione " + command + ". " + why);
}

// A word of the table, a number as it is, or false for anything else.
template <size_t N>
bool NamedOrNumber(const NamedNumber (&table)[N], const std::string& written, double* number) {
    for (const NamedNumber& named : table)
        if (named.quoted == written) {
            *number = named.number;
            return true;
        }
    return Stmt_TryReal(Stmt_Text(written), number);
}

bool Exists(CInstance* self, const NameIdRecord& builtin, std::initializer_list<RValue> args) {
    RValue answer = Stmt_Builtin(builtin, self, args);
    return RValue_ToReal(&answer) != 0;
}

void StreamOrBurst(const CommandRow& row, CInstance* self, CInstance* other, int j, bool burst) {
    const ElemRowArguments a(row, self, other, j, false);
    const std::string name = a.Get("(NOME:"), kind = a.Get("(PARTICELLA:"), count = a.Get("(NUMERO:");
    const RValue system = Part_System(self);
    double emitter = 0, type = 0, number = 0;
    if (!Part_Digits(self, other, name, &emitter) || !Exists(self, g_fn_part_emitter_exists, {system, RValue(emitter)})) {
        ReportArgument(self, "generatore di particelle non trovato", "NOME", name, row.words,
                       "Scrivi il nome della variabile che contiene il generatore.");
        return;
    }
    if (!Part_Digits(self, other, kind, &type) || !Exists(self, g_fn_part_type_exists, {RValue(type)})) {
        ReportArgument(self, "particella non trovata", "PARTICELLA", kind, row.words,
                       "Scrivi il nome della variabile che contiene la particella.");
        return;
    }
    // The number, too, is read through its digits: -3 gives 3, 2.5 gives 25.
    if (!Part_Digits(self, other, count, &number)) {
        ReportArgument(self, "numero di particelle non valido", "NUMERO", count, row.words,
                       "Il numero deve contenere almeno una cifra.");
        return;
    }
    Stmt_Builtin(burst ? g_fn_part_emitter_burst : g_fn_part_emitter_stream, self,
                 {system, RValue(emitter), RValue(type), RValue(number)});
}

}  // namespace

void Part_Generator(const CommandRow& row, CInstance* self, CInstance* other, int j) {
    const ElemRowArguments a(row, self, other, j, true);
    Stmt_Set(self, g_var_arg0, Stmt_TokValue(self, j));
    const std::string shapeText = a.Get("(FORMA:"), spreadText = a.Get("(DISTRIBUZIONE:");
    double shape = 0, spread = 0;
    if (!NamedOrNumber(kRegionShapes, shapeText, &shape)) {
        ReportArgument(self, "forma del generatore non riconosciuta", "FORMA", shapeText, row.words,
                       "Le forme sono \"rettangolo\", \"ellisse\", \"rombo\" e \"linea\".");
        return;
    }
    if (!NamedOrNumber(kDistributions, spreadText, &spread)) {
        ReportArgument(self, "distribuzione del generatore non riconosciuta", "DISTRIBUZIONE", spreadText, row.words,
                       "Le distribuzioni sono \"omogenea\", \"verso il centro\" e \"verso il bordo\".");
        return;
    }
    const RValue system = Part_System(self);
    // The statement's own generator when it made one in this system: its
    // region is set again and its stream goes on.
    RValue emitter = RunResources_Held(self, j, RunResource::ParticleEmitter);
    if (emitter.Kind() == VALUE_UNSET || !Exists(self, g_fn_part_emitter_exists, {system, emitter})) {
        emitter = Stmt_Builtin(g_fn_part_emitter_create, self, {system});
        RunResources_Keep(self, j, RunResource::ParticleEmitter, emitter);
    }
    Part_SetGlobalCell(g_var_gen, j, emitter);
    // LARGHEZZA and ALTEZZA are the right and bottom edges of the region.
    const double x = Part_Number(self, other, a.Get("(X:"));
    const double right = Part_Number(self, other, a.Get("(LARGHEZZA:"));
    const double y = Part_Number(self, other, a.Get("(Y:"));
    const double bottom = Part_Number(self, other, a.Get("(ALTEZZA:"));
    Stmt_Builtin(g_fn_part_emitter_region, self,
                 {system, emitter, RValue(x), RValue(right), RValue(y), RValue(bottom), RValue(shape), RValue(spread)});
    Part_Store(self, other, j, Stmt_Builtin(g_fn_string, self, {emitter}));
}

void Part_Stream(const CommandRow& row, CInstance* self, CInstance* other, int j) {
    StreamOrBurst(row, self, other, j, false);
}
void Part_Burst(const CommandRow& row, CInstance* self, CInstance* other, int j) {
    StreamOrBurst(row, self, other, j, true);
}

void Part_Direct(const CommandRow& row, CInstance* self, CInstance* other, int j) {
    const ElemRowArguments a(row, self, other, j, false);
    const std::string name = a.Get("(NOME:");
    // The type is the value of the variable NOME names; a value without a
    // digit names type 0.
    RValue held = Stmt_Call(kxl_Script_calculate_var, self, other, {Stmt_Text(name)});
    const std::string text = held.Kind() == VALUE_STRING ? std::string(Stmt_TextOf(&held)) : Stmt_NumberText(RValue_ToReal(&held));
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits += c;
    const double type = digits.empty() ? 0 : std::strtod(digits.c_str(), nullptr);
    if (!Exists(self, g_fn_part_type_exists, {RValue(type)})) {
        ReportArgument(self, "particella non trovata", "NOME", name, row.words,
                       "Scrivi il nome della variabile che contiene la particella.");
        return;
    }
    const RValue system = Part_System(self);
    const double x = Part_Number(self, other, a.Get("(X:"));
    const double y = Part_Number(self, other, a.Get("(Y:"));
    const double number = Part_Number(self, other, a.Get("(NUMERO:"));
    Stmt_Builtin(g_fn_part_particles_create, self, {system, RValue(x), RValue(y), RValue(type), RValue(number)});
}
