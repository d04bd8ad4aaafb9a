// One step of the input engine, shared by its files: what the step holds for
// itself while it runs. The widget's own state stays in its instance
// variables; the text and the cursor are held here, as code points, from the
// step's start to its end, where they are written back.
#pragma once

#include <string>
#include <vector>

#include "app/widgets/code_box_hooks.h"

class CInstance;

// The step's action codes, as `action_previous` keeps them.
enum TbAction : int {
    kActionNone = 0,
    kActionTyped = 1,
    kActionDeleted = 2,
    kActionCursorMoved = 3,
    kActionTabOrEnter = 4,
    kActionUndoRedo = 5,
    kActionCut = 6,
    kActionPasted = 7,
    kActionSetFromOutside = 8,
    kActionTransformed = 9,
    // No action's own: `action_previous` after an edit of the whole program
    // that left the box a text to take at its next step, whose taking is part
    // of that edit and records nothing.
    kActionArrivalOwed = 10,
};

// Windows virtual keys the engine reads.
enum TbKey : int {
    kKeyAny = 1,
    kKeyBackspace = 8,
    kKeyTab = 9,
    kKeyEnter = 13,
    kKeyShift = 16,
    kKeyControl = 17,
    kKeyPageUp = 33,
    kKeyPageDown = 34,
    kKeyEnd = 35,
    kKeyHome = 36,
    kKeyLeft = 37,
    kKeyUp = 38,
    kKeyRight = 39,
    kKeyDown = 40,
    kKeyDelete = 46,
    kKeyA = 65,
    kKeyC = 67,
    kKeyV = 86,
    kKeyX = 88,
    kKeyY = 89,
    kKeyZ = 90,
};

// What one action of a step reads: a key with the Control and Shift it was
// pressed with, a run of typed characters, or the mouse (a press or a drag).
enum class TbPass { kKey, kTyped, kMouse };
struct TbStepPass {
    TbPass kind = TbPass::kKey;
    int key = 0;
    bool ctrl = false, shift = false;
    std::u32string typed;
};

struct TbStep {
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    bool editor = false;  // the editor variant (else the program variant)
    bool multiline = false;
    bool selectionEnabled = false;
    std::u32string text;
    double cursor = 1;  // `cursor_position`; negative: drawn at the end of a wrapped line
    int action = kActionNone;
    std::u32string insert;
    std::u32string before;  // the text at the start of the step, for the undo history
    // The step's edit changed slides besides the one shown (the whole
    // program): it is an undo step of its own, which puts `program` back.
    bool wholeProgram = false;
    // The program as the step found it, taken before the step changed it (an
    // edit of the whole program, an undo or redo that puts another back): the
    // program of the state the step records. Null: the program as it stands.
    TbProgram program;
    bool visibleChange = false;
    bool selectionSet = false;
    double boxX = 0, boxY = 0;  // the mouse in the box's own coordinates
    TbPass pass = TbPass::kKey;
    int key = 0;                // the pass's key (`key_pressed` for a repeat)
    bool ctrl = false, shift = false;
    std::u32string typed;       // the pass's typed characters
    // A step of this frame took its input already: the box's own step after
    // the one its switching on ran at once (input_text_set_enabled).
    bool frameTaken = false;

    double Length() const { return double(text.size()); }
    // The character at a 1-based position; 0 outside the text.
    char32_t At(double position) const {
        return position >= 1 && position <= Length() ? text[size_t(position) - 1] : 0;
    }
};

// Line model, measures and scroll (after an edit), and the cursor's line
// alone (after a cursor move).
void TbLines_Build(TbStep& s);
void TbLines_CursorLine(TbStep& s);
void TbLines_Measure(TbStep& s);
// Display line of a positive position in the line list.
int TbLines_LineOf(const std::vector<double>& entries, double position);

// Cursor keys (Home, End, Left, Right) and the vertical placement by keys
// and mouse, with the double click that selects a word.
void TbCursor_Move(TbStep& s);
void TbCursor_Place(TbStep& s);

// A left press in this step that is the box's own: pressed now, not claimed
// by anything in front of it, and not taken by a step before in this frame.
bool TbPress_New(const TbStep& s);

// The selection after an action.
void TbSelection_Update(TbStep& s);

// Enter in the editor's code box when it is full: lines 40 on go to the next
// slide. True when the box then shows the next slide, whose start takes the
// cursor.
bool Tb_EditorEnter(TbStep& s);
// An edit that leaves the editor's code box past a slide's 40 lines moves
// what is past them, whole, to the next slides, and the box shows the slide
// where the cursor then stands: nothing typed, pasted or inserted is cut.
// Both it and the Enter above are edits of the whole program.
bool Tb_EditorOverflow(TbStep& s);
// The box holds a full page or one line short of it, where Enter moves
// lines on. That reads the lines as the box last drew them and the editor's
// line count of the last frame, so there the step makes one edit and leaves
// the rest of its input to the next steps.
bool Tb_EditorPageNearlyFull(const TbStep& s);
