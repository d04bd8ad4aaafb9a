// Times the teaching ciphers on the real program: a packed game whose run
// controller calls each cipher script, enciphering and then deciphering a
// generated text of 1,000 and of 10,000 characters (accented vowels, an
// apostrophe and spaces included), as the cipher command family will. Not
// run by the tests.
//
//   build/bench/ciphers/ciphers_bench
//
// For each cipher and direction it prints the main thread's CPU time of one
// call (the best of seven) at both lengths and their ratio: a walk that
// visits the text once keeps the ratio near 10 (the aim is at most 12).
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/compiled_code.h"
#include "app/compiled_entry_names.h"
#include "app/interpreter/statements_state.h"
#include "bench/bench_app_game.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runner.h"
#include "runtime/host/runtime_install.h"
#include "runtime/lib/utf8.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"

namespace fs = std::filesystem;

namespace {

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Words whose letters every cipher takes (the square has no "ì" and no
// accented capitals, which would only turn its result into the message).
const char* const kWords[] = {"perché", "città", "però",    "virtù",     "l'ora",   "è",       "caffè",
                              "Ciao",   "mondo", "segreto", "messaggio", "Attacca", "all'alba"};

std::string GeneratedText(int characters) {
    std::string text;
    int count = 0;
    for (size_t w = 0; count < characters; ++w) {
        std::string word = std::string(w ? " " : "") + kWords[(w * 7) % std::size(kWords)];
        for (const char* p = word.c_str(); *p && count < characters; ++count) {
            const int span = utf8_char_span(p);
            text.append(p, size_t(span));
            p += span;
        }
    }
    return text;
}

using Script = RValue& (*)(CInstance*, CInstance*, RValue&, int, RValue**);

struct Cipher {
    const char* name;
    Script encode;
    Script decode;
    const char* key;  // null: the script takes the text alone
};
const Cipher kCiphers[] = {
    {"Caesar", kxl_Script_cesare_encoding, kxl_Script_cesare_decoding, "3"},
    {"Vigenere", kxl_Script_vigenere_encoding, kxl_Script_vigenere_decoding, "chiave"},
    {"Vernam", kxl_Script_vernam_encoding, kxl_Script_vigenere_decoding, nullptr},
    {"substitution", kxl_Script_sostituzione_monoalfabetica_encoding,
     kxl_Script_sostituzione_monoalfabetica_decoding, "qwertyuiopasdfghjklzxcvbnm"},
    {"Atbash", kxl_Script_atbash_encoding, kxl_Script_atbash_decoding, nullptr},
    {"keyword", kxl_Script_keyword_encoding, kxl_Script_keyword_decoding, "segreto"},
};

// The best CPU time of `runs` calls, in milliseconds, and the last result.
double Best(CInstance* self, Script script, const std::vector<RValue>& args, std::string* result,
            int runs = 7) {
    double best = 1e9;
    for (int r = 0; r < runs; ++r) {
        std::vector<RValue> copies(args);
        std::vector<RValue*> pointers;
        for (RValue& a : copies) pointers.push_back(&a);
        RValue out;
        out.SetUndefinedNoRelease();
        const double start = ThreadSeconds();
        script(self, self, out, int(pointers.size()), pointers.data());
        best = std::min(best, (ThreadSeconds() - start) * 1e3);
        *result = out.Kind() == VALUE_STRING ? out.CStrOrEmpty() : "";
    }
    return best;
}

// Enciphering then deciphering at one length: {encipher ms, decipher ms}.
std::pair<double, double> Time(CInstance* self, const Cipher& cipher, const std::string& text,
                               bool* roundTrip) {
    std::string enciphered, deciphered;
    std::vector<RValue> args = {Stmt_Text(text)};
    if (cipher.key) args.push_back(Stmt_Text(cipher.key));
    const double encode = Best(self, cipher.encode, args, &enciphered);
    std::string key = cipher.key ? cipher.key : "";
    if (cipher.decode == kxl_Script_vigenere_decoding && !cipher.key) {
        // Vernam: its layout holds the cipher text and the drawn key.
        const size_t label = enciphered.find("\nChiave casuale: \n");
        key = enciphered.substr(label + 18);
        enciphered = enciphered.substr(20, label - 20);
    }
    args = {Stmt_Text(enciphered)};
    if (cipher.key || !key.empty()) args.push_back(Stmt_Text(key));
    const double decode = Best(self, cipher.decode, args, &deciphered);
    *roundTrip = !deciphered.empty() && deciphered.rfind("Errore", 0) != 0;
    return {encode, decode};
}

void ControllerStep(CInstance* self, CInstance*, CCode*, RValue*) {
    const std::string shortText = GeneratedText(1000), longText = GeneratedText(10000);
    std::printf("%-13s %-9s %10s %10s %7s\n", "cipher", "direction", "1,000 ch", "10,000 ch", "ratio");
    for (const Cipher& cipher : kCiphers) {
        bool shortOk = false, longOk = false;
        const auto [encodeShort, decodeShort] = Time(self, cipher, shortText, &shortOk);
        const auto [encodeLong, decodeLong] = Time(self, cipher, longText, &longOk);
        std::printf("%-13s %-9s %7.3f ms %7.3f ms %6.1fx%s\n", cipher.name, "encipher", encodeShort,
                    encodeLong, encodeLong / encodeShort, shortOk && longOk ? "" : "  (no round trip!)");
        std::printf("%-13s %-9s %7.3f ms %7.3f ms %6.1fx\n", cipher.name, "decipher", decodeShort, decodeLong,
                    decodeLong / decodeShort);
    }
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) > 0) std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    g_NewRoom = ROOM_CHANGE_END_GAME;
}


std::string PackGame(const fs::path& folder) {
    GameHeader header = Bench_Header("ciphers_bench", 320, 240, 60);
    std::vector<RoomRecord> rooms{Bench_Room("main_room", 320, 240, 60, 0, kObjectMainCodeCtrl)};
    std::vector<ObjectSource> objects = Bench_ControllerObjects();
    return Bench_WriteGame(folder, "ciphers_bench.win", header, objects, rooms);
}

}  // namespace

int main() {
    const CompiledCodeInfo* code = Bench_ProgramWithStep(ControllerStep);

    fs::path folder = fs::temp_directory_path() / ("orvena_ciphers_bench_" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path saved = fs::current_path();
    fs::current_path(folder);
    std::ofstream(folder / "code.txt") << "INIZIA\nCICLO CONTINUO\n";
    const std::string game = PackGame(folder);
    Code_SetCompiledCode(code);
    Runtime_InstallAll();
    std::string gameArgument = game;
    char name[] = "ciphers_bench", gameOption[] = "-game", noAudio[] = "-noaudio";
    char* argv[] = {name, gameOption, gameArgument.data(), noAudio};
    Runner_Main(4, argv);
    std::fflush(stdout);
    fs::current_path(saved);
    fs::remove_all(folder);
    return 0;
}
