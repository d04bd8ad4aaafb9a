// "importa funzione esterna": a program binds a function of its own native
// library, found in "estensioni/" of the program folder, under a call name
// with labelled arguments. The declarations are read once per run, while the
// run controller tokenizes the program (before any statement runs), into the
// controller's tables of external functions, which the statement marking and
// the call family read:
//
//   funzione_esterna[i][0]           the call name, spaces written "_"
//   funzione_esterna[i][1..10]       the argument labels as calls write them ("(A:")
//   funzione_esterna_narg[i]         the number of arguments the signature gives
//   funzione_esterna_argtype[i][k]   1 text, 0 number
//   funzione_esterna_argvalue[i][k]  the default text (a text default in double quotes)
//   call_funzione_esterna[i]         the definition index; unset when none was made
//
// for i from 1 to tot_funzioni_esterne. A declaration whose library the
// program folder does not hold, or that the runtime refuses to define, shows
// its Italian message and sends the run back to the editor before it starts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The most arguments a call passes; a signature with more declares a
// function that is never called.
constexpr int kExternalMaxArguments = 10;

struct ExternalArgument {
    std::string label;         // "(A:"
    std::string defaultText;   // "0", or "\"ciao\"" for a text
    bool text = false;
};

struct ExternalSignature {
    std::string callName;      // spaces written "_"
    std::vector<ExternalArgument> arguments;
};

// The signature text ("ottieni somma --> (A: 0 ) (B: 'ciao' )") as the
// declaration pass reads it: rewritten, cut into parts at every "(" and ")",
// each part normalised, and the parts after the first paired into label and
// default. A default between single quotes is a text. Malformed signatures
// are not refused: they give the labels and defaults their parts give.
ExternalSignature External_ParseSignature(std::string_view signature);
