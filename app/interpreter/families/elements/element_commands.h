// What the element commands share between their files.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/interpreter/command_rows.h"
#include "app/interpreter/labels_read.h"
#include "runtime/core/value.h"

class CInstance;
struct StmtHead;

// An IMMAGINE text in double quotes names a picture file (found with or
// without its extension) or an "internet/" address: the picture is taken
// from the interpreting instance's image cache or loaded once into it, and
// `image` ends holding its sprite; a picture that cannot be had gives the
// image-not-found sprite, a refused address the blocked-address sprite.
// Any other text is left as it is. `setMask` gives a loaded sprite its
// collision mask (the object definitions do, the elements do not).
void Elem_LoadImage(CInstance* self, CInstance* other, RValue& image, bool setMask);

// What an element made of a definition holds as its `immagine`, from the
// definition's IMMAGINE: a sprite as its number, the missing-image picture
// for a definition without one, anything else evaluated (by the statement's
// kept expression `at`, where one is given).
struct BlockArgument;
RValue Elem_PictureOf(CInstance* self, CInstance* other, RValue picture);
RValue Elem_PictureOf(CInstance* self, CInstance* other, RValue picture, const BlockArgument& at);

// Whether the designation names the element: by its object's name (never an
// empty one), by its own name, or, when `byId`, by its id, the text
// evaluated with the element as the current instance.
bool Elem_Designates(CInstance* element, CInstance* other, const RValue& designation, bool byId = true);

// The guards of the element family's parts (see family_guards.h): whether
// the statement names one of their commands.
bool Elem_QueryTakes(const StmtHead& head);
bool ElementChange_Takes(const StmtHead& head);
bool ElementDrawing_Takes(const StmtHead& head);

// The value commands that ask about the run room (the nearest and furthest
// elements, their counts, two elements touching, a point covered, the gap
// between two elements); false, with nothing done, for any other statement.
bool Elem_RunQuery(CInstance* self, CInstance* other, int j);

// The most elements a program may have at once: far above what any real
// program makes, low enough that an element copying itself every frame
// cannot take the machine's memory. Making one more ends the run with a
// message. Tests lower it.
constexpr int kElementLimit = 20000;
void Elem_SetLimit(int limit);

// The room's live elements, taken before a command acts on any of them, so
// an element a command makes is not visited by it.
std::vector<CInstance*> Elem_All();
bool Elem_Live(const CInstance* instance);
// instance_destroy with the element's destroy event; an element already
// destroyed is left alone.
void Elem_Destroy(CInstance* element);

// The arguments of one statement, read as the family reads them: the
// counted triples only, labels and values raw.
struct ElemArguments {
    std::vector<std::pair<BlockLabelText, std::string>> labelled;

    // The raw value of `label` (a label given twice keeps its later value),
    // or `fallback` when the statement does not give it.
    std::string Get(std::string_view label, std::string fallback) const;
    // The same for a value that two labels name (the one given last).
    std::string Get(std::string_view label, std::string_view otherLabel, std::string fallback) const;
    bool Has(std::string_view label) const;
};
ElemArguments Elem_ReadArguments(CInstance* self, CInstance* other, int j, bool valueForm);

// The element whose id the text gives, evaluated where the statement runs:
// an element's name (a program variable holding its id), its id or its
// reference. Null for any other value: a number that is another object's
// index or another instance's id designates no element.
CInstance* Elem_ById(CInstance* self, CInstance* other, const std::string& text);

// The commands that change elements: their properties and local variables,
// whether they can be dragged, what happens when they touch, and their
// replacement by elements of another object. True when one ran.
bool ElementChange_Commands(CInstance* self, CInstance* other, int j);
// The commands that draw beside or with elements: speech and thought
// balloons, and stamps on the run controller's stamp layer. True when one ran.
bool ElementDrawing_Commands(CInstance* self, CInstance* other, int j);

// A statement command of the family: its language row (command_rows.h) and
// what it does. The family answers the row's token; its labels are read by
// their text (kArgByLabel), each handler keeping what a label not given
// stands for.
struct ElementCommand {
    CommandRow row;
    void (*run)(CInstance*, CInstance*, int);
    std::string name = Command_Token(row);
};

// The family's rows, its parts' tables in the order the family tries them.
const std::vector<const CommandRow*>& Elements_Rows();
// The rows of a part's table, whose commands each hold their `row`.
template <class Commands>
std::vector<const CommandRow*> Elem_RowsOf(const Commands& commands) {
    std::vector<const CommandRow*> rows;
    for (const auto& command : commands) rows.push_back(&command.row);
    return rows;
}
std::vector<const CommandRow*> ElementChange_Rows();
std::vector<const CommandRow*> ElementDrawing_Rows();
std::vector<const CommandRow*> Elem_QueryRows();

// Whether statement j's command is one of `commands`.
bool Elem_NamesCommand(std::span<const ElementCommand> commands, const StmtHead& head);
// Runs the command of `commands` whose phrase statement j names; false when
// none does.
bool Elem_RunNamedCommand(std::span<const ElementCommand> commands, CInstance* self, CInstance* other, int j);
