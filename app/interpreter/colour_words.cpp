/*
 * One constant table pairs words with number texts; a linear scan answers a word's number and a
 * second function lists the words, so a new row reaches both.
 */
#include "app/interpreter/colour_words.h"

namespace {

struct ColourWord {
    std::string_view word;
    // Red sits in the lowest byte: "4235519" is 64 × 65536 + 160 × 256 + 255, so blue 64, green
    // 160, red 255.
    const char* number;
};

// In the order the passes try them; the words are distinct, so the order
// decides nothing.
constexpr ColourWord kColourWords[] = {
    {"rosso", "255"},
    {"verde_scuro", "32768"},
    {"blu", "16711680"},
    {"bianco", "16777215"},
    {"nero", "0"},
    {"grigio", "8421504"},
    {"grigio_chiaro", "12632256"},
    {"grigio_scuro", "4210752"},
    {"giallo", "65535"},
    {"arancione", "4235519"},
    {"ciano", "16776960"},
    {"magenta", "16711935"},
    {"verde_acqua", "8421376"},
    {"verde_oliva", "32896"},
    {"verde", "65280"},
    {"marrone", "128"},
    {"argento", "14474460"},
    {"oro", "55295"},
    {"bronzo", "3309517"},
    {"rosa", "13353215"},
    {"azzurro", "16744192"},
    {"corallo", "5275647"},
    {"viola", "16711823"},
    {"rosso_vermiglione", "3424995"},
    {"castagno", "6053069"},
    {"castagno_scuro", "6318488"},
    {"blu_ardesia", "12621936"},
    {"rosa_vivo", "8323327"},
    {"giada", "8835584"},
    {"malva", "16756960"},
};

}  // namespace

// The result points at a string literal, so callers never free it; an empty word matches no row
// and gives null.
const char* ColourWord_Number(std::string_view word) {
    for (const ColourWord& colour : kColourWords)
        if (colour.word == word) return colour.number;
    return nullptr;
}

// Each call builds a fresh vector, but its views point at literals and outlive it.
std::vector<std::string_view> ColourWord_Words() {
    std::vector<std::string_view> words;
    for (const ColourWord& colour : kColourWords) words.push_back(colour.word);
    return words;
}
