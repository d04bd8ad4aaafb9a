// Times the tokenizer's passes on generated programs of 1,000 and 10,000
// lines. Aim: 1,000 lines well under 100 ms, and ten times the lines in at
// most twelve times the time (the literal scan is the one pass whose work
// grows with literals times text). Then the large programs of the run's
// start-up, each at a quarter of its size and at its size: lines of
// `x = 1` and one long text literal; aim: at most 5 times the quarter's
// time. (The run's start-up beyond the tokenizer: orvena_frames_bench
// --startup.)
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

double MillisecondsForText(const std::string& program) {
    auto start = std::chrono::steady_clock::now();
    TokenizerResult run = Tokenizer_Run(program, TokenizerHandOffs{});
    auto end = std::chrono::steady_clock::now();
    return run.tok.empty() ? -1 : std::chrono::duration<double, std::milli>(end - start).count();
}

std::string Assignments(int lines) {
    std::string program = "INIZIA#";
    for (int i = 0; i < lines; ++i) program += "x = 1#";
    return program + "CICLO CONTINUO#";
}

std::string Literal(int bytes) { return "INIZIA#t = \"" + std::string(size_t(bytes), 'a') + "\"#CICLO CONTINUO#"; }

void QuarterAndFull(const char* what, int size, std::string (*program)(int)) {
    const double quarter = MillisecondsForText(program(size / 4));
    const double full = MillisecondsForText(program(size));
    std::printf("%s %d: %.1f ms, %d: %.1f ms (%.1fx)\n", what, size / 4, quarter, size, full, full / quarter);
}

}  // namespace

int main() {
    size_t tokens = 0;
    double small = MillisecondsFor(1000, &tokens);
    std::printf("1000 lines: %.1f ms, %zu tokens\n", small, tokens);
    double large = MillisecondsFor(10000, &tokens);
    std::printf("10000 lines: %.1f ms, %zu tokens (%.1fx)\n", large, tokens, large / small);
    QuarterAndFull("lines of x = 1", 16000, Assignments);
    QuarterAndFull("bytes of one literal", 128 * 1024, Literal);
    return 0;
}
