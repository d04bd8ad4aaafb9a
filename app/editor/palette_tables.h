// The palette's fixed texts: the construct templates, the function catalogue
// with its groups, the call templates and the ready-made kits. They are data
// the palette's objects read, kept apart so each table can be read whole
// beside the text it must match.
#pragma once

#include <cstddef>
#include <string>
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
