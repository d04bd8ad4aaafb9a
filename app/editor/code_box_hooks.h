// The editor's side of the code box: what editor mode adds to the text box,
// handed to it as one set of hooks (see app/widgets/code_box_hooks.h).
#pragma once

#include "app/widgets/code_box_hooks.h"

class CInstance;
struct TbStep;

// The code box's text, just written by an edit or a text it took, becomes
// the controller's copy (`message_box`) and the text of the slide shown:
// the one place they take it, so the draws only read them. While the box is
// about to take a text handed to it (a slide it is to show), what it holds
// is no slide's, and only the copy takes it.
void Ed_TakeCodeBoxText(CInstance* box);

// The code scan of the code box: the names the shown program and its
// included files define, and the hints of its user functions.
void Ed_CodeScan(CInstance* self, CInstance* other, CInstance* editor);
// A destroyed box's scan state goes with it.
void Ed_ForgetCodeScan(CInstance* self);

// Enter in the code box when it is full: lines 40 on go to the next slide.
// True when the box then shows the next slide, whose start takes the cursor.
bool Ed_EditorEnter(TbStep& s);
// An edit that leaves the code box past a slide (a paste, an insertion, a
// text set from outside) passes the lines past the slide's on to the next
// slides, making them as needed; true when it did.
bool Ed_EditorOverflow(TbStep& s);
// The box holds a full page or one line short of it, where Enter moves
// lines on.
bool Ed_EditorPageNearlyFull(const TbStep& s);

// The program around the code box (every slide's text, their count, the
// slide shown), as an undo state keeps it beside the box's text; null for
// any other box. Putting one back makes the slides, their tabs and the slide
// shown what it holds, and does nothing where they are that already.
TbProgram Ed_CodeBoxProgram(CInstance* box);
void Ed_RestoreCodeBoxProgram(CInstance* box, const TbProgram& kept);

// Every hook of editor mode, for the wiring of the app's layers.
const TbCodeBoxHooks& Ed_CodeBoxHooks();
