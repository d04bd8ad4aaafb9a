// The texts an element keeps of its state, brought up to date on each draw:
// the text variables that mirror its built-in ones (xx of x, alpha of
// image_alpha, ...), which the program's element commands read, and the
// entries of its own table whose labels stand for its state (X, TIMER_1, ...),
// which its code reads. Most of these values hold still from frame to frame,
// so a text that is already the one a value gives is left as it is, and
// what a look found is kept: a variable that still holds the very text it
// held for a value of the very same bits is not looked at again.
#pragma once

#include <string_view>

class CInstance;
struct NameIdRecord;
struct RValue;

// Rh_Set of a text, left out where the instance's own variable (or that
// entry of its own array) holds that text already: a reader finds the same
// text either way. A variable of its own goes through the cell the draw
// keeps, and the short states its input events write ("0", "1", "0.5")
// are texts made once and shared.
void ElementTexts_SetText(CInstance* self, const NameIdRecord& variable, int index, std::string_view text);
// The variables an element's events read and write on every frame (its
// clock, its code's index and section, its table's size and counter, its
// picture, whether it is outside the room) through the cells the draw keeps:
// the element's own cell of the variable, or null where it holds none;
// Rh_Get of it; and Rh_Set of it, which copies a number or a text over one
// straight into the cell, as the runtime's write comes to there. Any other
// variable takes the runtime's lookup and write.
const RValue* ElementTexts_Own(CInstance* self, const NameIdRecord& variable);
RValue ElementTexts_Get(CInstance* self, const NameIdRecord& variable);
void ElementTexts_Set(CInstance* self, const NameIdRecord& variable, const RValue& value);
// The element's picture as its draw reads it: the text of its variable,
// whether that starts with a digit (a picture written as a number), and then
// Expr_StringIsReal of it.
struct ElementPicture {
    bool numbered;
    double number;
};
// A timer as the element's code sees it: in seconds, as an assignment to it
// and its "<TIMER_1>" in a text take it. The text variable counts frames;
// one not set is "*", which stays.
RValue ElementTexts_TimerSeconds(CInstance* self, const NameIdRecord& timer);

// The bounds of an element's loop section where both are whole numbers
// (`known`), which its walk takes as they are.
struct ElementSection {
    bool known = false;
    int from = 0;
    int to = 0;
};

// An element's draw reads and writes its own state in two steps, each
// finding what the draws kept of the element once. The first, before the
// sprite is drawn, asks the memory for what the draw will read and reads
// the picture and whether the element draws its path; neither is written
// by the drawing between.
struct ElementDrawStart {
    ElementPicture picture;
    bool drawsPath;
};
ElementDrawStart ElementTexts_StartDraw(CInstance* self);
// The second, once it is drawn: its timers fall by one a frame to 0 and stay
// there (one left with a fraction of a frame, set in seconds, ends at 0), its
// clock moves on by one, and from its second draw on, once its code is known,
// its loop section runs: `runs`. Then its texts are refreshed (see below)
// over the first entries of its table as many as its size says where it
// runs, and its table's counter left where the table's walk leaves it (the
// last entry). An element of no code has its table's size kept here too
// (ElementTexts_KeepTableSize); one with code runs its section after.
//
// The refresh: each mirror takes the text `string` gives its built-in
// variable; then each entry of the table whose label is refreshed on every
// draw takes its state: a timer's seconds, or the text of the built-in
// variable where the entry no longer spells the same number (one that still
// does keeps the text the program gave it). For an element of no code,
// whose own code reads none of it, the texts are written when the first
// lookup of any of the element's members comes (the runtime's, whoever makes
// it: the program's reads, the element commands, a saved game, a debugger's
// view), with the built-in values of this draw, so every reader finds the
// bytes the refresh would have written now. So too for an element whose code
// is assignments of plain values that name no property (they read the
// entries of their own names alone) and whose walk reads no member the
// refresh owes without a lookup: its code runs with the refresh still owed.
// A draw after one whose refresh
// is still owed leaves the texts as the later refresh alone writes them:
// each text of a mirror is its value's, and an entry that spelled the value
// the same way keeps doing so, so only where the refresh would keep another
// spelling is the one owed made first.
struct ElementStep {
    bool runs;
    bool noCode;
    ElementSection section = {};
};
ElementStep ElementTexts_Step(CInstance* self);
// The table's size written where it is not the length of its names already,
// from the cells of the names and the size (null: the element holds none):
// a write of a table's size tells the interpreter its tables changed, and
// it would look up the names of every element's code afresh.
void ElementTexts_KeepTableSize(CInstance* self, const RValue* names, const RValue* standing);
// The same once the element's code ran, from the cells its draw keeps where
// the element is still there (the code may have destroyed it): a lookup
// would make any refresh owed (see ElementTexts_Step).
void ElementTexts_KeepTableSizeAfterCode(CInstance* self);
// The element goes: what its draws kept of it goes with it.
void ElementTexts_Forget(CInstance* self);
