// The checks a program's statements get before its first frame, and the
// lines they stand on. Every statement of the program and of each element's
// code is classified as its code is compiled (statement_records.h); before
// the run's first frame the run controller has the student told, once each,
// in a box naming the line and showing it: a line that is no statement of
// the language (with the nearest command's words where they are close, or
// the arrow a known command left out), a label its command never reads (with
// the nearest it reads), and a name read that no statement ever gives a
// value (with the nearest known name). The run then goes on as it would.
//
// A statement's line is found by walking the words of its code's tokens
// beside the words of the program's lines (comments and the texts in quotes
// left out), each token's first word looked for a little ahead of the last
// found; the tokenizer keeps the statements in their order, so the walk
// finds the line a statement stands on, not another that starts the same.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class CInstance;
struct StmtShape;
struct StmtStatement;

// The program's lines as the run read them ("code.txt"), kept by the
// tokenizer until the checks before the run let go of them; empty where no
// tokenizing read them. Once let go, a reader given reads them again from
// "code.txt" (the walk's box of a statement no family took).
void Stmt_KeepProgramLines(std::vector<std::string> lines);
void Stmt_LetGoOfProgramLines();
const std::vector<std::string>& Stmt_ProgramLines(CInstance* reader = nullptr);

// Each statement of `shape` given its line: the tokens of its code `tok`
// (tok[0] at index `offset` of the instance's array) walked beside the
// program's lines from line `fromLine` (from 1) on. Where the program has no
// lines, none is given.
void Stmt_PlaceLines(StmtShape& shape, const std::vector<std::string_view>& tok, int offset, int fromLine);

// The line (from 1) that holds a statement whose first words are `words`:
// `placed` where that line holds them in their order, else the nearest line
// that does, else the nearest that holds the first, else 0.
int Stmt_LineHolding(int placed, const std::vector<std::string>& words);
// The words a line is compared by, in order: its letters and digits, each
// run of them a word, in small letters; "_" parts words as a blank does.
std::vector<std::string> Stmt_WordsOf(std::string_view text);
// A line as a box shows it: tabs as blanks, runs of blanks as one, none at
// the ends.
std::string Stmt_PlainLine(std::string_view text);

// The checks before the run, from the run controller once its program is
// tokenized, declared and marked: the element codes are classified too
// (their shapes kept for the elements that will run them), and every
// finding is told.
void Stmt_CheckBeforeRun(CInstance* controller);
