// The palette's fixed texts: the construct templates, the function catalogue
// with its groups, the call templates and the ready-made kits. They are data
// the palette's objects read, kept apart so each table can be read whole
// beside the text it must match.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace palette {

// The six constructs, in the order the category bar lays them out: the
// start-and-loop skeleton, increment, decrement, counted loop, conditional
// loop, condition. Texts carry "\r\n"; the code box drops the "\r".
constexpr int kConstructCount = 6;
const std::string& ConstructTemplate(int construct);

// One function category: the title its entry draws and its names in order.
struct FunctionCategory {
    const char* title;
    std::vector<const char*> names;
};
constexpr int kFunctionCategoryCount = 27;
const FunctionCategory& Category(int category);

// A group button opens `count` category entries from `first` on.
struct FunctionGroup {
    int first;
    int count;
};
constexpr int kFunctionGroupCount = 6;
FunctionGroup Group(int button);

// The text a function item inserts before its one blank: the call template of
// the name, or the name itself when it has none.
std::string CallTemplate(const std::string& name);

// The colour page's 30 items in the order they are laid out, six a row: the
// text a press inserts (a blank on each side) and the three lines its
// tooltip shows. The swatch is the colour the name draws in a program, and
// the tooltip gives that colour's numbers.
struct ColourItem {
    const char* text;
    const char* tooltip;
};
constexpr int kColourCount = 30;
const ColourItem& ColourAt(int item);
// The colour number (blue × 65536 + green × 256 + red) the item's name draws
// in a program: its swatch.
double ColourNumber(int item);
// The item whose swatch this colour number is, or -1.
int ColourOfNumber(double number);

// The piano's twelve notes in the order every key tests them, with the pitch
// factor of each (its frequency over Do's, as written).
struct Note {
    std::string_view name;
    bool black;
    int index;     // the creator's index: the frame of the key picture
    double pitch;
};
constexpr int kNoteCount = 12;
const Note& NoteAt(int order);

// The ready-made kits: the title the entry shows and the file it reads.
struct Kit {
    const char* title;
    const char* file;
};
constexpr int kKitCount = 17;
const Kit& KitAt(int kit);
// The kit whose title this is, or null.
const Kit* KitTitled(const std::string& title);

}  // namespace palette
