// Syntax colouring of one line of the editor's code box: the line becomes
// colour markup for `draw_text_custom` by one fixed sequence of string
// steps, numbered 1 to 879 in the order they run. Steps 20 to 801 are the
// keyword rules, held as three ordered tables of {step, search, replacement};
// the steps that test or loop (the entry, 1 to 19, and literals and
// comments, 802 to 879) are code.
//
// A line's markup depends only on its text, the name lists and the states
// that the line before it left, so every redraw colours every line again, in
// order; nothing of an earlier markup is kept.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// The per-line states that carry a string literal and a block comment from
// one line to the next. The code box keeps them as arrays indexed by line
// number; a test or a benchmark may keep them anywhere.
class CodeLineStates {
public:
    virtual ~CodeLineStates() = default;
    virtual double String(int line) = 0;
    virtual void SetString(int line, double value) = 0;
    virtual double Comment(int line) = 0;
    virtual void SetComment(int line, double value) = 0;
};

// One keyword rule as the colouring applies it, with its step number.
struct CodeEditorRule {
    int step;
    std::string_view find;
    std::string_view replace;
};

// The keyword rules in the order they run (steps 20 to 801).
std::span<const CodeEditorRule> CodeEditor_KeywordRules();
// Runs them all on a line, each on what the one before left.
void CodeEditor_ApplyKeywordRules(std::string& line);

// Colours `line` (line number `zc`, from 1) in place. `functions` and
// `externals` are the names of the program's user and external functions.
void CodeEditor_ColourLine(std::string& line, int zc, std::span<const std::string> functions,
                           std::span<const std::string> externals, CodeLineStates& states);
