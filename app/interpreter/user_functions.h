// User-defined functions. A program defines one with "definisci funzione",
// a quoted name and a block; the block may declare argument defaults after
// "argomenti", refer to an argument as < "LABEL" >, and give a value with
// "con questa funzione ottieni". There is no call at run time: before the
// program is tokenized every call is replaced by a copy of the body with the
// call's argument texts written in, and the bodies leave the program text.
#pragma once

#include <string>
#include <vector>

// One collected definition.
struct UserFunction {
    std::string name;                   // spaces joined with "_" once prepared
    std::string body;                   // the block's words, joined
    std::vector<std::string> defaultLabels, defaultValues;
    std::vector<std::string> arguments;  // referenced names, first reference first (at most 16)
};

struct UserFunctionPass {
    std::vector<UserFunction> functions;  // up to the first empty body
    std::vector<std::string> localVariables;  // those the last definition assigns
    int expansions = 0;
};

// Expands every call in message (lines ending "#", literals sealed) and
// removes the bodies. words is the word list of message (each word ending
// with its separator); it is left compacted: index 0 empty, then the words
// without spaces, line ends or empty ones, in order.
UserFunctionPass UserFunctions_Expand(std::string& message, std::vector<std::string>& words);
