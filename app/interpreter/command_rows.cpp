// The registry of the language's rows: each family's table of rows, in the
// families' order. A reader that names a command by its words finds its row
// here; a name no row has stops the program at once, so a reader and the
// rows cannot drift apart unseen.
#include "app/interpreter/command_rows.h"

#include <cstdio>
#include <cstdlib>

#include "app/interpreter/families/direction_game/direction_game_rows.h"
#include "app/interpreter/families/drawing/drawing_commands.h"
#include "app/interpreter/families/elements/element_commands.h"
#include "app/interpreter/families/external/external_rows.h"
#include "app/interpreter/families/files/file_rows.h"
#include "app/interpreter/families/interface/interface_commands.h"
#include "app/interpreter/families/numbers/number_rows.h"
#include "app/interpreter/families/particles/particle_rows.h"
#include "app/interpreter/families/paths/path_rows.h"
#include "app/interpreter/families/pixel_art/pixel_art_row.h"
#include "app/interpreter/families/sound/sound_rows.h"
#include "app/interpreter/families/tables/table_commands.h"
#include "app/interpreter/families/text/text_rows.h"

// Gathers pointers to the families' rows into one list and answers questions about it by words,
// palette name, label or argument variable. Command_Find and Command_FindPaletteItem walk the list
// from the start, return the first match and give null when there is none; Command_Named builds on
// the former but aborts on a miss. Command_Entry returns a row's keywordEntry untouched or derives
// the entry from its words, and Command_Token joins the spaces of that result.
std::string Command_Entry(const CommandRow& row) {
    if (row.keywordEntry) return row.keywordEntry;
    std::string entry = row.words;
    // Each replacement is five characters long, so the search resumes at + 5, just past it. In
    // "ottieni il quoziente della divisione tra" the match is at 20, seven characters become five,
    // and the search goes on from 25, the d of "divisione".
    for (std::string_view joined : {" del ", " della ", " dello ", " dell'"})
        for (size_t at = entry.find(joined); at != std::string::npos; at = entry.find(joined, at + 5))
            entry.replace(at, joined.size(), "_del_");
    return entry;
}

std::string Command_Token(const CommandRow& row) {
    std::string token = Command_Entry(row);
    for (char& c : token)
        if (c == ' ') c = '_';
    return token;
}

const CommandArg* Command_Arg(const CommandRow& row, std::string_view label) {
    for (const CommandArg& arg : row.args)
        if (label == arg.label) return &arg;
    return nullptr;
}

// Skips aliases, which fill the same variable, so the caller gets the main label whatever order
// the row lists them in.
const CommandArg& Command_ArgFilling(const CommandRow& row, int variable) {
    for (const CommandArg& arg : row.args)
        if (arg.arg == variable && !arg.alias) return arg;
    std::fprintf(stderr, "\"%s\" fills no argument variable %d\n", row.words, variable);
    std::abort();
}

const char* Command_Default(const CommandRow& row, std::string_view label) {
    // A label that exists may still have a null default, which is returned as it is; the caller
    // must supply the family's own. Only a missing label aborts.
    if (const CommandArg* arg = Command_Arg(row, label)) return arg->defaultText;
    std::fprintf(stderr, "\"%s\" reads no label %.*s\n", row.words, int(label.size()), label.data());
    std::abort();
}

const std::vector<const CommandRow*>& Command_Rows() {
    // Built once, on the first call. The list keeps addresses inside the families' tables, so
    // those must be returned by reference and must not be resized or destroyed afterwards.
    static const std::vector<const CommandRow*> kRows = [] {
        std::vector<const CommandRow*> rows;
        for (const std::vector<DrawRow>* table :
             {&Draw_ShapeRows(), &Draw_ImageRows(), &Draw_SectorRows(), &Draw_TextRows(), &Draw_ValueRows(),
              &Draw_UnguardedRows()})
            for (const DrawRow& row : *table) rows.push_back(&row.row);
        for (const BlockRow& row : Trigonometry_Rows()) rows.push_back(&row.row);
        for (const BlockRow& row : Maths_Rows()) rows.push_back(&row.row);
        for (const BlockRow& row : Randomness_Rows()) rows.push_back(&row.row);
        rows.push_back(&Randomize_Row());
        for (const BlockRow& row : Logic_Rows()) rows.push_back(&row.row);
        for (const TableRow& row : Tables_CommandRows()) rows.push_back(&row.row);
        rows.insert(rows.end(), Elements_Rows().begin(), Elements_Rows().end());
        rows.insert(rows.end(), DirectionGame_Rows().begin(), DirectionGame_Rows().end());
        rows.push_back(&PixelArt_Row());
        for (const BlockRow& row : Sound_Rows()) rows.push_back(&row.row);
        for (const std::vector<BlockRow>* table : {&Strings_Rows(), &Cipher_Rows(), &Date_Rows()})
            for (const BlockRow& row : *table) rows.push_back(&row.row);
        for (const PhraseRow& row : TextFile_Rows()) rows.push_back(&row.row);
        for (const PhraseRow& row : Particle_Rows()) rows.push_back(&row.row);
        for (const PhraseRow& row : Path_Rows()) rows.push_back(&row.row);
        rows.insert(rows.end(), Interface_Rows().begin(), Interface_Rows().end());
        for (const PhraseRow& row : Arduino_Rows()) rows.push_back(&row.row);
        rows.push_back(&ExternalFunction_DeclarationRow());
        return rows;
    }();
    return kRows;
}

const CommandRow* Command_Find(std::string_view words) {
    for (const CommandRow* row : Command_Rows())
        if (words == row->words) return row;
    return nullptr;
}

// Where a row has a paletteItem, that name replaces its words here, so searching for the words
// does not find it.
const CommandRow* Command_FindPaletteItem(std::string_view name) {
    for (const CommandRow* row : Command_Rows())
        if (name == (row->paletteItem ? row->paletteItem : row->words)) return row;
    return nullptr;
}

const CommandRow& Command_Named(std::string_view words) {
    if (const CommandRow* row = Command_Find(words)) return *row;
    // A string_view need not end in a null character, so the length is passed with the pointer.
    std::fprintf(stderr, "no command row for \"%.*s\"\n", int(words.size()), words.data());
    std::abort();
}
