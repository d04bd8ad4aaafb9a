// A project's title names its file in "Progetti salvati", so a title the user
// types is checked in one place, for a save and for a rename alike: a save
// drops the characters a file name cannot hold, a rename refuses a "/", then
// a title that would leave the folder, hide the file, not read back from the
// index or name another project's file is refused.
#pragma once

#include <string>
#include <vector>

enum class TitleUse {
    Save,    // saving over a title that exists refreshes that project
    Rename,  // a rename never takes a title another project has
};

struct TitleCheck {
    std::string title;    // the title as it will be used
    std::string refusal;  // empty when the title is accepted; else what the user is told
};

// `others` are the titles of the other projects of the index.
TitleCheck Prj_CheckTitle(const std::string& typed, TitleUse use, const std::vector<std::string>& others);
