// The external family's commands written as language rows (command_rows.h):
// the Arduino board's, and the declaration of a library function.
#pragma once

#include <vector>

#include "app/interpreter/command_block.h"

// In the order the Arduino family tries them.
const std::vector<PhraseRow>& Arduino_Rows();
// "importa funzione esterna", read by the declaration pass while the program
// is tokenized: the labels it reads by their names, each default the text
// a declaration that leaves the label out is read with.
const CommandRow& ExternalFunction_DeclarationRow();
