// The particle, path and direction-game commands in a run of the real
// application, read between frames: what a type, a generator and a path
// are made of, that a statement run every frame keeps one of each, that
// the run's end takes them all away, and the direction game's queue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/runhost/tests/elements_run_support.h"
#include "runtime/core/array.h"
#include "runtime/core/instance.h"
#include "runtime/input/io_messages.h"
#include "runtime/particles/particle_system.h"
#include "runtime/particles/particle_types.h"
#include "runtime/world/run_state.h"

namespace {

using namespace elements_run;

class ParticleCommandsRun : public ElementsRun {
protected:
    ParticleCommandsRun() : ElementsRun("particle_commands_run") {}
};

// The number the digits of a text form ("ref particle type 3") make.
int IndexOf(const std::string& text) {
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits += c;
    return digits.empty() ? -1 : std::stoi(digits);
}

// The program variable's value text; "(none)" when the table has no such
// name. The whole table is read: its last name counts as well.
std::string Held(const std::string& name, CInstance* controller = Controller()) {
    if (!controller) return "(none)";
    const RValue names = Rh_Get(controller, g_var_vari);
    const int size = names.Kind() == VALUE_ARRAY ? Array_Length(names.pArray) : 0;
    for (int v = 0; v < size; ++v)
        if (Rh_String(Rh_Get(controller, g_var_vari, v)) == name) return Rh_String(Rh_Get(controller, g_var_val, v));
    return "(none)";
}

double ResourceCount(const char* key) {
    CInstance* self = Controller();
    RValue counts = Rh_Call(self, self, g_fn_debug_event, {Rh_Text("ResourceCounts"), RValue(true)});
    return Rh_Number(Rh_Call(self, self, g_fn_variable_struct_get, {counts, Rh_Text(key)}));
}

bool Exists(const NameIdRecord& builtin, std::initializer_list<RValue> args) {
    CInstance* self = Controller();
    return Rh_True(Rh_Call(self, self, builtin, args));
}

// The colour and transparency labels, as combinations: which colour call
// and which transparency call each makes.
TEST_F(ParticleCommandsRun, ColourAndTransparencyLabelsCombineIntoOneTwoOrThreeSteps) {
    struct Case {
        const char* labels;
        int mode;  // 0 one colour, 1 two, 2 three
        std::vector<int> colours;
        float alpha1, alpha2, alpha3;
        bool additive = true;
    } cases[] = {
        {"", 0, {0}, 1, 0.5f, 0},
        {"(COLORE INIZIALE: 255)", 0, {255}, 1, 0.5f, 0},
        {"(COLORE INIZIALE: 255) (COLORE FINALE: 65280)", 1, {255, 65280}, 1, 0.5f, 0},
        {"(COLORE INIZIALE: 255) (COLORE MEDIANO: 65280) (COLORE FINALE: 16711680)", 2, {255, 65280, 16711680}, 1, 0.5f, 0},
        {"(COLORE MEDIANO: 65280)", 0, {255}, 1, 0.5f, 0},
        {"(COLORE FINALE: 65280)", 0, {255}, 1, 0.5f, 0},
        {"(COLORE INIZIALE: 65280) (COLORE MEDIANO: 16711680)", 0, {255}, 1, 0.5f, 0},
        {"(TRASPARENZA INIZIALE: 0.5)", 0, {0}, 0.5f, 0.5f, 0.5f},
        {"(TRASPARENZA INIZIALE: 1) (TRASPARENZA FINALE: 0.25)", 0, {0}, 1, 0.625f, 0.25f},
        {"(TRASPARENZA INIZIALE: 1) (TRASPARENZA MEDIANA: 0.2) (TRASPARENZA FINALE: 0.4)", 0, {0}, 1, 0.2f, 0.4f},
        {"(TRASPARENZA MEDIANA: 0.3)", 0, {0}, 1, 0.5f, 0},
        // Calls nothing: the runtime's start value stays.
        {"(TRASPARENZA FINALE: 0.3)", 0, {0}, 1, 1, 1},
        {"(TRASPARENZA INIZIALE: 0.5) (TRASPARENZA MEDIANA: 0.2)", 0, {0}, 1, 1, 1},
        {"(COLORE ADDITIVO: 0)", 0, {0}, 1, 0.5f, 0, false},
    };
    std::string program = "INIZIA\n";
    for (size_t k = 0; k < std::size(cases); ++k)
        program += "t" + std::to_string(k) + " = ottieni particella" + (*cases[k].labels ? " --> " : "") + cases[k].labels + "\n";
    program += "CICLO CONTINUO\n";
    std::vector<std::string> held(std::size(cases));
    std::vector<CParticleType> types(std::size(cases));
    Run(program, 4, [&](int frames) {
        if (frames != 3) return;
        for (size_t k = 0; k < std::size(cases); ++k) {
            held[k] = Held("t" + std::to_string(k));
            if (const CParticleType* type = ParticleType_Get(IndexOf(held[k]))) types[k] = *type;
        }
    });
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.labels);
        EXPECT_EQ(held[k].rfind("ref particle type ", 0), 0u) << held[k];
        EXPECT_EQ(types[k].colour_mode, c.mode);
        for (size_t n = 0; n < c.colours.size(); ++n) EXPECT_EQ(types[k].colour_params[n], c.colours[n]) << n;
        EXPECT_FLOAT_EQ(types[k].alpha1, c.alpha1);
        EXPECT_FLOAT_EQ(types[k].alpha2, c.alpha2);
        EXPECT_FLOAT_EQ(types[k].alpha3, c.alpha3);
        EXPECT_EQ(types[k].additive, c.additive);
    }
}

// A stream's or burst's NUMERO is read through its digits; a generator's
// LARGHEZZA is its right edge.
TEST_F(ParticleCommandsRun, BurstNumbersGoThroughTheirDigitsAndRegionsEndAtTheirEdges) {
    struct Case {
        const char* number;
        double particles;
    } cases[] = {{"-3", 3}, {"2.5", 25}, {"n", 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        double particles = -1;
        float xmin = -1, xmax = -1;
        Run(std::string("INIZIA\nn = 7\np = ottieni particella --> (DURATA MINIMA: 100) (DURATA MASSIMA: 100)\n"
                        "g = ottieni generatore di particelle --> (X: 50) (LARGHEZZA: 60)\n"
                        "attiva generatore di particelle solo per un istante --> (NOME: g) (PARTICELLA: p) (NUMERO: ") +
                c.number + ")\nCICLO CONTINUO\n",
            4, [&](int frames) {
                if (frames != 3) return;
                CInstance* self = Controller();
                const RValue system = Rh_GetGlobal(g_var_pt_system);
                particles = Rh_Number(Rh_Call(self, self, g_fn_part_particles_count, {system}));
                if (const CParticleSystem* s = ParticleSystem_Get(int(Rh_Number(system))))
                    if (const CParticleEmitter* e = s->emitters.at(size_t(IndexOf(Held("g"))))) {
                        xmin = e->xmin;
                        xmax = e->xmax;
                    }
            });
        EXPECT_EQ(particles, c.particles);
        EXPECT_EQ(xmin, 50);
        EXPECT_EQ(xmax, 60);
    }
}

// A type, a generator and a path made by statements of the loop section:
// run for 300 frames they are still one type, one emitter and one path, the
// same ones; the run's end takes them and the system away.
TEST_F(ParticleCommandsRun, LoopStatementsKeepOneOfEachAndTheRunsEndTakesThemAway) {
    const std::string program =
        "INIZIA\nCICLO CONTINUO\np = ottieni particella --> (DURATA MINIMA: 5) (DURATA MASSIMA: 5)\n"
        "g = ottieni generatore di particelle --> (X: 100) (Y: 100) (LARGHEZZA: 200) (ALTEZZA: 200)\n"
        "attiva generatore di particelle --> (NOME: g) (PARTICELLA: p) (NUMERO: 1)\n"
        "q = ottieni un percorso --> (COORDINATE: 1,2 / 3,4)\n";
    double typesAt3 = -1, typesAt300 = -1, emittersAt3 = -1, emittersAt300 = -1;
    std::string typeAt3, typeAt300, pathAt3, pathAt300;
    bool systemAfter = true, typeAfter = true, pathAfter = true;
    RValue system;
    Run(program, 306, [&](int frames) {
        if (frames == 3 || frames == 300) {
            (frames == 3 ? typesAt3 : typesAt300) = ResourceCount("partTypeCount");
            (frames == 3 ? emittersAt3 : emittersAt300) = ResourceCount("partEmitterCount");
            (frames == 3 ? typeAt3 : typeAt300) = Held("p");
            (frames == 3 ? pathAt3 : pathAt300) = Held("q");
            system = Rh_GetGlobal(g_var_pt_system);
        }
        if (frames == 301) IO_OnKeyDown(27, false);
        if (frames == 302) IO_OnKeyUp(27);
        if (frames == 305) {
            systemAfter = Exists(g_fn_part_system_exists, {system});
            typeAfter = Exists(g_fn_part_type_exists, {RValue(double(IndexOf(typeAt300)))});
            pathAfter = Exists(g_fn_path_exists, {RValue(double(IndexOf(pathAt300)))});
        }
    });
    EXPECT_EQ(typesAt300, typesAt3);
    EXPECT_EQ(emittersAt300, emittersAt3);
    EXPECT_EQ(emittersAt3, 1);
    EXPECT_EQ(typeAt300, typeAt3);
    EXPECT_EQ(pathAt300, pathAt3);
    EXPECT_FALSE(systemAfter);
    EXPECT_FALSE(typeAfter);
    EXPECT_FALSE(pathAfter);
}

// COORDINATE as the list splits it, and TIPO.
TEST_F(ParticleCommandsRun, CoordinatesBecomePointsAndTipoTheKind) {
    std::string many;
    std::vector<std::pair<double, double>> manyPoints;
    for (int k = 0; k < 60; ++k) {
        many += (k ? " / " : "") + std::to_string(k) + "," + std::to_string(k + 100);
        manyPoints.emplace_back(k, k + 100);
    }
    struct Case {
        std::string labels;
        std::vector<std::pair<double, double>> points;
        double kind;
    } cases[] = {
        {"(TIPO: dritto) (COORDINATE: 100,100 / 300,100 / 300,300)", {{100, 100}, {300, 100}, {300, 300}}, 0},
        {"(COORDINATE: 1.5,2)", {{1, 5}, {2, 0}}, 0},
        {"(COORDINATE: 3,4 / 5)", {{3, 4}, {5, 0}}, 0},
        {"(COORDINATE: )", {{0, 0}}, 0},
        {"(TIPO: curve) (COORDINATE: -10,20 / 30,40)", {{-10, 20}, {30, 40}}, 1},
        {"(TIPO: \"curve\") (COORDINATE: " + many + ")", manyPoints, 1},
    };
    std::string program = "INIZIA\n";
    for (size_t k = 0; k < std::size(cases); ++k)
        program += "q" + std::to_string(k) + " = ottieni un percorso --> " + cases[k].labels + "\n";
    program += "CICLO CONTINUO\n";
    std::vector<std::vector<std::pair<double, double>>> seen(std::size(cases));
    std::vector<double> kinds(std::size(cases), -1);
    Run(program, 4, [&](int frames) {
        if (frames != 3) return;
        CInstance* self = Controller();
        for (size_t k = 0; k < std::size(cases); ++k) {
            const RValue path(double(IndexOf(Held("q" + std::to_string(k)))));
            kinds[k] = Rh_Number(Rh_Call(self, self, g_fn_path_get_kind, {path}));
            const int n = int(Rh_Number(Rh_Call(self, self, g_fn_path_get_number, {path})));
            for (int p = 0; p < n; ++p)
                seen[k].emplace_back(Rh_Number(Rh_Call(self, self, g_fn_path_get_point_x, {path, RValue(p)})),
                                     Rh_Number(Rh_Call(self, self, g_fn_path_get_point_y, {path, RValue(p)})));
        }
    });
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].labels.substr(0, 60));
        EXPECT_EQ(seen[k], cases[k].points);
        EXPECT_EQ(kinds[k], cases[k].kind);
    }
}

// The direction game's move and colour statements in the loop section do
// nothing while there is no character, then queue once: the program starts
// the game only on its sixth frame.
TEST_F(ParticleCommandsRun, MovesWaitForTheCharacterAndAreQueuedOnce) {
    constexpr int kCharacter = 57, kGame = 54;
    const std::string program =
        "INIZIA\nn = 0\nCICLO CONTINUO\nn = n + 1\nse n > 5 allora\nusa gioco delle direzioni\n}\nmuovi a destra\n"
        "muovi in basso --> (CASELLE: 1 + 1)\ncambia colore degli occhi del personaggio\n";
    std::string before, after;
    double games = -1, queued = -1, eyes = -1;
    std::vector<std::string> words;
    std::vector<double> cells;
    Run(program, 10, [&](int frames) {
        CInstance* self = Controller();
        auto moveToken = [&] {
            const int total = int(Rh_Real(self, g_var_totale_tok));
            for (int k = 0; k < total; ++k) {
                const std::string token = Rh_String(Rh_Get(self, g_var_tok, k));
                if (token.find("muovi_a_destra") != std::string::npos) return token;
            }
            return std::string("(none)");
        };
        // The game, and with it the character, starts on the sixth frame.
        if (frames == 4) before = moveToken();
        if (frames == 9) {
            after = moveToken();
            games = Rh_Number(Rh_Call(self, self, g_fn_instance_number, {RValue(kGame)}));
            CInstance* character = InstancesOf(kCharacter).at(0);
            queued = Rh_Real(character, g_var_tot_ordini);
            eyes = Rh_Real(character, g_var_colore_occhi);
            for (int k = 0; k < 3; ++k) {
                words.push_back(Rh_String(Rh_Get(character, g_var_direzione, k)));
                cells.push_back(Rh_Number(Rh_Get(character, g_var_caselle, k)));
            }
        }
    });
    EXPECT_EQ(before, "muovi_a_destra");
    EXPECT_EQ(after, before) << "a move queued leaves its token as it was";
    EXPECT_EQ(games, 1);
    EXPECT_EQ(queued, 2);
    EXPECT_EQ(words, (std::vector<std::string>{"destra", "giu", ""}));
    EXPECT_EQ(cells, (std::vector<double>{100, 2, 100}));
    EXPECT_EQ(eyes, 16776960);
}

}  // namespace

namespace {

// Two runs of one program in one start of the application: the Editor is
// left for the run room again, as the run button does. Each run stands on
// one system of its own, whether the run before used particles or not.
TEST_F(ParticleCommandsRun, EachRunStandsOnOneSystemOfItsOwn) {
    const char* programs[] = {"INIZIA\nCICLO CONTINUO\n",
                              "INIZIA\np = ottieni particella\ng = ottieni generatore di particelle\nCICLO CONTINUO\n"};
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        double systemsFirst = -1, systemsSecond = -1;
        RValue first, second;
        bool firstAfter = true, secondExists = false;
        Run(program, 24, [&](int frames) {
            if (frames == 3) {
                systemsFirst = ResourceCount("partSystemCount");
                first = Rh_GetGlobal(g_var_pt_system);
            }
            if (frames == 4) IO_OnKeyDown(27, false);
            if (frames == 5) IO_OnKeyUp(27);
            if (frames == 10) Rh_Call(nullptr, nullptr, g_fn_room_goto, {RValue(double(kRoomMain))});
            if (frames == 20) {
                systemsSecond = ResourceCount("partSystemCount");
                second = Rh_GetGlobal(g_var_pt_system);
                secondExists = Exists(g_fn_part_system_exists, {second});
                firstAfter = Rh_Number(first) != Rh_Number(second) && Exists(g_fn_part_system_exists, {first});
            }
        });
        EXPECT_EQ(systemsSecond, systemsFirst);
        EXPECT_TRUE(secondExists);
        EXPECT_FALSE(firstAfter);
    }
}

// A pause ends the run's particles with the room. When the run comes back,
// a type and a generator made by its start section are gone and stay gone,
// quietly; those its loop section makes are made again, in a new system,
// and stream again.
TEST_F(ParticleCommandsRun, APauseEndsTheParticlesAndTheLoopSectionMakesThemAgain) {
    const std::string type = "p = ottieni particella --> (DURATA MINIMA: 100) (DURATA MASSIMA: 100)\n";
    const std::string generator = "g = ottieni generatore di particelle\n";
    const std::string stream = "attiva generatore di particelle --> (NOME: g) (PARTICELLA: p) (NUMERO: 2)\n";
    struct Case {
        const char* name;
        std::string program;
        bool streamsAfter;
    } cases[] = {
        {"made in the start section", "INIZIA\n" + type + generator + stream + "CICLO CONTINUO\n", false},
        {"made in the loop section", "INIZIA\nCICLO CONTINUO\n" + type + generator + stream, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RValue before;
        std::string typeBefore;
        bool paused = false, systemInPause = true, typeInPause = true, streams = false;
        const ProgramRunResult result = Run(c.program, 30, [&](int frames) {
            if (frames == 4) {
                before = Rh_GetGlobal(g_var_pt_system);
                typeBefore = Held("p");
                CInstance* pausa = Rh_InstanceOf(
                    Rh_Call(nullptr, nullptr, g_fn_instance_create_depth, {RValue(0), RValue(0), RValue(0), RValue(kObjectPausaCtrl)}));
                Rh_Set(pausa, g_var_tasto, Rh_Text("falso"));
                Rh_SetBuiltin(pausa, g_var_alarm, RValue(6), 0);
            }
            if (g_CurrentRoomIndex == kRoomPause && !paused) {
                paused = true;
                systemInPause = Exists(g_fn_part_system_exists, {before});
                typeInPause = Exists(g_fn_part_type_exists, {RValue(double(IndexOf(typeBefore)))});
            }
            if (frames == 28 && g_CurrentRoomIndex == kRoomMain) {
                const RValue now = Rh_GetGlobal(g_var_pt_system);
                streams = Exists(g_fn_part_system_exists, {now}) &&
                          Rh_Number(Rh_Call(nullptr, nullptr, g_fn_part_particles_count, {now})) > 0;
            }
        });
        EXPECT_TRUE(paused);
        EXPECT_FALSE(systemInPause);
        EXPECT_FALSE(typeInPause);
        EXPECT_EQ(streams, c.streamsAfter);
        EXPECT_EQ(result.lastRoom, "main_room");
    }
}

}  // namespace

namespace {

// An element on a path of (100, 100) to (400, 100) at 10 pixels a step:
// stopped, it stands and keeps its path and its end flag; a speed sets it
// going again; a new path clears the flag. Elements addressed by their
// object's name all start; QUANDO FINISCE written as 2 is that end action.
TEST_F(ParticleCommandsRun, PathsAreStoppedRestartedAndAssignedAgain) {
    const std::string program =
        "INIZIA\nconta = 0\ncrea un oggetto --> (NOME: palla) (IMMAGINE: 55)\n"
        "crea un esemplare --> (NOME: a) (OGGETTO: palla) (X: 100) (Y: 100)\n"
        "crea un esemplare --> (NOME: b) (OGGETTO: palla) (X: 100) (Y: 300)\n"
        "p = ottieni un percorso --> (TIPO: dritto) (COORDINATE: 100,100 / 400,100)\n"
        "r = ottieni un percorso --> (TIPO: dritto) (COORDINATE: 100,300 / 200,300)\n"
        "assegna un percorso da seguire a un elemento --> (ELEMENTO: a) (PERCORSO: p) (VELOCITA: 10)\n"
        "assegna un percorso da seguire a un elemento --> (ELEMENTO: b) (PERCORSO: r) (VELOCITA: 10) "
        "(QUANDO FINISCE: 2)\n"
        "CICLO CONTINUO\nconta = conta + 1\n"
        "se conta = 5 allora\nferma movimento di un elemento --> (ELEMENTO: a)\n}\n"
        "se conta = 10 allora\nimposta velocità percorrenza percorso --> (VELOCITA: 10) (ELEMENTO: a)\n}\n"
        "se conta = 50 allora\nassegna un percorso da seguire a un elemento --> (ELEMENTO: palla) (PERCORSO: p) "
        "(VELOCITA: 1)\n}\n"
        "arrivo = ottieni risultato controllo se questo elemento è arrivato alla fine del percorso assegnato --> "
        "(ELEMENTO: a)\nv = ottieni velocità percorrenza percorso --> (ELEMENTO: a)\n";
    std::vector<double> x(70, -1);
    std::vector<std::string> arrival(70), speed(70);
    int endActionB = -1;
    double bPathAfter = -1, pPath = -2;
    Run(program, 70, [&](int frames) {
        CInstance* a = Named("a");
        if (!a) return;
        x[size_t(frames)] = a->m_x;
        arrival[size_t(frames)] = Held("arrivo");
        speed[size_t(frames)] = Held("v");
        if (CInstance* b = Named("b"); b && frames == 8 && b->m_pPathTimeline) endActionB = b->m_pPathTimeline->path_endaction;
        if (CInstance* b = Named("b"); b && frames == 65 && b->m_pPathTimeline) bPathAfter = b->m_pPathTimeline->path_index;
        if (frames == 65) pPath = IndexOf(Held("p"));
    });
    // Find the frame the stop took effect: from then on x stands for 5 frames.
    int stoppedAt = -1;
    for (int f = 2; f + 3 < 70 && stoppedAt < 0; ++f)
        if (x[size_t(f)] > 100 && x[size_t(f)] == x[size_t(f + 1)] && x[size_t(f)] == x[size_t(f + 3)]) stoppedAt = f;
    ASSERT_GT(stoppedAt, 0);
    EXPECT_LT(x[size_t(stoppedAt)], 400);
    EXPECT_EQ(speed[size_t(stoppedAt + 1)], "0");
    int endAt = -1;
    for (int f = stoppedAt; f < 50 && endAt < 0; ++f)
        if (arrival[size_t(f)] == "1") endAt = f;
    ASSERT_GT(endAt, 0) << "the restarted element reaches the end";
    EXPECT_EQ(x[size_t(endAt)], 400);
    EXPECT_EQ(x[size_t(endAt + 5)], 400) << "and stops there";
    // The new path at speed 1 starts from the path's beginning and clears the flag.
    bool cleared = false;
    for (int f = 51; f < 70; ++f) cleared = cleared || arrival[size_t(f)] == "0";
    EXPECT_TRUE(cleared);
    EXPECT_EQ(endActionB, 2);
    EXPECT_EQ(bPathAfter, pPath) << "the object's name reaches its every element";
}

}  // namespace

namespace {

// The game data's start-up codes leave in each family's global a method
// value of its script.
TEST_F(ParticleCommandsRun, EachFamilyIsPublishedUnderItsNameAtStart) {
    const NameIdRecord* const families[] = {&g_var_funzioni_particelle, &g_var_funzioni_sui_percorsi,
                                            &g_var_funzioni_giochi_extra};
    std::vector<bool> methods;
    Run("INIZIA\nCICLO CONTINUO\n", 3, [&](int frames) {
        if (frames != 2) return;
        for (const NameIdRecord* family : families)
            methods.push_back(Rh_True(Rh_Call(nullptr, nullptr, g_fn_is_method, {Rh_GetGlobal(*family)})));
    });
    EXPECT_EQ(methods, std::vector<bool>(std::size(families), true));
}

}  // namespace

namespace {

// Two elements run the same block every frame, whose statement stands at
// the same token index in each: each keeps a type of its own, re-set every
// frame, and the run's end destroys both, though `part` lists one.
TEST_F(ParticleCommandsRun, EachElementsStatementKeepsItsOwnTypeUntilTheRunEnds) {
    const std::string program =
        "INIZIA\ncrea un esemplare --> (NOME: palla) (X: 100) (Y: 200)\n"
        "crea un esemplare --> (NOME: b) (OGGETTO: palla) (X: 300) (Y: 200)\n"
        "palla esegue al suo interno questo codice {\np = ottieni particella --> (DURATA MINIMA: 5)\n}\n"
        "CICLO CONTINUO\n";
    double typesAt6 = -1, typesAt30 = -1;
    std::string first, second;
    bool firstAfter = true, secondAfter = true;
    Run(program, 36, [&](int frames) {
        if (frames == 6) typesAt6 = ResourceCount("partTypeCount");
        if (frames == 30) {
            typesAt30 = ResourceCount("partTypeCount");
            first = Held("p", Named("palla"));
            second = Held("p", Named("b"));
        }
        if (frames == 31) IO_OnKeyDown(27, false);
        if (frames == 32) IO_OnKeyUp(27);
        if (frames == 35) {
            firstAfter = Exists(g_fn_part_type_exists, {RValue(double(IndexOf(first)))});
            secondAfter = Exists(g_fn_part_type_exists, {RValue(double(IndexOf(second)))});
        }
    });
    EXPECT_EQ(typesAt30, typesAt6);
    EXPECT_EQ(first.rfind("ref particle type ", 0), 0u) << first;
    EXPECT_EQ(second.rfind("ref particle type ", 0), 0u) << second;
    EXPECT_NE(first, second);
    EXPECT_FALSE(firstAfter);
    EXPECT_FALSE(secondAfter);
}

}  // namespace
