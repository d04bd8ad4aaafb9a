// orvena-run as a user runs it, on ORVENA programs: the program's own
// statements set the background and count frames in a variable, and the
// picture it keeps shows which frame it stopped at; variables read through
// one another, sections, conditions on variables without a value, and the
// exit code of a run that ended in the Editor room.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "app/runhost/tests/orvena_run_process.h"
#include "platform/tests/kept_program_file.h"
#include "runtime/gfx/image_decode.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int exitCode = -1;
    std::string output;
    uint8_t pixel[4] = {};  // of the kept frame at (500, 350)
};

class OrvenaRunProgram : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("orvena_run_program_" + std::to_string(getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // `from` is the folder the program is started from; empty keeps the test's own.
    Outcome Run(const std::string& program, int frames, const fs::path& from = fs::path()) {
        std::ofstream(m_dir / "programma.txt") << program;
        const fs::path png = m_dir / "ultimo.png";
        fs::remove(png);
        const std::string start = from.empty() ? std::string() : "cd '" + from.string() + "' && ";
        const std::string command = start + std::string(ORVENA_RUN) + " " + (m_dir / "programma.txt").string() + " --frames " +
                                    std::to_string(frames) + " --png " + png.string() + " 2>/dev/null";
        const ProcessRun run = RunCommand(command);
        Outcome outcome{run.exitCode, run.output};
        const KeptFrame frame = ReadKeptFrame(png);
        if (frame.width > 500 && frame.height > 350)
            std::copy_n(&frame.rgba[(size_t(350) * size_t(frame.width) + 500) * 4], 4, outcome.pixel);
        return outcome;
    }

    fs::path m_dir;
};

// The loop section runs from the second frame on, so after 4 frames the
// counter is 3 and the picture still red; after 10 it has passed 5.
TEST_F(OrvenaRunProgram, AProgramSetsTheBackgroundAndCountsFramesInAVariable) {
    const std::string program =
        "INIZIA\nconta = 0\ncolore_sfondo = 255\nCICLO CONTINUO\nconta = conta + 1\nse conta > 5 allora\n"
        "colore_sfondo = 65280\n}\n";
    struct Case {
        int frames;
        uint8_t red, green;
    } cases[] = {{4, 255, 0}, {10, 0, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        Outcome outcome = Run(program, c.frames);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
        EXPECT_NE(outcome.output.find("ROOM: main_room\n"), std::string::npos);
        EXPECT_EQ(outcome.output.find("MESSAGE: "), std::string::npos);
        EXPECT_EQ(outcome.pixel[0], c.red);
        EXPECT_EQ(outcome.pixel[1], c.green);
        EXPECT_EQ(outcome.pixel[2], 0);
    }
    // Started from the folder above the program's own (a project's root, as
    // the README runs it), the run still finds the program it was given.
    const Outcome fromAbove = Run(program, 10, fs::path(ORVENA_RUN).parent_path().parent_path());
    EXPECT_EQ(fromAbove.exitCode, 0) << fromAbove.output;
    EXPECT_EQ(fromAbove.output.find("MESSAGE: "), std::string::npos) << fromAbove.output;
    EXPECT_EQ(fromAbove.pixel[1], 255);
}

size_t Occurrences(const std::string& text, const std::string& line) {
    size_t count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) ++count;
    return count;
}

// A variable's first value written as an expression is still that text
// while the others are declared: a variable named by another's first value
// reads through it. So does a user function's local that receives an
// expression. A name whose value leads back to itself is reported as
// malformed instead of being followed for ever.
TEST_F(OrvenaRunProgram, AVariableAssignedAnExpressionIsReadByTheNextAssignment) {
    struct Case {
        const char* program;
        int exitCode;
        const char* line;
    } cases[] = {
        {"INIZIA\nr = 21*2\nd = r\ndebug d\nCICLO CONTINUO\n", 0, "MESSAGE: 42\n"},
        {"INIZIA\nr = [1+2]*[3+4]\nd = r - 1\ndebug d\nCICLO CONTINUO\n", 0, "MESSAGE: 20\n"},
        {"INIZIA\nb = \"a+b\"\nc = b\ndebug c\nCICLO CONTINUO\n", 0, "MESSAGE: a+b\n"},
        {"INIZIA\ndefinisci funzione \"ottieni doppio\" {\nargomenti (N: 1)\nd = <\"N\"> * 2\n"
         "con questa funzione ottieni d\n}\ny = ottieni doppio (N: 21)\ndebug y\nCICLO CONTINUO\n",
         0, "MESSAGE: 42\n"},
        {"INIZIA\na = [a]*2\nCICLO CONTINUO\n", 1, "MESSAGE: Errore nell'espressione:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const Outcome outcome = Run(c.program, 4);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.output;
        EXPECT_NE(outcome.output.find(c.line), std::string::npos) << outcome.output;
        if (c.exitCode == 0) {
            EXPECT_EQ(outcome.output.find("Errore"), std::string::npos) << outcome.output;
        }
    }
}

// What a user sees of values: an operator too many, an argument of two
// values and a text the runtime cannot compute with are each told in the
// evaluator's box, line after line, and the run ends; texts added are
// joined and a signed operand is its value.
TEST_F(OrvenaRunProgram, ValuesAreRightOrToldInTheBox) {
    // Each line of a box is printed as a message line of its own, its line
    // break kept; the last line has none.
    const std::string rule(71, '_');
    const auto box = [&](const std::string& shown, const std::string& causes) {
        return "MESSAGE: Errore nell'espressione:\r\nMESSAGE: " + rule + "\r\nMESSAGE: \r\nMESSAGE: " + shown +
               "\r\nMESSAGE: " + rule +
               "\r\nMESSAGE: \r\nMESSAGE: Esecuzione fallita: impossibile interpretare correttamente il codice!\r\n"
               "MESSAGE: \r\nMESSAGE: Ecco le possibili cause:\r\n" + causes;
    };
    const std::string extra =
        "MESSAGE: 1 - Hai scritto un operatore di troppo ( + , - , * , / , ^ ) \r\nMESSAGE: 2 - Hai scritto troppi "
        "spazi bianchi tra i valori oppure sei andato a capo\n";
    const std::string text =
        "MESSAGE: 1 - Hai usato un testo in un calcolo: due testi si possono unire con + e un testo si può ripetere "
        "moltiplicandolo per un numero, ma con un testo non si possono fare altri calcoli\r\nMESSAGE: 2 - Per "
        "scrivere un numero dentro un testo, mettilo tra < e > nel testo (ad esempio \"punti: <p>\")\n";
    struct Case {
        const char* program;
        int exitCode;
        std::string shown;
    } cases[] = {
        {"INIZIA\nx = 3 + * 2\ndebug x\nCICLO CONTINUO\n", 1, box("3+*2", extra)},
        {"INIZIA\nCICLO CONTINUO\ndisegna cerchio --> (X: 500) (Y: 350) (RAGGIO: 50 30) (COLORE: rosso)\n", 1,
         box("50 30", extra)},
        {"INIZIA\ns = \"q\"\nx = s - 1\nCICLO CONTINUO\n", 1, box("s-1", text)},
        {"INIZIA\nnome = \"Anna\"\ncognome = \"Rossi\"\nx = nome + \" \" + cognome\ndebug x\nCICLO CONTINUO\n", 0,
         "MESSAGE: Anna Rossi\n"},
        {"INIZIA\nx = 2 ^ -1\ndebug x\nCICLO CONTINUO\n", 0, "MESSAGE: 0.5\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const Outcome outcome = Run(c.program, 4);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.output;
        EXPECT_NE(outcome.output.find(c.shown), std::string::npos) << outcome.output;
        EXPECT_EQ(Occurrences(outcome.output, "MESSAGE: Errore"), c.exitCode == 0 ? 0u : 1u) << outcome.output;
        EXPECT_EQ(outcome.output.find("ERROR in"), std::string::npos) << outcome.output;
    }
}

// Without the loop-section word a program's section index holds no value,
// and a range bounded by no value holds no statement: nothing runs, neither
// once nor every frame. The editor's check appends the word before a run,
// and then the start section runs once.
TEST_F(OrvenaRunProgram, AProgramWithoutTheLoopSectionRunsNoStatementUnlessTheWordIsAdded) {
    struct Case {
        const char* program;
        size_t shown;
    } cases[] = {
        {"INIZIA\nconta = 0\naumenta conta di 1\ndebug conta\n", 0},
        {"INIZIA\nconta = 0\naumenta conta di 1\ndebug conta\n CICLO CONTINUO", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const Outcome outcome = Run(c.program, 6);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
        EXPECT_EQ(Occurrences(outcome.output, "MESSAGE: 1\n"), c.shown) << outcome.output;
        EXPECT_EQ(Occurrences(outcome.output, "MESSAGE: "), c.shown) << outcome.output;
        EXPECT_NE(outcome.output.find("ROOM: main_room\n"), std::string::npos) << outcome.output;
    }
}

// A variable declared for a value command that recognised nothing has no
// value yet and compares as 0: only the branch that tests for 0 runs.
TEST_F(OrvenaRunProgram, AVariableWithoutAValueComparesAsZero) {
    const Outcome outcome = Run("INIZIA\nradice = ottieni la radice quadrata di --> (NUMERO: 16)\n"
                                "se radice = 4 allora\ndebug \"quattro\"\n}\n"
                                "se radice = 5 allora\ndebug \"cinque\"\n}\n"
                                "se radice > 1 o radice < -1 allora\ndebug \"lontano\"\n}\n"
                                "se radice = 0 allora\ndebug \"zero\"\n}\nCICLO CONTINUO\n",
                                4);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
    // The label the command does not read is told first, before the run.
    EXPECT_EQ(outcome.output.find("MESSAGE: ATTENZIONE: alla riga 2 il comando \"ottieni la radice quadrata di\" "
                                  "non conosce il valore (NUMERO:)"),
              0u)
        << outcome.output;
    EXPECT_EQ(Occurrences(outcome.output, "MESSAGE: ATTENZIONE"), 1u) << outcome.output;
    EXPECT_NE(outcome.output.find("MESSAGE: zero\n"), std::string::npos) << outcome.output;
    EXPECT_EQ(outcome.output.find("MESSAGE: quattro\n"), std::string::npos) << outcome.output;
}

// A run that goes back to the Editor room through a message box failed,
// whatever the message says: the loop limit of ripeti finche is no error
// box, and still the run is over. Messages of a run that goes on are not
// failures.
TEST_F(OrvenaRunProgram, ARunSentBackToTheEditorThroughAMessageExitsWithOne) {
    struct Case {
        const char* program;
        int exitCode;
        const char* room;
    } cases[] = {
        {"INIZIA\nripeti finche 1 = 1 allora\n}\nCICLO CONTINUO\n", 1, "ROOM: Editor\n"},
        {"INIZIA\ndebug \"ciao\"\nCICLO CONTINUO\n", 0, "ROOM: main_room\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const Outcome outcome = Run(c.program, 4);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.output;
        EXPECT_NE(outcome.output.find(c.room), std::string::npos) << outcome.output;
        EXPECT_EQ(Occurrences(outcome.output, "MESSAGE: "), 1u) << outcome.output;
    }
}

// The programs the driver linked are kept in the user's cache folder, so a
// later start loads them instead of compiling. A process the driver tells
// apart (its binaries refused by the others and theirs by it) writes its
// own before what the others kept, and does not take theirs away: the next
// start loads the one it can, rewrites nothing and draws the same frame.
TEST_F(OrvenaRunProgram, AStartLoadsWhicheverKeptProgramTheDriverTakes) {
    const fs::path cache = m_dir / "cache", folder = cache / "orvena" / "programs";
    std::ofstream(m_dir / "programma.txt") << "INIZIA\ncolore_sfondo = 16711680\nCICLO CONTINUO\n";
    auto run = [&] {
        const fs::path png = m_dir / "ultimo.png";
        fs::remove(png);
        const ProcessRun process = RunCommand("XDG_CACHE_HOME='" + cache.string() + "' " + std::string(ORVENA_RUN) + " " +
                                              (m_dir / "programma.txt").string() + " --frames 1 --png " + png.string() +
                                              " 2>/dev/null");
        EXPECT_EQ(process.exitCode, 0) << process.output;
        return ReadKeptFrame(png);
    };
    const auto bytes = KeptFile_Bytes;
    const auto head = KeptFile_Head;
    auto files = [&] {
        std::map<fs::path, std::string> kept;
        if (fs::exists(folder))
            for (const auto& entry : fs::directory_iterator(folder)) kept[entry.path()] = bytes(entry.path());
        return kept;
    };
    const std::string foreign = [] {
        const uint32_t format = 0x875F;  // the driver's own format, from a process it tells apart
        const std::string body = "another process's program";
        const uint64_t length = body.size();
        return std::string(reinterpret_cast<const char*>(&format), 4) +
               std::string(reinterpret_cast<const char*>(&length), 8) + body;
    }();

    const KeptFrame first = run();
    ASSERT_GT(first.width, 500);
    EXPECT_EQ(first.rgba[(size_t(350) * size_t(first.width) + 500) * 4 + 2], 255);  // blue background
    const std::map<fs::path, std::string> kept = files();
    ASSERT_FALSE(kept.empty());

    // Another process's binary before each kept one: loaded past it, nothing rewritten.
    for (const auto& [file, content] : kept)
        std::ofstream(file, std::ios::binary | std::ios::trunc) << head(content) << foreign << content.substr(head(content).size());
    const std::map<fs::path, std::string> mixed = files();
    const KeptFrame second = run();
    EXPECT_EQ(second.rgba, first.rgba);
    EXPECT_EQ(files(), mixed);

    // Only the other process's: compiled, kept before it, and the other kept.
    for (const auto& [file, content] : kept)
        std::ofstream(file, std::ios::binary | std::ios::trunc) << head(content) << foreign;
    const KeptFrame third = run();
    EXPECT_EQ(third.rgba, first.rgba);
    std::map<fs::path, std::string> both;
    for (const auto& [file, content] : kept) both[file] = content + foreign;
    EXPECT_EQ(files(), both);
}

}  // namespace
