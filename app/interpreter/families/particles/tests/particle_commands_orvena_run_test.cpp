// orvena-run as a user runs it, on programs of the particle, effect and
// path commands: the kept frame is read back and its pixels counted where
// the effects, particles and path markers must be, and where they must not.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/runhost/tests/orvena_run_process.h"
#include "runtime/gfx/image_decode.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int exitCode = -1;
    std::string output;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// A colour family as a user tells it apart: the named channel well above
// the other two.
enum class Hue { Red, Green, Blue };

struct Box {
    int x1, y1, x2, y2;
};

class ParticleCommandsOrvenaRun : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("particle_commands_orvena_run_" + std::to_string(getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    Outcome Run(const std::string& program, int frames) {
        std::ofstream(m_dir / "programma.txt") << program;
        const fs::path png = m_dir / "ultimo.png";
        fs::remove(png);
        const std::string command = std::string(ORVENA_RUN) + " " + (m_dir / "programma.txt").string() + " --frames " +
                                    std::to_string(frames) + " --png " + png.string() + " 2>/dev/null";
        const ProcessRun run = RunCommand(command);
        KeptFrame frame = ReadKeptFrame(png);
        Outcome outcome{run.exitCode, run.output, frame.width, frame.height, std::move(frame.rgba)};
        return outcome;
    }

    // Pixels of the hue in the box, ends included; -1 without a frame.
    static int Count(const Outcome& o, Box box, Hue hue) {
        if (o.rgba.empty()) return -1;
        int count = 0;
        for (int y = box.y1; y <= box.y2; ++y)
            for (int x = box.x1; x <= box.x2; ++x) {
                const uint8_t* p = &o.rgba[(size_t(y) * size_t(o.width) + size_t(x)) * 4];
                const int c = hue == Hue::Red ? 0 : hue == Hue::Green ? 1 : 2;
                const int a = (c + 1) % 3, b = (c + 2) % 3;
                if (p[c] >= 120 && p[c] > p[a] + 60 && p[c] > p[b] + 60) ++count;
            }
        return count;
    }

    fs::path m_dir;
};

// Each program draws in one hue: enough of it where the effect or the
// particles must be, none where they must not be.
TEST_F(ParticleCommandsOrvenaRun, EffectsAndParticlesShowWhereTheProgramPutsThem) {
    struct Case {
        const char* name;
        std::string program;
        int frames;
        Hue hue;
        Box where;
        int atLeast;
        Box nowhere;
    } cases[] = {
        {"a large red explosion in front, at a point, every frame",
         "INIZIA\nCICLO CONTINUO\ndisegna effetto speciale animato predefinito --> (EFFETTO: \"esplosione\") (X: 500) "
         "(Y: 350) (DIMENSIONE: grande) (Z: sopra) (COLORE: rosso)\n",
         8, Hue::Red, {450, 300, 550, 400}, 2000, {0, 45, 999, 240}},
        {"fireworks written with a space after the apostrophe",
         "INIZIA\nCICLO CONTINUO\ndisegna effetto speciale animato predefinito --> (EFFETTO: \"fuoco d' artificio\") "
         "(X: 500) (Y: 350) (DIMENSIONE: grande) (COLORE: verde)\n",
         6, Hue::Green, {460, 310, 540, 390}, 100, {0, 45, 999, 240}},
        {"an effect on the element named a, not on b",
         "INIZIA\ncrea un oggetto --> (NOME: palla) (IMMAGINE: 55)\n"
         "crea un esemplare --> (NOME: a) (OGGETTO: palla) (X: 300) (Y: 450)\n"
         "crea un esemplare --> (NOME: b) (OGGETTO: palla) (X: 700) (Y: 450)\n"
         "disegna effetto speciale su un elemento --> (EFFETTO: \"esplosione\") (ELEMENTO: a) (DIMENSIONE: \"grande\") "
         "(COLORE: blu)\nCICLO CONTINUO\n",
         6, Hue::Blue, {260, 410, 340, 490}, 1000, {600, 300, 999, 699}},
        {"an effect kept for an element's destruction plays where it is destroyed",
         "INIZIA\nconta = 0\ncrea un oggetto --> (NOME: palla) (IMMAGINE: 55)\n"
         "crea un esemplare --> (NOME: c) (OGGETTO: palla) (X: 700) (Y: 450)\nCICLO CONTINUO\nconta = conta + 1\n"
         "se conta = 3 allora\ndisegna effetto speciale su un elemento quando viene distrutto --> (EFFETTO: "
         "\"esplosione\") (ELEMENTO: c) (DIMENSIONE: \"grande\") (COLORE: blu)\n"
         "distruggi un esemplare --> (ESEMPLARE: c)\n}\n",
         8, Hue::Blue, {660, 410, 740, 490}, 1000, {0, 45, 500, 699}},
        // Sizes by how far the explosion reaches left of its centre: a
        // large one past 430, a small one not even to 470.
        {"DIMENSIONE naming a variable that holds \"grande\" is large",
         "INIZIA\nd = \"grande\"\nCICLO CONTINUO\ndisegna effetto speciale animato predefinito --> (EFFETTO: "
         "\"esplosione\") (X: 500) (Y: 350) (DIMENSIONE: d) (COLORE: rosso)\n",
         8, Hue::Red, {425, 340, 435, 360}, 20, {0, 45, 999, 240}},
        {"DIMENSIONE \"piccolo\" is small",
         "INIZIA\nCICLO CONTINUO\ndisegna effetto speciale animato predefinito --> (EFFETTO: \"esplosione\") (X: 500) "
         "(Y: 350) (DIMENSIONE: \"piccolo\") (COLORE: rosso)\n",
         8, Hue::Red, {490, 340, 510, 360}, 100, {380, 300, 470, 400}},
        {"green discs of one type drawn directly, five times, at (200, 400)",
         "INIZIA\np = ottieni particella --> (FORMA: \"disco\") (COLORE INIZIALE: verde) (COLORE ADDITIVO: 0) "
         "(VELOCITA MINIMA: 0) (VELOCITA MASSIMA: 0) (DURATA MINIMA: 60) (DURATA MASSIMA: 60)\n"
         "ripeti per 5 volte {\ndisegna direttamente delle particelle --> (NOME: p) (X: 200) (Y: 400) (NUMERO: 1)\n}\n"
         "CICLO CONTINUO\n",
         10, Hue::Green, {195, 395, 205, 405}, 121, {300, 45, 999, 699}},
        // Pixel-sized particles that do not move: the region's edges are
        // its right and bottom, not a width and a height.
        {"a generator's stream fills only its region",
         "INIZIA\np = ottieni particella --> (COLORE INIZIALE: rosso) (COLORE ADDITIVO: 0) (VELOCITA MINIMA: 0) "
         "(VELOCITA MASSIMA: 0) (DIMENSIONE MINIMA: 1) (DIMENSIONE MASSIMA: 1) (DURATA MINIMA: 200) "
         "(DURATA MASSIMA: 200) (TRASPARENZA INIZIALE: 1)\n"
         "g = ottieni generatore di particelle --> (X: 100) (Y: 100) (LARGHEZZA: 400) (ALTEZZA: 400)\n"
         "attiva generatore di particelle --> (NOME: g) (PARTICELLA: p) (NUMERO: 200)\nCICLO CONTINUO\n",
         12, Hue::Red, {100, 100, 400, 400}, 300, {405, 45, 999, 699}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = Run(c.program, c.frames);
        EXPECT_EQ(o.exitCode, 0) << o.output;
        EXPECT_EQ(o.output.find("MESSAGE: "), std::string::npos) << o.output;
        EXPECT_NE(o.output.find("ROOM: main_room\n"), std::string::npos) << o.output;
        EXPECT_GE(Count(o, c.where, c.hue), c.atLeast);
        EXPECT_EQ(Count(o, c.nowhere, c.hue), 0);
    }
}

// A burst emits once: its particles show while they live and are all gone
// after their life, while a stream's would still be there.
TEST_F(ParticleCommandsOrvenaRun, ABurstEmitsOnce) {
    const std::string program =
        "INIZIA\np = ottieni particella --> (FORMA: \"quadrato\") (COLORE INIZIALE: rosso) (COLORE ADDITIVO: 0) "
        "(VELOCITA MINIMA: 0) (VELOCITA MASSIMA: 0) (DURATA MINIMA: 8) (DURATA MASSIMA: 8) (TRASPARENZA INIZIALE: 1)\n"
        "g = ottieni generatore di particelle --> (X: 450) (Y: 300) (LARGHEZZA: 550) (ALTEZZA: 400)\n"
        "attiva generatore di particelle solo per un istante --> (NOME: g) (PARTICELLA: p) (NUMERO: 20)\n"
        "CICLO CONTINUO\n";
    const Box region = {400, 250, 600, 450};
    EXPECT_GT(Count(Run(program, 4), region, Hue::Red), 500);
    EXPECT_EQ(Count(Run(program, 20), region, Hue::Red), 0);
}

// The family's faults are told as every run-time error of a program: the
// error sound, a message naming the command and the argument as written,
// and the Editor room. The element commands take only the exact name.
TEST_F(ParticleCommandsOrvenaRun, FaultsAreToldAndTheRunReturnsToTheEditor) {
    const std::string type = "p = ottieni particella\n";
    const std::string generator = "g = ottieni generatore di particelle\n";
    struct Case {
        std::string statements;
        std::string message;  // its lines, as the box shows them
    } cases[] = {
        {"disegna effetto speciale animato predefinito --> (EFFETTO: \"pixel\")\n",
         "MESSAGE: Errore: tipo d'effetto speciale non riconosciuto per l'argomento \r\n"
         "MESSAGE: \t(EFFETTO: \"pixel\") della funzione disegna effetto speciale animato predefinito. "
         "L'effetto non esiste oppure è scritto sbagliato (controlla l'ortografia).\n"},
        {"disegna effetto speciale su un elemento --> (EFFETTO: \"fuoco d' artificio\") (ELEMENTO: a)\n",
         "MESSAGE: \t(EFFETTO: \"fuoco d' artificio\") della funzione disegna effetto speciale su un elemento. "
         "L'effetto non esiste oppure è scritto sbagliato (controlla l'ortografia).\n"},
        {type + "attiva generatore di particelle --> (NOME: g) (PARTICELLA: p)\n",
         "MESSAGE: \t(NOME: g) della funzione attiva generatore di particelle. Scrivi il nome della variabile che "
         "contiene il generatore.\n"},
        {generator + "attiva generatore di particelle solo per un istante --> (NOME: g) (PARTICELLA: q)\n",
         "MESSAGE: \t(PARTICELLA: q) della funzione attiva generatore di particelle solo per un istante. Scrivi il "
         "nome della variabile che contiene la particella.\n"},
        {type + generator + "attiva generatore di particelle --> (NOME: g) (PARTICELLA: p) (NUMERO: \"tanti\")\n",
         "MESSAGE: \t(NUMERO: \"tanti\") della funzione attiva generatore di particelle. Il numero deve contenere "
         "almeno una cifra.\n"},
        {"h = ottieni generatore di particelle --> (FORMA: \"cubo\")\n",
         "MESSAGE: Errore: forma del generatore non riconosciuta per l'argomento \r\n"
         "MESSAGE: \t(FORMA: \"cubo\") della funzione ottieni generatore di particelle. Le forme sono \"rettangolo\", "
         "\"ellisse\", \"rombo\" e \"linea\".\n"},
        {"disegna direttamente delle particelle --> (NOME: nessuna)\n",
         "MESSAGE: \t(NOME: nessuna) della funzione disegna direttamente delle particelle. Scrivi il nome della "
         "variabile che contiene la particella.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statements);
        const Outcome o = Run("INIZIA\n" + c.statements + "CICLO CONTINUO\n", 5);
        EXPECT_NE(o.output.find(c.message), std::string::npos) << o.output;
        EXPECT_NE(o.output.find("ROOM: Editor\n"), std::string::npos) << o.output;
    }
}

// An element sent along a straight path of two points at 10 pixels a step
// reaches (400, 100) after 30 steps and stops there; the end test answers 1
// from then on, and the program draws a green disc when it does.
TEST_F(ParticleCommandsOrvenaRun, AnElementFollowsItsPathToTheEndAndTheEndTestTellsIt) {
    const std::string program =
        "INIZIA\ncrea un oggetto --> (NOME: palla) (IMMAGINE: 55)\n"
        "crea un esemplare --> (NOME: a) (OGGETTO: palla) (X: 100) (Y: 100)\n"
        "p = ottieni un percorso --> (TIPO: dritto) (COORDINATE: 100,100 / 400,100)\n"
        "assegna un percorso da seguire a un elemento --> (ELEMENTO: a) (PERCORSO: p) (VELOCITA: 10)\n"
        "CICLO CONTINUO\n"
        "arrivo = ottieni risultato controllo se questo elemento è arrivato alla fine del percorso assegnato --> "
        "(ELEMENTO: a)\nse arrivo = 1 allora\ndisegna cerchio --> (X: 600) (Y: 300) (RAGGIO: 20) (COLORE: verde)\n}\n";
    const Box disc = {590, 290, 610, 310};
    const Outcome early = Run(program, 20), late = Run(program, 50);
    EXPECT_EQ(early.output.find("MESSAGE: "), std::string::npos) << early.output;
    EXPECT_EQ(Count(early, disc, Hue::Green), 0);
    EXPECT_EQ(Count(late, disc, Hue::Green), 21 * 21);
}

}  // namespace
