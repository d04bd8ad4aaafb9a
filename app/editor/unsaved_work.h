// What the user would lose. The program is every slide, 1 to n_slide, joined
// as the run and the save join them, with the shown slide read from the code
// box (the text it is about to take, when one was handed to it this step),
// because the slide list catches up with the box only at the end of a frame.
// Its baseline, `original_message`, is the digest of that same whole text as
// it was last saved or loaded; comparing only the shown slide would let
// edits on another slide go unnoticed.
#pragma once

#include <string>

class CInstance;

// The whole program text as the user has it now.
std::string Ed_ProgramText(CInstance* self, CInstance* editor);

// There is work to lose: the program text is not empty and its digest is not
// the baseline.
bool Ed_UnsavedWork(CInstance* self, CInstance* editor);

// The program as it is now counts as saved (after a save, a load, a kit).
void Ed_MarkSaved(CInstance* self, CInstance* editor);
