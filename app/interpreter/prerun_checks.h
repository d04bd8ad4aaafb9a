// The checks the editor makes before it starts a program: structural faults
// the interpreter would otherwise meet half-way through a run. They never
// parse statements; they count words and brackets in a working copy of the
// text, from which literals and comments are gone.
#pragma once

#include <string>
#include <vector>

// The working copy: bracket spacing, "allora" and block-ending points as
// braces, every literal a quoted s, comments removed, missing section words
// supplied and the lines joined. text is the joined slides followed by
// "filler ".
std::string PreRun_Normalise(std::string text);

struct PreRunVerdict {
    std::vector<std::string> messages;  // in the order they are shown
    bool refused = false;
    bool withSound = false;     // the refusal plays the error sound and shows the slide tabs
    bool loopAppended = false;  // kAppendedLoop went onto the program
};

// The empty loop section a program without one is given, on a line of its
// own: written on the program's last line, the marker would end that line's
// statement with a word it cannot read (a message's text, a shape's colour),
// and the start section's last statement would never run; after a comment
// it would be no marker at all.
extern const char* const kAppendedLoop;

// Checks the working text (the joined slides and "filler "); on the warning
// for a missing loop section the program to run, original, gets an empty
// one appended.
PreRunVerdict PreRun_Check(const std::string& text, std::string& original, bool networkConnected);
