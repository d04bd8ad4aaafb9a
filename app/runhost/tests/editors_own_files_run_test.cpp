// The editor's own files in the save area (the projects' folder and its
// index, the settings, the crash copy, the lock) against a program's write
// commands: read as any file is, never written, deleted or made, whatever
// name or link leads to them. Each refusal is the file message naming the
// file; the files keep every byte.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/base/runhost_glue.h"
#include "app/compiled_code.h"
#include "app/runhost/runhost.h"
#include "app/runhost/tests/app_run_support.h"

namespace fs = std::filesystem;

namespace {

// Kept byte for byte. The settings and the crash copy, which the
// application itself rewrites as it starts a run, must never take the
// program's text.
const std::map<std::string, std::string> kKept = {
    {"Progetti salvati/mio.txt", "INIZIA\r\nx = 1\r\nCICLO CONTINUO"},
    {"Progetti salvati/Progetti salvati.ini", "[progetti]\r\ntotale=\"1\"\r\n"},
    {"editor.lock", ""},
};
const char* const kRewritten[] = {"opzioni.ini", "setting.ini", "backup.txt"};

const char kOutside[] =
    "Il nome del file non può essere un percorso assoluto né contenere '..': i file del programma restano nella "
    "sua cartella.";
const char kEditorsOwn[] =
    "Il file è uno dei file dell'editor (i progetti salvati e il loro elenco, le impostazioni, la copia di "
    "sicurezza): un programma può leggerlo ma non scriverlo né cancellarlo. Scegli un altro nome.";

// The whole box of a file fault, the name between two rules.
std::string FileMessage(const std::string& name, const std::string& cause) {
    const std::string rule(71, '_');
    return "Errore nell'uso di un file:\r\n\t" + rule + "\r\n\r\n\t" + name + "\r\n\t" + rule +
           "\r\n\r\n\tEsecuzione fallita: " + cause;
}

std::string Bytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Every entry of a folder, with the bytes of each file.
std::map<std::string, std::string> Entries(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    std::error_code failed;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder, failed))
        entries[fs::relative(entry.path(), folder).string()] = entry.is_regular_file() ? Bytes(entry.path()) : "<folder>";
    return entries;
}

// A name without its extension: the table export adds ".csv".
std::string Stem(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot != std::string::npos && dot + 4 == name.size() ? name.substr(0, dot) : name;
}

CInstance* Controller() {
    return Rh_InstanceOf(
        Rh_Call(nullptr, nullptr, g_fn_instance_find, {RValue(double(kObjectMainCodeCtrl)), RValue(0)}));
}

class EditorsOwnFilesRun : public AppRunTest {
protected:
    EditorsOwnFilesRun() : AppRunTest("editors_own_files_run") {}

    // The editor's files as a user's save area holds them, afresh.
    void PlantKept() {
        std::error_code ignored;
        fs::remove_all(SaveArea(), ignored);
        for (const auto& [name, bytes] : kKept) {
            fs::create_directories((SaveArea() / name).parent_path());
            std::ofstream(SaveArea() / name, std::ios::binary) << bytes;
        }
        for (const char* name : kRewritten) std::ofstream(SaveArea() / name, std::ios::binary) << "[Orvena]\r\n";
    }
    void ExpectKept() {
        for (const auto& [name, bytes] : kKept) EXPECT_EQ(Bytes(SaveArea() / name), bytes) << name;
        for (const char* name : kRewritten) EXPECT_EQ(Bytes(SaveArea() / name).find("cancellato"), std::string::npos) << name;
        std::map<std::string, std::string> projects;
        for (const auto& [name, bytes] : kKept)
            if (name.rfind("Progetti salvati/", 0) == 0) projects[name.substr(17)] = bytes;
        EXPECT_EQ(Entries(SaveArea() / "Progetti salvati"), projects) << "nothing new in the projects' folder";
    }

    // The program's variables as the start section left them.
    ProgramRunResult RunProgram(const std::string& start, std::map<std::string, std::string>* variables = nullptr) {
        return Run("INIZIA\n" + start + "CICLO CONTINUO\n", 8, [&](int frames) {
            CInstance* self = frames == 7 && variables ? Controller() : nullptr;
            if (!self) return;
            for (int k = 0; k < int(Rh_Real(self, g_var_vari_size)); ++k)
                (*variables)[Rh_String(Rh_Get(self, g_var_vari, k))] = Rh_String(Rh_Get(self, g_var_val, k));
        });
    }
};

// The names themselves: a program reads the editor's files, but a text
// file, a table or a GIF recording written to one is refused with the
// editor's-file message (a name outside the program's files with its own),
// and the run ends in the editor naming it.
TEST_F(EditorsOwnFilesRun, TheEditorsOwnFilesAreReadButNeverWritten) {
    struct Case {
        std::string statement;
        std::string named;  // in the message; empty: no message
        const char* cause;
    } cases[] = {
        {"sovrascrivi su questo file --> (NOME: \"Progetti salvati/mio.txt\") (TESTO: \"cancellato\")",
         "Progetti salvati/mio.txt", kEditorsOwn},
        {"scrivi su questo file --> (NOME: \"Progetti salvati/Progetti salvati.ini\") (TESTO: \"x\")",
         "Progetti salvati/Progetti salvati.ini", kEditorsOwn},
        {"sovrascrivi su questo file --> (NOME: \"./Progetti salvati\\nuovo.txt\") (TESTO: \"cancellato\")",
         "./Progetti salvati\\nuovo.txt", kEditorsOwn},
        {"sovrascrivi su questo file --> (NOME: \"backup.txt\") (TESTO: \"cancellato\")", "backup.txt", kEditorsOwn},
        {"scrivi una nuova linea su questo file --> (NOME: \"opzioni.ini\") (TESTO: \"cancellato\")", "opzioni.ini",
         kEditorsOwn},
        {"sovrascrivi su questo file --> (NOME: \"setting.ini\") (TESTO: \"cancellato\")", "setting.ini", kEditorsOwn},
        {"sovrascrivi su questo file --> (NOME: \"editor.lock\") (TESTO: \"cancellato\")", "editor.lock", kEditorsOwn},
        {"crea tabella --> (NOME: t)\nesporta tabella --> (NOME: t) (PERCORSO: \"Progetti salvati/mio\")",
         "Progetti salvati/mio.csv", kEditorsOwn},
        {"crea gif animata --> (SECONDI: 0) (NOME: \"Progetti salvati/mio.gif\")", "Progetti salvati/mio.gif",
         kEditorsOwn},
        {"crea gif animata --> (SECONDI: 0) (NOME: \"../fuori.gif\")", "../fuori.gif", kOutside},
        {"sovrascrivi su questo file --> (NOME: \"../fuori.txt\") (TESTO: \"cancellato\")", "../fuori.txt",
         kOutside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        PlantKept();
        const ProgramRunResult run = RunProgram(c.statement + "\n");
        EXPECT_EQ(run.messages, std::vector<std::string>{FileMessage(c.named, c.cause)});
        EXPECT_EQ(run.lastRoom, "Editor");
        ExpectKept();
    }
    PlantKept();
    std::map<std::string, std::string> variables;
    const ProgramRunResult read =
        RunProgram("letto = ottieni testo da questo file --> (NOME: \"Progetti salvati/mio.txt\")\n", &variables);
    EXPECT_EQ(read.messages, std::vector<std::string>{});
    EXPECT_EQ(variables["letto"], "INIZIA\nx = 1\nCICLO CONTINUO\n");
}

// Links a classmate planted in the save area, to a folder and to files,
// and a second name of the index: every write command through each of them
// is refused with the editor's-file message, the files and the projects'
// folder keep every byte and entry, and the links stay as they were. A
// file the link leads nowhere near is written through it as before.
TEST_F(EditorsOwnFilesRun, LinksInTheSaveAreaNeverCarryAWriteToTheEditorsOwnFiles) {
    // Each file link also under the name the table export gives it.
    const char* const fileLinks[][2] = {
        {"mio", "Progetti salvati/mio.txt"},
        {"indice", "/Progetti salvati/Progetti salvati.ini"},  // an absolute link
        {"impostazioni", "opzioni.ini"},
    };
    const auto plant = [&] {
        PlantKept();
        fs::create_symlink("Progetti salvati", SaveArea() / "cartella");
        for (const auto& [name, target] : fileLinks)
            for (const char* extension : {".txt", ".ini", ".csv"})
                fs::create_symlink(target[0] == '/' ? SaveArea().string() + target : std::string(target),
                                   SaveArea() / (std::string(name) + extension));
        for (const char* copy : {"copia.ini", "copia.csv"})
            fs::create_hard_link(SaveArea() / "Progetti salvati" / "Progetti salvati.ini", SaveArea() / copy);
        fs::create_directories(SaveArea() / "miei");
        std::ofstream(SaveArea() / "miei" / "appunti.txt") << "vecchi";
        fs::create_symlink("miei", SaveArea() / "altra");
    };
    const std::vector<std::string> names = {
        "cartella/mio.txt",         "cartella/Progetti salvati.ini", "cartella/nuovo.txt", "cartella/sotto/nuovo.txt",
        "mio.txt",                  "indice.ini",                    "impostazioni.txt",   "copia.ini",
        "./cartella\\mio.txt",
    };
    // Each command with what it writes for a name, the name its message
    // shows, and what the file of the program's own folder holds after it.
    struct Command {
        const char* what;
        std::string prologue;
        std::string (*statement)(const std::string& name);
        std::string (*shown)(const std::string& name);
        const char* allowedFile;
        const char* allowedBytes;  // null: the file is made, whatever it holds
    };
    const Command commands[] = {
        {"scrivi su questo file", "",
         [](const std::string& n) { return "scrivi su questo file --> (NOME: \"" + n + "\") (TESTO: \"cancellato\")\n"; },
         [](const std::string& n) { return n; }, "miei/appunti.txt", "vecchicancellato"},
        {"sovrascrivi su questo file", "",
         [](const std::string& n) {
             return "sovrascrivi su questo file --> (NOME: \"" + n + "\") (TESTO: \"cancellato\")\n";
         },
         [](const std::string& n) { return n; }, "miei/appunti.txt", "cancellato"},
        {"scrivi una nuova linea su questo file", "",
         [](const std::string& n) {
             return "scrivi una nuova linea su questo file --> (NOME: \"" + n + "\") (TESTO: \"cancellato\")\n";
         },
         [](const std::string& n) { return n; }, "miei/appunti.txt", "vecchi\r\ncancellato"},
        {"esporta tabella", "crea tabella --> (NOME: t)\n",
         [](const std::string& n) { return "esporta tabella --> (NOME: t) (PERCORSO: \"" + Stem(n) + "\")\n"; },
         [](const std::string& n) { return Stem(n) + ".csv"; }, "miei/appunti.csv", nullptr},
    };
    // The first refused write ends the run with its box, and the statements
    // after it in the same step run on as after any file fault, so one run
    // tries every name; the refusals after the run's end show no box.
    for (const Command& command : commands) {
        SCOPED_TRACE(command.what);
        plant();
        std::string program = command.prologue;
        for (const std::string& name : names) program += command.statement(name);
        program += command.statement("altra/appunti.txt");
        const ProgramRunResult run = RunProgram(program);
        EXPECT_EQ(run.messages, std::vector<std::string>{FileMessage(command.shown(names[0]), kEditorsOwn)});
        ExpectKept();
        for (const char* link : {"cartella", "altra"}) EXPECT_TRUE(fs::is_symlink(SaveArea() / link)) << link;
        for (const auto& [name, target] : fileLinks)
            for (const char* extension : {".txt", ".ini", ".csv"})
                EXPECT_TRUE(fs::is_symlink(SaveArea() / (std::string(name) + extension))) << name << extension;
        for (const char* copy : {"copia.ini", "copia.csv"})
            EXPECT_EQ(Bytes(SaveArea() / copy), kKept.at("Progetti salvati/Progetti salvati.ini")) << copy;
        ASSERT_TRUE(fs::is_regular_file(SaveArea() / command.allowedFile)) << "a link to the program's own folder carries the write";
        if (command.allowedBytes) {
            EXPECT_EQ(Bytes(SaveArea() / command.allowedFile), command.allowedBytes);
        }
    }
    // A recording saves after the run's next step, and the first refusal
    // ends the run: one name a run.
    for (const std::string& name : {std::string("cartella/mio.gif"), std::string("cartella/Progetti salvati.ini"),
                                    std::string("mio.txt"), std::string("copia.ini")}) {
        SCOPED_TRACE("crea gif animata " + name);
        plant();
        const ProgramRunResult run = RunProgram("crea gif animata --> (SECONDI: 0) (NOME: \"" + name + "\")\n");
        EXPECT_EQ(run.messages, std::vector<std::string>{FileMessage(name, kEditorsOwn)});
        ExpectKept();
        EXPECT_TRUE(fs::is_symlink(SaveArea() / "mio.txt"));
    }
}

}  // namespace
