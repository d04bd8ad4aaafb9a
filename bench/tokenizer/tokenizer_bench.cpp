// Times the tokenizer's passes on generated programs of 1,000 and 10,000
// lines. Aim: 1,000 lines well under 100 ms, and ten times the lines in at
// most twelve times the time (the literal scan is the one pass whose work
// grows with literals times text).
#include <chrono>
#include <cstdio>
#include <string>

#include "app/interpreter/tokenizer.h"

namespace {

const char* const kLines[] = {
    "x = 5 // nota",
    "se x > 3 allora",
    "disegna cerchio (X: x, Y: 10, RAGGIO: 3,5)",
    "aumenta x di 1.",
    "scrivi testo (TESTO: \"Ciao, <x della palla>!\")",
    "se tasto A è premuto allora",
    "}",
};

double MillisecondsFor(int lines, size_t* tokens) {
    std::string program = "INIZIA#CICLO CONTINUO#";
    for (int i = 0; i < lines; ++i) {
        program += kLines[i % std::size(kLines)];
        program += "#";
    }
    auto start = std::chrono::steady_clock::now();
    TokenizerResult run = Tokenizer_Run(program, TokenizerHandOffs{});
    auto end = std::chrono::steady_clock::now();
    *tokens = run.tok.size();
    return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main() {
    size_t tokens = 0;
    double small = MillisecondsFor(1000, &tokens);
    std::printf("1000 lines: %.1f ms, %zu tokens\n", small, tokens);
    double large = MillisecondsFor(10000, &tokens);
    std::printf("10000 lines: %.1f ms, %zu tokens (%.1fx)\n", large, tokens, large / small);
    return 0;
}
