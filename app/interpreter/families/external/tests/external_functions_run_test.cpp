// Functions of a program's own library, declared with "importa funzione
// esterna" and called by name, on the application's game data: the library
// stands in "estensioni/" of the program folder, as a user puts it there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/interpreter/untaken_statements.h"
#include "app/runhost/tests/elements_run_support.h"

namespace fs = std::filesystem;

namespace {

using namespace elements_run;

const std::string kFailure = "Errore nella definizione di una funzione esterna: ";

std::string Declare(const std::string& path, const std::string& exported, const std::string& signature) {
    return "importa funzione esterna --> (PERCORSO: \"" + path + "\") (NOME: \"" + exported + "\") (TESTO: \"" +
           signature + "\")\n";
}

class ExternalFunctionsRun : public ElementsRun {
protected:
    ExternalFunctionsRun() : ElementsRun("external_functions_run") {}
    void SetUp() override {
        ElementsRun::SetUp();
        fs::create_directories(Extensions());
        fs::copy_file(ORVENA_PROVA_LIBRARY, Extensions() / "libprova.so", fs::copy_options::overwrite_existing);
    }
    fs::path Extensions() const { return RunDir() / "estensioni"; }

    // Runs the program and reads its variables after the start section.
    std::map<std::string, std::string> RunAndRead(const std::string& program, const std::vector<std::string>& names,
                                                  ProgramRunResult* result = nullptr) {
        std::map<std::string, std::string> values;
        ProgramRunResult run = Run(program, 5, [&](int frames) {
            if (frames == 4)
                for (const std::string& name : names) values[name] = ProgramValue(name);
        });
        if (result) *result = run;
        return values;
    }
};

TEST_F(ExternalFunctionsRun, CallsPassTheirEvaluatedArgumentsAndStoreTheResult) {
    std::string eleven = "ottieni molti -->";
    for (int k = 1; k <= 11; ++k) eleven += " (V" + std::to_string(k) + ": 1 )";
    const std::string program =
        "INIZIA\n" +
        Declare("libprova.so", "somma", "ottieni somma --> (A: 5 ) (B: 0 )") +
        // One call name declared twice, the second under its Windows name:
        // both run at every call.
        Declare("libprova.dll", "aggiungi", "aggiungi al totale --> (QUANTO: 1 )") +
        Declare("libprova.so", "aggiungi", "aggiungi al totale --> (QUANTO: 1 )") +
        Declare("libprova.so", "totale", "ottieni il totale --> (X: 0 )") +
        Declare("libprova.so", "aggiungi", "ottieni aggiunta --> (QUANTO: 1 )") +
        Declare("libprova.so", "byte_di", "ottieni byte di --> (TESTO: 'a b' )") +
        Declare("libprova.so", "pesa", "ottieni pesa --> (A: 0 ) (B: 0 ) (C: 0 ) (D: 0 ) (E: 0 )") +
        Declare("libprova.so", "somma", "ottieni il nulla") + Declare("libprova.so", "somma", eleven) +
        "lato = 7\n"
        "parola = \"ciao\"\n"
        "v1 = ottieni somma --> (A: 2) (B: 3)\n"
        "v2 = ottieni somma --> (B: 3)\n"
        "v3 = ottieni somma --> (A: 2) (A: 4) (B: 1)\n"
        "v4 = ottieni somma --> (A: lato) (B: 1)\n"
        "v5 = ottieni somma --> (B: 1) (A: 0.25)\n"
        "v6 = ottieni somma --> (A: lato*2) (B: lato)\n"
        "aggiungi al totale --> (QUANTO: 3)\n"
        // Written as a statement, a call name holding "ottieni_" runs nothing:
        // the student is told.
        "ottieni aggiunta --> (QUANTO: 100)\n"
        "t = ottieni il totale --> (X: 0)\n"
        "b1 = ottieni byte di --> (TESTO: \"città\")\n"
        "b2 = ottieni byte di\n"
        "b3 = ottieni byte di --> (TESTO: parola)\n"
        "p = ottieni pesa --> (E: 1) (A: 2) (C: 3)\n"
        "n0 = ottieni il nulla\n"
        "n11 = ottieni molti --> (V1: 4)\n"
        "ultima = 1\n"
        "CICLO CONTINUO\n";
    ProgramRunResult result;
    const auto values =
        RunAndRead(program, {"v1", "v2", "v3", "v4", "v5", "v6", "t", "b1", "b2", "b3", "p", "n0", "n11"}, &result);
    const std::map<std::string, std::string> expected = {
        {"v1", "5"},
        {"v2", "8"},      // an omitted number argument passes its declared default
        {"v3", "5"},      // a label given twice keeps its later value
        {"v4", "8"},      // a variable passes its value
        {"v5", "1.25"},
        {"v6", "21"},     // and so does an expression
        {"t", "6"},       // both declarations ran, once each
        {"b1", "6"},      // the UTF-8 text whole
        {"b2", "5"},      // a text default passes with its double quotes
        {"b3", "4"},      // a text variable passes its text, without them
        {"p", "10302"},   // any order; the left-out ones pass 0
        {"n0", "0"},      // no definition: nothing called, 0 stored
        {"n11", "0"},
    };
    EXPECT_EQ(values, expected);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.messages,
              std::vector<std::string>{Stmt_UntakenMessage(20, "ottieni aggiunta --> (QUANTO: 100)")});
    EXPECT_EQ(result.lastRoom, "main_room");
}

// A declaration the runtime cannot define tells why in Italian, and the run
// goes back to the editor before its first statement.
TEST_F(ExternalFunctionsRun, ADeclarationThatCannotBeDefinedReturnsToTheEditor) {
    fs::create_directories(SaveArea() / "estensioni");
    fs::copy_file(ORVENA_PROVA_LIBRARY, SaveArea() / "estensioni" / "salvata.so");
    fs::copy_file(ORVENA_PROVA_LIBRARY, RunDir() / "fuori.so");
    fs::copy_file(ORVENA_PROVA_LIBRARY, m_data.Dir() / "altrove.so");
    fs::create_symlink(m_data.Dir() / "altrove.so", Extensions() / "collegata.so");
    std::ofstream(Extensions() / "finta.so") << std::string(200, 'x');
    struct Case {
        std::string declaration;
        std::string message;
    } cases[] = {
        {Declare("manca.so", "somma", "ottieni somma --> (A: 0 ) (B: 0 )"),
         "il file specificato (estensioni/manca.so) non è stato trovato!"},
        // Only in the save area, which never holds code to load.
        {Declare("salvata.so", "somma", "ottieni somma --> (A: 0 ) (B: 0 )"),
         "il file specificato (estensioni/salvata.so) non è stato trovato!"},
        // Paths the runtime refuses: out through "..", or through a link.
        {Declare("../fuori.so", "somma", "ottieni somma --> (A: 0 ) (B: 0 )"),
         "il file specificato (estensioni/../fuori.so) non è stato trovato!"},
        {Declare("collegata.so", "somma", "ottieni somma --> (A: 0 ) (B: 0 )"),
         "il file specificato (estensioni/collegata.so) non è stato trovato!"},
        {Declare("finta.so", "somma", "ottieni somma --> (A: 0 ) (B: 0 )"),
         "il file specificato (estensioni/finta.so) non è una libreria!"},
        {Declare("libprova.so", "sottrai", "ottieni differenza --> (A: 0 ) (B: 0 )"),
         "la funzione \"sottrai\" non è stata trovata nel file specificato (estensioni/libprova.so)!"},
        {Declare("libprova.so", "pesa", "ottieni pesa --> (A: 0 ) (B: 0 ) (C: 0 ) (D: 0 ) (E: 'x' )"),
         "una funzione con più di quattro argomenti non può avere argomenti di testo (ottieni_pesa)!"},
        // A path left out is the declaration's default, outside the folder.
        {"importa funzione esterna --> (NOME: \"somma\") (TESTO: \"ottieni somma --> (A: 0 ) (B: 0 )\")\n",
         "il file specificato (0) non è stato trovato!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declaration);
        ProgramRunResult result;
        const auto values = RunAndRead("INIZIA\n" + c.declaration + "x = 1\nCICLO CONTINUO\n", {"x"}, &result);
        EXPECT_EQ(result.messages, std::vector<std::string>{kFailure + c.message});
        EXPECT_EQ(result.lastRoom, "Editor");
        EXPECT_EQ(result.exitCode, 1);
    }
}

}  // namespace
