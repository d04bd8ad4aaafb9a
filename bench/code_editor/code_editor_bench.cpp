// Times the syntax colouring of the code box. A redraw colours every line of
// the box in order after each key, so the aim is a generated program of
// 1,000 lines (command phrases, labels, constants, literals across lines,
// comments, one line of 2,000 characters) in under 50 ms, and a line's time
// growing linearly with its length: the same line at 500, 1,000, 2,000 and
// 4,000 characters should take about twice as long at each step.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/editor/code_editor.h"

namespace {

// The code box keeps 1,000 entries of each state; a map-free array here.
class ArrayStates : public CodeLineStates {
public:
    double String(int line) override { return At(m_string, line); }
    void SetString(int line, double value) override { Put(m_string, line, value); }
    double Comment(int line) override { return At(m_comment, line); }
    void SetComment(int line, double value) override { Put(m_comment, line, value); }
    void ClearStrings() { std::fill(m_string.begin(), m_string.end(), 0); }

private:
    static double At(const std::vector<double>& v, int line) {
        return line >= 0 && size_t(line) < v.size() ? v[size_t(line)] : 0;
    }
    static void Put(std::vector<double>& v, int line, double value) {
        if (line < 0) return;
        if (size_t(line) >= v.size()) v.resize(size_t(line) + 1, 0);
        v[size_t(line)] = value;
    }
    std::vector<double> m_string = std::vector<double>(1002, 0), m_comment = std::vector<double>(1002, 0);
};

const char* const kLines[] = {
    "disegna cerchio (X: x, Y: 10, RAGGIO: 3.5, COLORE: rosso) --> palla",
    "se tasto freccia destra è premuto allora {",
    "    aumenta x di 1.",
    "scrivi testo (TESTO: \"Ciao, <x della palla>!\", COLORE: blu)",
    "ottieni risultato controllo se elemento è stato cliccato (ELEMENTO: palla) --> cliccato",
    "x = \"un testo che va",
    "avanti su due righe\" // nota",
    "/* un commento",
    "   su più righe */ y = vero",
    "suona melodia (NOTE: Do diesis Re bemolle, BPM: 120)",
    "ripeti per 10 volte {",
    "}",
};

std::vector<std::string> Program(int lines, size_t longLine) {
    std::vector<std::string> program;
    for (int i = 0; i < lines; ++i) {
        std::string line = i == 0 ? "" : "\n";
        if (i == lines / 2) {
            while (line.size() < longLine) line += "imposta volume principale (VOLUME: 50) e x = \"a<b>\" ";
        } else {
            line += kLines[size_t(i) % std::size(kLines)];
        }
        program.push_back(line);
    }
    return program;
}

// Milliseconds to colour every line once, in order, the best of `runs`.
double Redraw(const std::vector<std::string>& program, int runs) {
    const std::vector<std::string> functions = {"muovi_palla", "punteggio"}, externals;
    double best = 1e9;
    for (int r = 0; r < runs; ++r) {
        ArrayStates states;
        const auto start = std::chrono::steady_clock::now();
        for (size_t k = 0; k < program.size(); ++k) {
            std::string ctext = program[k];
            CodeEditor_ColourLine(ctext, int(k) + 1, functions, externals, states);
        }
        const auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
    }
    return best;
}

// Microseconds for one line of `length` characters, the best of many runs.
double OneLine(size_t length, const char* piece) {
    std::string line;
    while (line.size() < length) line += piece;
    line.resize(length);
    ArrayStates states;
    double best = 1e9;
    for (int r = 0; r < 200; ++r) {
        std::string ctext = line;
        const auto start = std::chrono::steady_clock::now();
        CodeEditor_ColourLine(ctext, 1, {}, {}, states);
        const auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::micro>(end - start).count());
    }
    return best;
}

}  // namespace

int main() {
    const double redraw = Redraw(Program(1000, 2000), 20);
    std::printf("1,000 lines with one of 2,000 characters, coloured in order: %.2f ms (aim: under 50 ms)\n",
                redraw);
    // A line without literals, and one whose literals grow with it (each
    // literal is one replacement over the whole line).
    for (const char* piece :
         {"disegna cerchio (RAGGIO: 5) --> x ", "disegna cerchio (RAGGIO: 5) \"a<b>\" "}) {
        std::printf("lines repeating '%s':\n", piece);
        double previous = 0;
        for (size_t length : {500u, 1000u, 2000u, 4000u}) {
            const double us = OneLine(length, piece);
            if (previous > 0)
                std::printf("  %zu characters: %.1f us (x%.2f the half length)\n", length, us, us / previous);
            else
                std::printf("  %zu characters: %.1f us\n", length, us);
            previous = us;
        }
    }
    return redraw < 50 ? 0 : 1;
}
