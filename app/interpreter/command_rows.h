// The language's commands, one row each: the words a student types (its
// handle's, command_names.h), the labels the command reads with their
// argument variables, defaults and kinds, the hint the editor shows, the
// text the palette inserts, and how the colouring writes the words. The row
// sits in its family's table beside its handler; the readers (the
// tokenizer, the family, the parse-time rewriters, the hints, the palette,
// the colouring) take what they need from it, so a command is spelled once.
//
// The readers with an order of their own (the keyword table, the colouring
// steps, the hint walk, the palette's pages) keep that order: each names the
// row at its place by its handle, and fills the place from the row.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/interpreter/command_names.h"

// What an argument takes. The family evaluates every default as an
// expression; the parse-time rewriters fold it into a token as it stands: a
// colour's as the text of its number, a free text's without the quotes the
// family's expression needs, every other default (a named choice keeps its
// quotes) as it is written.
enum class ArgKind { Number, Colour, Flag, Text, Choice };

// The argument of a label that the family reads by its text itself (the
// element commands): it fills no argument variable.
constexpr int kArgByLabel = 0;

struct CommandArg {
    const char* label;        // as the tokenizer leaves it: "(X_1:"
    // The argument variable it fills, arg1 to arg15; in the table family,
    // which keeps its own, the slot (a table's fill reads sixteen labels);
    // kArgByLabel: none, the family reads the label by its name.
    int arg;
    // Null: the family's own default, the font the global `font` holds (a
    // table's NOME: a new random name).
    const char* defaultText;
    ArgKind kind = ArgKind::Number;
    // Another spelling of the label before it, filling the same variable
    // (a command that reads "(NOME:" or "(PERCORSO:" for its one name).
    bool alias = false;
};

// How the colouring writes the words at the row's step.
enum class WordColour {
    None,
    Red,  // one red span
    // The words without their last one are a command coloured at an earlier
    // step; that span and the last word become one red span.
    RedAfterShorter,
    // The words hold a piece an earlier step coloured as a span of its own
    // (a connective, " della ", or "intero"): the row's `colourFind`. That span
    // and the words around it become one red span.
    RedAcrossMarked,
    // The words as the earlier steps left them (a connective's span, a
    // shorter command's span inside them) become one red span.
    RedOverEarlier,
};

struct CommandRow {
    const char* words;  // as typed: its handle's (cmd::DisegnaCerchio)
    std::vector<CommandArg> args;
    // The hint bar's template, null for none; hintKey is what the hint walk
    // finds in the code to show it (null: the words).
    const char* hint = nullptr;
    const char* hintKey = nullptr;
    // What the palette item named by the words inserts before its blank;
    // null: the words themselves.
    const char* paletteCall = nullptr;
    // How the colouring writes the words at the row's step, which the
    // colouring's table gives it (code_editor_rules.cpp).
    WordColour colour = WordColour::None;
    // The words as the colouring's earlier steps leave them, where those
    // coloured a connective inside them first (null: the words); for
    // RedAcrossMarked, the piece itself (" della ", "intero"), whose earlier
    // rule gives how it stands coloured.
    const char* colourFind = nullptr;
    // The name of the palette item that inserts the command, where it is not
    // the words (null: the words).
    const char* paletteItem = nullptr;
    // The keyword table's entry where the tokenizer's earlier passes have
    // joined or respelled part of what a student types (null: the words):
    // the tokenizer writes the words as the entry before it joins, and the
    // token is the entry joined.
    const char* keywordEntry = nullptr;
    // Another spelling a student may write (the palette's), which the
    // tokenizer makes the words.
    const char* otherSpelling = nullptr;
    // Every other label the statement gives names a local variable of the
    // element the command makes or changes ("(punti: 3)"): the command reads
    // any label.
    bool localLabels = false;
};

// The row with every other label a local variable's (localLabels).
inline CommandRow Command_WithLocalLabels(CommandRow row) {
    row.localLabels = true;
    return row;
}

// The words as the keyword table holds them: the row's keywordEntry where it
// has one; else the words with every "del", "della", "dello" and "dell'"
// joined to its neighbours, as the tokenizer joins them before the table is
// applied ("ottieni il resto della divisione tra" is the entry
// "ottieni il resto_del_divisione tra").
std::string Command_Entry(const CommandRow& row);
// The command token the tokenizer makes of the words: the entry with every
// space joined.
std::string Command_Token(const CommandRow& row);
// A row's argument of this label (token form), or null.
const CommandArg* Command_Arg(const CommandRow& row, std::string_view label);
// The row's label that fills this argument variable, for a family that
// reads its labels into variables of its own; a variable the row never
// fills stops the program, for the family and its row would disagree.
const CommandArg& Command_ArgFilling(const CommandRow& row, int variable);
// The default of the row's label, for a family that reads its labels by
// their names; a label the row lacks stops the program, for the family and
// its row would disagree.
const char* Command_Default(const CommandRow& row, std::string_view label);

// Every row of every family, in the families' order.
const std::vector<const CommandRow*>& Command_Rows();
// The row of these words, or null.
const CommandRow* Command_Find(std::string_view words);
// The row whose palette item has this name (its words, or its own item
// name), or null.
const CommandRow* Command_FindPaletteItem(std::string_view name);
// The row of these words; a reader that names a command no row has is a
// fault of the program, and stops it.
const CommandRow& Command_Named(std::string_view words);
// The row of this handle (the row that takes its words from it).
inline const CommandRow& Command_Of(const CommandName& name) {
    return Command_Named(name.words);
}
