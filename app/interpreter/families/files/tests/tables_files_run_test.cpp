// Text files and tables as a program uses them, run by the real start-up on
// the application's own game data: what the program's variables hold, the
// bytes of the files in the user's save area, the messages shown and the
// grid a table draws in the presented frame.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/interpreter/untaken_statements.h"
#include "app/runhost/tests/orvena_run_process.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"
#include "app/runhost/tests/app_run_support.h"
#include "platform/gpu.h"
#include "runtime/core/array.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kTableGreen = 32768, kGrey = 8421504, kDiscGreen = 65280;
constexpr int kTables = 37;

std::string Bytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

CInstance* Controller() {
    return Rh_InstanceOf(
        Rh_Call(nullptr, nullptr, g_fn_instance_find, {RValue(double(kObjectMainCodeCtrl)), RValue(0)}));
}

struct Outcome {
    ProgramRunResult run;
    std::map<std::string, std::string> variables;           // the program's, after the start section
    double tables = -1;                                     // tables alive then
    std::vector<uint8_t> frame;                             // the loop section's picture
    bool slowFrameWarning = false;                          // drawn at the top left of that picture
    std::map<std::string, std::vector<std::string>> cells;  // row 2, column 3 of each table, by name
};

class TablesFilesRun : public AppRunTest {
protected:
    TablesFilesRun() : AppRunTest("tables_files_run") {}

    Outcome RunProgram(const std::string& start, const std::string& loop = "") {
        Outcome outcome;
        ProgramRunOptions options;
        options.program = "INIZIA\n" + start + "CICLO CONTINUO\n" + loop;
        options.frames = 8;
        options.out = stderr;
        options.runnerArguments = {"-game", PackAppGame()};
        options.beforeFrame = [&](int frames) {
            if (frames != 7) return;
            CInstance* self = Controller();
            if (!self) return;
            for (int k = 0; k < int(Rh_Real(self, g_var_vari_size)); ++k)
                outcome.variables[Rh_String(Rh_Get(self, g_var_vari, k))] =
                    Rh_String(Rh_Get(self, g_var_val, k));
            outcome.slowFrameWarning = Rh_Real(self, g_var_alert_time) > 0;
            outcome.tables = Rh_Number(Rh_Call(self, self, g_fn_instance_number, {RValue(double(kTables))}));
            for (int k = 0; k < int(outcome.tables); ++k) {
                CInstance* table =
                    Rh_InstanceOf(Rh_Call(self, self, g_fn_instance_find, {RValue(double(kTables)), RValue(k)}));
                const RValue row = Rh_Get(table, g_var_arr, 2);
                const RValue* cell = RValue_ArrayElementPtr(&row, 3);
                outcome.cells[Rh_String(Rh_Get(table, g_var_nome))].push_back(cell ? Rh_String(*cell)
                                                                                   : "none");
            }
            outcome.frame.assign(size_t(kRunWidth) * kRunHeight * 4, 0);
            if (!PlatGpu_ReadWindowPixels(0, 0, kRunWidth, kRunHeight, outcome.frame.data()))
                outcome.frame.clear();
        };
        outcome.run = Program_Run(options);
        return outcome;
    }

    std::string Saved(const std::string& name) const { return Bytes(SaveArea() / name); }
    void BesideProgram(const std::string& name, const std::string& bytes) {
        std::ofstream(RunDir() / name, std::ios::binary) << bytes;
    }
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", from)) {
        lines.push_back(text.substr(from, at - from));
        from = at + 2;
    }
    if (from < text.size()) lines.push_back(text.substr(from) + "<no line end>");
    return lines;
}

const std::string kZero = "0.000000000000000000000000000000";

// The game data's start-up codes publish both families under their names.
TEST_F(TablesFilesRun, BothFamiliesArePublishedUnderTheirNamesAtStart) {
    std::vector<bool> methods;
    const ProgramRunResult result = Run("INIZIA\nCICLO CONTINUO\n", 3, [&](int frames) {
        if (frames != 2) return;
        for (const NameIdRecord* family : {&g_var_funzioni_sui_file_di_testo, &g_var_funzioni_sulle_tabelle})
            methods.push_back(Rh_True(Rh_Call(nullptr, nullptr, g_fn_is_method, {Rh_GetGlobal(*family)})));
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(methods, std::vector<bool>(2, true));
}

// The program of the table and text-file step: a table made, changed,
// filled, exported and imported under another name, a text with a variable
// embedded written and read back, the grid drawn and a disc shown when the
// imported cell holds 12.
TEST_F(TablesFilesRun, AProgramKeepsATableInAFileAndDrawsIt) {
    const Outcome o = RunProgram(
        "punti = 4\n"
        "crea tabella --> (NOME: voti)\n"
        "modifica tabella --> (NOME: voti) (RIGA: 1) (COLONNA: 1) (NUOVO VALORE: 12)\n"
        "riempi tabella --> (NOME: voti) (COLONNA 2: \"5|7|\")\n"
        "esporta tabella --> (NOME: voti) (PERCORSO: voti)\n"
        "importa tabella --> (NOME: copia) (PERCORSO: voti)\n"
        "cella = ottieni dato da tabella --> (NOME: copia) (RIGA: 1) (COLONNA: 1)\n"
        "scrivi su questo file --> (NOME: \"prova.txt\") (TESTO: \"valore < punti > ok\")\n"
        "letto = ottieni testo da questo file --> (NOME: \"prova.txt\")\n",
        "disegna tabella --> (NOME: voti) (X: 100) (Y: 100) (RIGHE: 3) (COLONNE: 2)\n"
        "se cella = 12 allora\n"
        "disegna cerchio --> (X: 20) (Y: 20) (RAGGIO: 8) (COLORE: 65280).\n");
    EXPECT_EQ(o.run.exitCode, 0);
    EXPECT_EQ(o.run.messages, std::vector<std::string>{"voti.csv"});

    const std::string written = Saved("prova.txt");
    // The tokenizer spaces "<" and ">" in a literal: one blank stays on each side.
    EXPECT_EQ(written, "valore 4 ok");
    EXPECT_EQ(o.variables.at("letto"), written + "\n");
    EXPECT_EQ(o.variables.at("cella"), "12");
    const std::vector<std::string> lines = Lines(Saved("voti.csv"));
    ASSERT_EQ(lines.size(), 199u);
    EXPECT_EQ(lines[0], "12;5;" + std::string(13, ';'));
    EXPECT_EQ(lines[1], ";7;" + std::string(13, ';'));
    EXPECT_EQ(lines[198], std::string(15, ';'));
    EXPECT_FALSE(fs::exists(SaveArea() / "temp_tab.csv"));
    EXPECT_FALSE(fs::exists(RunDir() / "temp_tab.csv"));

    ASSERT_EQ(o.frame.size(), size_t(kRunWidth) * kRunHeight * 4);
    // The bar, its two upper corners rounded, and the name in white on it.
    EXPECT_EQ(Count(o.frame, 105, 105, 200, 119, kTableGreen, 8) +
                  Count(o.frame, 280, 105, 375, 119, kTableGreen, 8),
              2 * 96 * 15);
    EXPECT_GT(Count(o.frame, 210, 102, 270, 118, kWhite, 8), 20) << "VOTI";
    EXPECT_EQ(Count(o.frame, 100, 100, 102, 102, kTableGreen, 8), 0) << "a rounded corner";
    // The body's rows, the lines between them and the columns' lines.
    for (int y : {140, 160}) EXPECT_EQ(Count(o.frame, 150, y - 1, 230, y + 1, kGrey, 8), 81) << y;
    for (int x : {100, 240, 380}) EXPECT_EQ(Count(o.frame, x - 1, 165, x + 1, 175, kGrey, 8), 11) << x;
    EXPECT_EQ(Count(o.frame, 130, 145, 230, 155, kWhite, 8), 101 * 11) << "row 2, column 1 is empty";
    EXPECT_GT(Count(o.frame, 101, 121, 239, 139, kTableGreen, 40), 10) << "12";
    EXPECT_GT(Count(o.frame, 241, 121, 379, 139, kTableGreen, 40), 5) << "5";
    EXPECT_GT(Count(o.frame, 241, 141, 379, 159, kTableGreen, 40), 5) << "7";
    EXPECT_EQ(Count(o.frame, 101, 161, 379, 179, kTableGreen, 40), 0) << "row 3 is empty";
    // A loaded machine draws its slow-frame warning over the disc's place.
    if (!o.slowFrameWarning) {
        EXPECT_EQ(Count(o.frame, 15, 15, 25, 25, kDiscGreen, 8), 11 * 11) << "the disc";
    }
}

// A loop's counter read inside a table's arguments, which the table
// evaluates itself, is the program's: each pass writes its own row, and a
// table read back inside a loop reads the row of that pass.
TEST_F(TablesFilesRun, ALoopsCounterPicksTheRowEachPassWrites) {
    std::vector<std::string> column;
    ProgramRunOptions options;
    options.program =
        "INIZIA\n"
        "crea tabella --> (NOME: quadrati)\n"
        "ripeti per 5 volte {\n"
        "modifica tabella --> (NOME: quadrati) (RIGA: ripetizione) (COLONNA: 1) (NUOVO VALORE: ripetizione * "
        "ripetizione)\n"
        "}\n"
        "somma = 0\n"
        "ripeti per 3 volte {\n"
        "letto = ottieni dato da tabella --> (NOME: quadrati) (RIGA: ripetizione + 1) (COLONNA: 1)\n"
        "somma = somma + letto\n"
        "}\n"
        "CICLO CONTINUO\n";
    options.frames = 4;
    options.out = stderr;
    options.runnerArguments = {"-game", PackAppGame()};
    std::string sum;
    options.beforeFrame = [&](int frames) {
        if (frames != 3) return;
        CInstance* self = Controller();
        CInstance* table =
            Rh_InstanceOf(Rh_Call(self, self, g_fn_instance_find, {RValue(double(kTables)), RValue(0)}));
        if (!table) return;
        for (int row = 0; row <= 6; ++row) {
            const RValue cells = Rh_Get(table, g_var_arr, row);
            const RValue* cell = RValue_ArrayElementPtr(&cells, 1);
            column.push_back(cell ? Rh_String(*cell) : "none");
        }
        for (int k = 0; k < int(Rh_Real(self, g_var_vari_size)); ++k)
            if (Rh_String(Rh_Get(self, g_var_vari, k)) == "somma") sum = Rh_String(Rh_Get(self, g_var_val, k));
    };
    const ProgramRunResult run = Program_Run(options);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(column, (std::vector<std::string>{"", "1", "4", "9", "16", "25", ""}));
    EXPECT_EQ(sum, "29") << "rows 2, 3 and 4";
}

// Writing appends, overwrites or starts a new line; reading looks in the
// save area first and then beside the program, whole or one line.
TEST_F(TablesFilesRun, WrittenFilesAreReadBackWholeOrByLine) {
    BesideProgram("righe.txt", "a\r\nb\nc");
    BesideProgram("doppio.txt", "accanto");
    const Outcome o = RunProgram(
        "scrivi una nuova linea su questo file --> (NOME: \"nuova.txt\") (TESTO: \"uno\")\n"
        "scrivi una nuova linea su questo file --> (NOME: \"nuova.txt\") (TESTO: \"due\")\n"
        "scrivi su questo file --> (NOME: \"seguito.txt\") (TESTO: \"a\")\n"
        "scrivi su questo file --> (NOME: \"seguito.txt\") (TESTO: \"b\")\n"
        "scrivi su questo file --> (NOME: \"sopra.txt\") (TESTO: \"vecchio\")\n"
        "sovrascrivi su questo file --> (NOME: \"sopra.txt\") (TESTO: \"nuovo\")\n"
        "sovrascrivi su questo file --> (NOME: \"doppio.txt\") (TESTO: \"salvato\")\n"
        "tutto = ottieni testo da questo file --> (NOME: \"righe\")\n"
        "nome = \"doppio\"\n"
        "salvato = ottieni testo da questo file --> (NOME: nome)\n"
        "r1 = ottieni una riga di testo da questo file --> (NOME: \"righe.txt\") (RIGA: 2.9)\n"
        "r2 = ottieni una riga di testo da questo file --> (NOME: \"righe.txt\") (RIGA: 0)\n"
        "r3 = ottieni una riga di testo da questo file --> (NOME: \"righe.txt\") (RIGA: parola)\n"
        "r4 = ottieni una riga di testo da questo file --> (NOME: \"righe.txt\") (RIGA: 3)\n"
        "r5 = ottieni una riga di testo da questo file --> (NOME: \"righe.txt\") (RIGA: 1000000000)\n");
    EXPECT_EQ(o.run.exitCode, 0);
    // The word no statement gives a value is told before the run; it reads as 0.
    EXPECT_EQ(o.run.messages,
              std::vector<std::string>{Stmt_UnknownNamesMessage(
                  14, "r3 = ottieni una riga di testo da questo file --> (NOME: \"righe.txt\") (RIGA: parola)", {"parola"},
                  "")});
    EXPECT_EQ(Saved("nuova.txt"), "\r\nuno\r\ndue");
    EXPECT_EQ(Saved("seguito.txt"), "ab");
    EXPECT_EQ(Saved("sopra.txt"), "nuovo");
    EXPECT_EQ(Bytes(RunDir() / "doppio.txt"), "accanto");
    const std::map<std::string, std::string> expected = {
        {"tutto", "a\nb\nc\n"}, {"salvato", "salvato\n"},
        {"r1", "b\n"},          {"r2", "a\n"},
        {"r3", "a\n"},          {"r4", "c\n"},
        {"r5", "\n"},
    };
    for (const auto& [name, text] : expected) EXPECT_EQ(o.variables.at(name), text) << name;
}

// Names compare as written; every table of a name is changed and destroyed
// together; cells are read from row 1 and column 1 and as far as a table
// goes; no write reaches a negative cell, and one past what a table can
// hold is refused with a message.
TEST_F(TablesFilesRun, TablesAreFoundByTheirNameAsWritten) {
    const Outcome o = RunProgram(
        "crea tabella --> (NOME: \"voti\")\n"
        "modifica tabella --> (NOME: voti) (RIGA: 1) (COLONNA: 1) (NUOVO VALORE: 3)\n"
        "nudo = ottieni dato da tabella --> (NOME: voti) (RIGA: 1) (COLONNA: 1)\n"
        "citato = ottieni dato da tabella --> (NOME: \"voti\") (RIGA: 1) (COLONNA: 1)\n"
        "crea tabella --> (NOME: due)\n"
        "crea tabella --> (NOME: due)\n"
        "modifica tabella --> (NOME: due) (RIGA: 2) (COLONNA: 3) (NUOVO VALORE: \"ciao\")\n"
        "punti = 4\n"
        "modifica tabella --> (NOME: due) (RIGA: 1+2) (COLONNA: 3) (NUOVO VALORE: punti)\n"
        "modifica tabella --> (NOME: due) (RIGA: -1) (COLONNA: 1) (NUOVO VALORE: 9)\n"
        "modifica tabella --> (NOME: due) (RIGA: 1000000000) (COLONNA: 1) (NUOVO VALORE: 9)\n"
        "modifica tabella --> (NOME: due) (RIGA: 300) (COLONNA: 20) (NUOVO VALORE: 8)\n"
        "riempi tabella --> (NOME: due) (COLONNA 1: \"5|7\") (COLONNA 2: \"a||b|\")\n"
        "c1 = ottieni dato da tabella --> (NOME: due) (RIGA: 2.7) (COLONNA: 3)\n"
        "c2 = ottieni dato da tabella --> (NOME: due) (RIGA: 1) (COLONNA: 1)\n"
        "c3 = ottieni dato da tabella --> (NOME: due) (RIGA: 2) (COLONNA: 1)\n"
        "c4 = ottieni dato da tabella --> (NOME: due) (RIGA: 2) (COLONNA: 2)\n"
        "c5 = ottieni dato da tabella --> (NOME: due) (RIGA: 3) (COLONNA: 2)\n"
        "c6 = ottieni dato da tabella --> (NOME: due) (RIGA: 300) (COLONNA: 20)\n"
        "c7 = ottieni dato da tabella --> (NOME: due) (RIGA: 300) (COLONNA: 19)\n"
        "c8 = ottieni dato da tabella --> (NOME: due) (RIGA: 500) (COLONNA: 1)\n"
        "c9 = ottieni dato da tabella --> (NOME: due) (RIGA: -1) (COLONNA: 1)\n"
        "c10 = ottieni dato da tabella --> (NOME: due) (RIGA: \"2\") (COLONNA: 3)\n"
        "c11 = ottieni dato da tabella --> (NOME: due) (RIGA: 3) (COLONNA: 3)\n"
        "crea tabella --> (NOME: via)\n"
        "crea tabella --> (NOME: via)\n"
        "distruggi tabella --> (NOME: via)\n"
        "andata = ottieni dato da tabella --> (NOME: via) (RIGA: 1) (COLONNA: 1)\n",
        // Drawn every frame: a grid far past the limits walks no further.
        "disegna tabella --> (NOME: due) (RIGHE: 1000000000) (COLONNE: 1000000000)\n");
    // The refusal is an error the run reports, and the run goes on.
    EXPECT_EQ(o.run.exitCode, 1);
    const std::string refused =
        "Errore: la tabella due non può arrivare alla riga 1000000000: una tabella ha al massimo 16777215 righe.";
    EXPECT_EQ(o.run.messages, std::vector<std::string>{refused}) << "once, for both tables of the name";
    const std::map<std::string, std::string> expected = {
        {"nudo", kZero}, {"citato", ""}, {"c1", "\"ciao\""}, {"c2", "5"},       {"c3", ""},
        {"c4", ""},      {"c5", "b"},    {"c6", "8"},        {"c7", "0"},       {"c8", ""},
        {"c9", ""},      {"c10", ""},    {"c11", "4"},       {"andata", kZero},
    };
    for (const auto& [name, text] : expected) EXPECT_EQ(o.variables.at(name), text) << name;
    EXPECT_EQ(o.tables, 3) << "voti and the two of due";
    EXPECT_EQ(o.cells.at("due"), std::vector<std::string>(2, "\"ciao\""))
        << "both tables of the name changed";
}

// A fill of texts in quotes, each with the "|" that stores it, fills the
// column with the texts, their quotes off and their blanks kept, as a fill
// written without quotes does.
TEST_F(TablesFilesRun, AFillOfTextsInQuotesStoresEachText) {
    const Outcome o = RunProgram(
        "crea tabella --> (NOME: t)\n"
        "riempi tabella --> (NOME: t) (COLONNA 1: \"a\"|\"b\"|) (COLONNA 2: \"ciao mondo\"|) (COLONNA 3: a|b|)\n"
        "r1 = ottieni dato da tabella --> (NOME: t) (RIGA: 1) (COLONNA: 1)\n"
        "r2 = ottieni dato da tabella --> (NOME: t) (RIGA: 2) (COLONNA: 1)\n"
        "r3 = ottieni dato da tabella --> (NOME: t) (RIGA: 1) (COLONNA: 2)\n"
        "r4 = ottieni dato da tabella --> (NOME: t) (RIGA: 1) (COLONNA: 3)\n"
        "r5 = ottieni dato da tabella --> (NOME: t) (RIGA: 2) (COLONNA: 3)\n");
    EXPECT_EQ(o.run.exitCode, 0);
    EXPECT_EQ(o.run.messages, std::vector<std::string>{});
    const std::map<std::string, std::string> expected = {
        {"r1", "a"}, {"r2", "b"}, {"r3", "ciao mondo"}, {"r4", "a"}, {"r5", "b"}};
    for (const auto& [name, text] : expected) EXPECT_EQ(o.variables.at(name), text) << name;
}

// The same reads run pass after pass while the loop changes what they read:
// the cell written anew, a second table of the name made (the cell comes
// from the last table the search visits, the first made, which has it),
// every table of the name destroyed (no table: the number 0), rows and
// columns from the counter.
TEST_F(TablesFilesRun, ReadsInALoopFollowTheTablesTheLoopChanges) {
    const Outcome o = RunProgram(
        "crea tabella --> (NOME: t)\n"
        "modifica tabella --> (NOME: t) (RIGA: 2) (COLONNA: 2) (NUOVO VALORE: 7)\n"
        "somma = 0\n"
        "ripeti per 6 volte {\n"
        "modifica tabella --> (NOME: t) (RIGA: 1) (COLONNA: 2) (NUOVO VALORE: ripetizione * 10)\n"
        "v = ottieni dato da tabella --> (NOME: t) (RIGA: 1) (COLONNA: 2)\n"
        "somma = somma + v\n"
        "w = ottieni dato da tabella --> (NOME: t) (RIGA: 2) (COLONNA: ripetizione - ripetizione + 2)\n"
        "diagonale = ottieni dato da tabella --> (NOME: t) (RIGA: ripetizione) (COLONNA: ripetizione)\n"
        "se ripetizione = 2 {\nw2 = w\nd2 = diagonale\n}\n"
        "se ripetizione = 3 {\ncrea tabella --> (NOME: t)\n}\n"
        "se ripetizione = 4 {\nw4 = w\nv4 = v\n}\n"
        "se ripetizione = 5 {\ndistruggi tabella --> (NOME: t)\n}\n"
        "}\n");
    EXPECT_EQ(o.run.exitCode, 0);
    EXPECT_TRUE(o.run.messages.empty());
    const std::map<std::string, std::string> expected = {
        {"somma", "150"}, {"w2", "7"}, {"d2", "7"}, {"w4", "7"}, {"v4", "40"}, {"v", kZero}, {"w", kZero},
    };
    for (const auto& [name, text] : expected) EXPECT_EQ(o.variables.at(name), text) << name;
    EXPECT_EQ(o.tables, 0);
}

// A table grows as far as the program writes: rows past ten thousand and
// columns past a thousand keep what lands there, and the export writes them.
TEST_F(TablesFilesRun, ATableKeepsCellsFarPastTheRowsAndColumnsItWasMadeWith) {
    const Outcome o = RunProgram(
        "crea tabella --> (NOME: grande)\n"
        "i = 9995\n"
        "ripeti per 10 volte\n{\n"
        "modifica tabella --> (NOME: grande) (RIGA: i) (COLONNA: 1) (NUOVO VALORE: i)\n"
        "aumenta i di 1\n}\n"
        "modifica tabella --> (NOME: grande) (RIGA: 10000) (COLONNA: 1000) (NUOVO VALORE: \"lontano\")\n"
        "modifica tabella --> (NOME: grande) (RIGA: 2) (COLONNA: 2500) (NUOVO VALORE: 7)\n"
        "a = ottieni dato da tabella --> (NOME: grande) (RIGA: 9999) (COLONNA: 1)\n"
        "b = ottieni dato da tabella --> (NOME: grande) (RIGA: 10000) (COLONNA: 1)\n"
        "c = ottieni dato da tabella --> (NOME: grande) (RIGA: 10004) (COLONNA: 1)\n"
        "d = ottieni dato da tabella --> (NOME: grande) (RIGA: 10000) (COLONNA: 1000)\n"
        "e = ottieni dato da tabella --> (NOME: grande) (RIGA: 2) (COLONNA: 2500)\n"
        "esporta tabella --> (NOME: grande) (PERCORSO: grande)\n");
    EXPECT_EQ(o.run.exitCode, 0);
    EXPECT_EQ(o.run.messages, std::vector<std::string>{});
    const std::map<std::string, std::string> expected = {
        {"a", "9999"}, {"b", "10000"}, {"c", "10004"}, {"d", "\"lontano\""}, {"e", "7"},
    };
    for (const auto& [name, text] : expected) EXPECT_EQ(o.variables.at(name), text) << name;
    const std::vector<std::string> lines = Lines(Saved("grande.csv"));
    ASSERT_EQ(lines.size(), 10004u);
    EXPECT_EQ(lines[10003], "10004;");
    EXPECT_EQ(lines[9999].substr(0, 6), "10000;");
    EXPECT_EQ(lines[9999].substr(lines[9999].size() - 11), ";\"lontano\";");
    EXPECT_EQ(std::count(lines[1].begin(), lines[1].end(), ';'), 2500);
}

// Import: ";" or "," between fields, the first line sets the width, a field
// that does not start with a digit comes back quoted; a missing file still
// takes the old tables away and leaves one empty table.
TEST_F(TablesFilesRun, ImportedFilesFillOneNewTable) {
    BesideProgram("corta.csv", "a;b;12abc\r\n1,2\r\n");
    BesideProgram("vuota.csv", "\n\n\n");
    const Outcome o = RunProgram(
        "importa tabella --> (NOME: corta) (PERCORSO: corta)\n"
        "k1 = ottieni dato da tabella --> (NOME: corta) (RIGA: 1) (COLONNA: 1)\n"
        "k2 = ottieni dato da tabella --> (NOME: corta) (RIGA: 1) (COLONNA: 3)\n"
        "k3 = ottieni dato da tabella --> (NOME: corta) (RIGA: 2) (COLONNA: 2)\n"
        "k4 = ottieni dato da tabella --> (NOME: corta) (RIGA: 2) (COLONNA: 3)\n"
        "importa tabella --> (NOME: vuota) (PERCORSO: \"vuota.csv\")\n"
        "v1 = ottieni dato da tabella --> (NOME: vuota) (RIGA: 1) (COLONNA: 1)\n"
        "crea tabella --> (NOME: giro)\n"
        "riempi tabella --> (NOME: giro) (COLONNA 1: \"Mario|x;y|\")\n"
        "esporta tabella --> (NOME: giro) (PERCORSO: giro)\n"
        "importa tabella --> (NOME: giro) (PERCORSO: giro)\n"
        "g1 = ottieni dato da tabella --> (NOME: giro) (RIGA: 1) (COLONNA: 1)\n"
        "g2 = ottieni dato da tabella --> (NOME: giro) (RIGA: 2) (COLONNA: 1)\n"
        "g3 = ottieni dato da tabella --> (NOME: giro) (RIGA: 2) (COLONNA: 2)\n"
        "g4 = ottieni dato da tabella --> (NOME: giro) (RIGA: 1) (COLONNA: 16)\n"
        "g5 = ottieni dato da tabella --> (NOME: giro) (RIGA: 1) (COLONNA: 17)\n"
        "crea tabella --> (NOME: persa)\n"
        "crea tabella --> (NOME: persa)\n"
        "modifica tabella --> (NOME: persa) (RIGA: 1) (COLONNA: 1) (NUOVO VALORE: 7)\n"
        "importa tabella --> (NOME: persa) (PERCORSO: manca)\n"
        "p1 = ottieni dato da tabella --> (NOME: persa) (RIGA: 1) (COLONNA: 1)\n"
        "crea tabella --> (NOME: sotto)\n"
        "modifica tabella --> (NOME: sotto) (RIGA: 1) (COLONNA: 1) (NUOVO VALORE: 5)\n"
        "esporta tabella --> (NOME: sotto) (PERCORSO: \"dati/sotto.csv\")\n"
        "importa tabella --> (NOME: sotto) (PERCORSO: \"dati/sotto.csv\")\n"
        "s1 = ottieni dato da tabella --> (NOME: sotto) (RIGA: 1) (COLONNA: 1)\n");
    EXPECT_EQ(o.run.exitCode, 0);
    const std::vector<std::string> messages = {
        "corta.csv", "\"vuota.csv\"", "giro.csv", "manca.csv",
        "ATTENZIONE: Il file .csv specificato nella funzione importa tabella (manca.csv) non esiste!",
        // A "/" in the path is shown as written.
        "\"dati/sotto.csv\""};
    EXPECT_EQ(o.run.messages, messages);
    const std::map<std::string, std::string> expected = {
        {"k1", "\"a\""}, {"k2", "12abc"}, {"k3", "2"},    {"k4", "0"}, {"v1", ""}, {"g1", "\"Mario\""},
        {"g2", "\"x\""}, {"g3", "\"y\""}, {"g4", "\"\""}, {"g5", ""},  {"p1", ""}, {"s1", "5"},
    };
    for (const auto& [name, text] : expected) EXPECT_EQ(o.variables.at(name), text) << name;
    EXPECT_EQ(o.tables, 5) << "one table for each name imported";
    EXPECT_EQ(Lines(Saved("dati/sotto.csv")).size(), 199u);
    EXPECT_FALSE(fs::exists(SaveArea() / "temp_tab.csv"));
}

// COLONNE and RIGHE of 2.5 draw half a column and half a row more, with no
// line at the half column; a value in column 0 stands left of the grid and
// one in row 0 covers the title, which is drawn before the cells.
TEST_F(TablesFilesRun, FractionalSizesAndRowAndColumnZeroAreDrawn) {
    const std::string start =
        "crea tabella --> (NOME: tabellona)\n"
        "modifica tabella --> (NOME: tabellona) (RIGA: 1) (COLONNA: 0) (NUOVO VALORE: \"W\")\n";
    const std::string loop =
        "disegna tabella --> (NOME: tabellona) (X: 200) (Y: 300) (RIGHE: 2.5) (COLONNE: 2.5)\n";
    const Outcome plain = RunProgram(start, loop);
    const Outcome covered =
        RunProgram(start + "modifica tabella --> (NOME: tabellona) (RIGA: 0) (COLONNA: 2) (NUOVO VALORE: \"" +
                       std::string(20, 'M') + "\")\n",
                   loop);
    ASSERT_EQ(plain.frame.size(), size_t(kRunWidth) * kRunHeight * 4);
    // The body: 350 wide, 50 high under the bar, closed by the frame.
    EXPECT_EQ(Count(plain.frame, 205, 362, 335, 368, kWhite, 8), 131 * 7);
    EXPECT_EQ(Count(plain.frame, 205, 369, 335, 371, kGrey, 8), 131) << "the frame's lower edge";
    EXPECT_EQ(Count(plain.frame, 205, 372, 335, 390, kGrey, 8), 0);
    for (int x : {200, 340, 480, 550})
        EXPECT_EQ(Count(plain.frame, x - 1, 345, x + 1, 355, kGrey, 8), 11) << x;
    EXPECT_EQ(Count(plain.frame, 410, 345, 440, 355, kWhite, 8), 31 * 11) << "no line at the half column";
    EXPECT_GT(Count(plain.frame, 70, 321, 199, 339, kTableGreen, 40), 5) << "column 0's W";
    const int title = Count(plain.frame, 320, 302, 430, 318, kWhite, 8);
    EXPECT_GT(title, 40);
    EXPECT_LT(Count(covered.frame, 320, 302, 430, 318, kWhite, 8), title - 10);
}

// orvena-run as a user runs it: the program of the step shows the import's
// path and nothing else; a file that cannot be read or a name the file
// check refuses is a run-time error naming the file, back in the Editor
// room, and nothing is written outside the save area.
class TablesFilesOrvenaRun : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("tables_files_orvena_run_" + std::to_string(getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "cartella");
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Started from a folder inside the test's own, so that a step out of it
    // still lands where the test looks. Standard output and error together.
    std::pair<int, std::string> Run(const std::string& program) {
        std::ofstream(m_dir / "cartella" / "programma.txt") << program;
        const std::string command =
            "cd '" + (m_dir / "cartella").string() + "' && " + ORVENA_RUN + " programma.txt --frames 3 2>&1";
        const ProcessRun run = RunCommand(command);
        return {run.exitCode, run.output};
    }

    fs::path m_dir;
};

size_t Messages(const std::string& output) {
    size_t count = 0;
    for (size_t at = output.find("MESSAGE: "); at != std::string::npos; at = output.find("MESSAGE: ", at + 1))
        ++count;
    return count;
}

TEST_F(TablesFilesOrvenaRun, TheStepsProgramShowsTheImportsPathAlone) {
    const auto [code, output] =
        Run("INIZIA\npunti = 4\ncrea tabella --> (NOME: voti)\n"
            "modifica tabella --> (NOME: voti) (RIGA: 1) (COLONNA: 1) (NUOVO VALORE: 12)\n"
            "riempi tabella --> (NOME: voti) (COLONNA 2: \"5|7|\")\n"
            "esporta tabella --> (NOME: voti) (PERCORSO: voti)\n"
            "importa tabella --> (NOME: copia) (PERCORSO: voti)\n"
            "cella = ottieni dato da tabella --> (NOME: copia) (RIGA: 1) (COLONNA: 1)\n"
            "scrivi su questo file --> (NOME: \"prova.txt\") (TESTO: \"valore < punti > ok\")\n"
            "letto = ottieni testo da questo file --> (NOME: \"prova.txt\")\n"
            "CICLO CONTINUO\n"
            "disegna tabella --> (NOME: voti) (X: 100) (Y: 100) (RIGHE: 3) (COLONNE: 2)\n"
            "se cella = 12 allora\n"
            "disegna cerchio --> (X: 20) (Y: 20) (RAGGIO: 8) (COLORE: 65280).\n");
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("MESSAGE: voti.csv\n"), std::string::npos) << output;
    EXPECT_EQ(Messages(output), 1u) << output;
}

TEST_F(TablesFilesOrvenaRun, AFileThatCannotBeUsedEndsTheRunNamingIt) {
    const std::string outside = (m_dir / "assoluto.txt").string();
    struct Case {
        std::string statement;
        std::string named;
    } cases[] = {
        {"x = ottieni testo da questo file --> (NOME: \"manca\")", "manca.txt"},
        {"x = ottieni una riga di testo da questo file --> (NOME: \"manca.txt\") (RIGA: 2)", "manca.txt"},
        {"scrivi su questo file --> (NOME: \"../fuori.txt\") (TESTO: \"no\")", "../fuori.txt"},
        {"sovrascrivi su questo file --> (NOME: \"" + outside + "\") (TESTO: \"no\")", outside},
        {"crea tabella --> (NOME: t)\nesporta tabella --> (NOME: t) (PERCORSO: \"../fuori\")",
         "../fuori.csv"},
        {"importa tabella --> (NOME: t) (PERCORSO: \"../fuori.csv\")", "../fuori.csv"},
        // Names no file can have: a folder, and a part longer than a file
        // system takes, which fails only when the text reaches the disk.
        {"scrivi su questo file --> (NOME: \".\") (TESTO: \"no\")", "."},
        {"scrivi su questo file --> (NOME: \"cartella/\") (TESTO: \"no\")", "cartella/"},
        {"scrivi una nuova linea su questo file --> (NOME: \"cartella/.\") (TESTO: \"no\")", "cartella/."},
        {"scrivi su questo file --> (NOME: \"" + std::string(256, 'n') + "\") (TESTO: \"no\")",
         std::string(256, 'n')},
    };
    std::ofstream(m_dir / "fuori.csv") << "a;b\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const auto [code, output] = Run("INIZIA\n" + c.statement + "\nx = 1\nCICLO CONTINUO\n");
        EXPECT_EQ(code, 1) << output;
        const size_t named = output.find("MESSAGE: \t" + c.named);
        ASSERT_NE(named, std::string::npos) << output;
        EXPECT_NE(std::string("\r\n").find(output[named + 10 + c.named.size()]), std::string::npos) << output;
        EXPECT_NE(output.find("ROOM: Editor\n"), std::string::npos) << output;
        EXPECT_EQ(output.find("File is not opened"), std::string::npos) << output;
        EXPECT_EQ(output.find("not opened for writing"), std::string::npos) << output;
        EXPECT_FALSE(fs::exists(m_dir / "fuori.txt"));
        EXPECT_FALSE(fs::exists(outside));
        EXPECT_EQ(Bytes(m_dir / "fuori.csv"), "a;b\n");
    }
}

// A name given as an expression that cannot be evaluated ends the run with
// the evaluator's report alone: no file is looked for.
TEST_F(TablesFilesOrvenaRun, ANameThatCannotBeEvaluatedIsReportedOnce) {
    const auto [code, output] =
        Run("INIZIA\nx = ottieni testo da questo file --> (NOME: [2+3)\nCICLO CONTINUO\n");
    EXPECT_EQ(code, 1) << output;
    EXPECT_NE(output.find("MESSAGE: Errore nell'espressione:"), std::string::npos) << output;
    EXPECT_EQ(output.find("un file"), std::string::npos) << output;
    EXPECT_NE(output.find("ROOM: Editor\n"), std::string::npos) << output;
}

}  // namespace
