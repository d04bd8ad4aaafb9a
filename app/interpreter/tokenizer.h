// The ORVENA tokenizer's passes over the working text and the token array.
//
// The working text holds the whole program, "#" ending each line; a "#" the
// user typed inside a line is "§hash§" until a literal's final form puts it
// back. Every pass sees exactly what the pass before it left, and the order
// of the passes and of the rules inside each is the language: reordering two
// rules changes what programs mean. Text that no rule recognises passes
// through unchanged; every scan has a bound, so no input loops or reads past
// the text or the array.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The default window settings every run starts with, written as ordinary
// statements into the start section.
inline constexpr const char* kTokDefaultWindowHeader =
    " colore sfondo = -1 altezza finestra = 700 larghezza finestra = 1000 nome finestra = \"Orvena\"";

// First normalisation: the empty line after a "{" at a line end, joined
// phrases, missing section headers and the default window header. Answers the
// estimate of the token count below which the per-token arrays are reset.
int Tokenizer_FirstNormalisation(std::string& message);

// "$" line joins, then line comments and block comments.
void Tokenizer_RemoveComments(std::string& message);

// The final split: the pieces of the text as the dispatcher wants them, with
// "INIZIA" at 0 and the first kept piece moved to the end (its index is the
// count of kept pieces).
std::vector<std::string> Tokenizer_FinalSplit(const std::string& message);

struct TokenSections {
    std::optional<int> inizia;   // the last "INIZIA" below the end
    std::optional<int> disegna;  // the last "CICLO_CONTINUO" below the end
    int totaleTok = 0;           // index of "FINE"
};

// The final token pass over what the final split left: section indices, word
// normalisation, "==" in conditions, the assignment's closing bracket, the
// check for a written division by zero (onDivisionByZero runs once per
// offending token; the pass goes on), literal finishing and the end marker.
TokenSections Tokenizer_FinalTokenPass(std::vector<std::string>& tok, const std::function<void()>& onDivisionByZero);

// A string literal token's final form: embedded expressions normalised,
// operators between them spaced, protected characters put back.
void Tokenizer_FinishLiteral(std::string& token);

// Everything after the source is read: the passes built so far, in order.
struct TokenizerResult {
    std::vector<std::string> tok;
    TokenSections sections;
    int resetCount = 0;
    std::string message;
};
TokenizerResult Tokenizer_Run(std::string message, const std::function<void()>& onDivisionByZero);
