// What the text-input widget's files share. The widget (`obj_input_text`)
// keeps its whole state in instance variables, so a script, an event and a
// test all see the same thing; these helpers read and write them, and hold
// the text as code points while an edit works on it, because every position
// the widget keeps counts characters, not bytes.
#pragma once

#include <string>
#include <vector>

#include "runtime/core/value.h"

class CInstance;
struct NameIdRecord;

// Text as the widget counts it: one element per character.
std::u32string Tb_Decode(const std::string& text);
std::string Tb_Encode(const std::u32string& text);
RValue Tb_Text(const std::u32string& text);
std::u32string Tb_Get32(CInstance* self, const NameIdRecord& variable);

// A character is a word character when `string_lettersdigits_universal`
// keeps it: ASCII letters and digits, the micro sign and the Latin-1 letters.
bool Tb_IsWordCharacter(char32_t c);

// A missing script argument reads as undefined.
RValue Tb_Argument(int argc, RValue** args, int index);

// A truth value of an instance variable, undefined read as false.
bool Tb_Flag(CInstance* self, const NameIdRecord& variable);

// The runtime's equality of a value with a number (within its epsilon).
bool Tb_Is(const RValue& value, double number);

// `string_width` of a text in the current font.
double Tb_Width(CInstance* self, const std::u32string& text);
// The same widths for many measures in the current font: a character's own
// width, and a text's.
class TbWidths {
public:
    explicit TbWidths(CInstance* self);
    double Of(char32_t c);
    double Of(const std::u32string& text);

private:
    struct Font;
    CInstance* m_self;
    Font* m_font;
};

// The entries of the widget's line list (`_new_line_list`), and writing them.
std::vector<double> Tb_ReadLines(CInstance* self);
void Tb_WriteLines(CInstance* self, const std::vector<double>& entries);

// A left press is a text box's only when nothing in front of it took it.
// Whatever answers a press over a box (a dialog's button, a palette item, a
// slide's tab, an entry of the box's menu) claims it, and no box places its
// cursor, selects or drags for a claimed press, however long it is held. A
// box drags only for a press it took itself and then saw held at every step
// since: one held on another room's screen while the box's room was left
// behind is not its own.
void Tb_ClaimPress();
// Whether the left press of this frame was claimed.
bool Tb_PressClaimed();

// The characters this frame typed after its first left press, as the box
// would type them (a Backspace's character takes the one before it back);
// empty when the frame has no left press.
std::u32string Tb_TypedAfterFramePress();

// The undo history emptied, with the programs its states keep (for a text
// that starts a history of its own, and for a widget that goes).
void Tb_ForgetUndoHistory(CInstance* self);

// Nothing a user did before now reaches the box: what was typed, pressed or
// turned and is still waiting for a frame (in `keyboard_string`, the frame's
// input or the window's queue) is dropped, a key held now types nothing
// until it is let go, and the box repeats no key it saw before. For a box
// whose screen comes back after another's, which took that input.
void Tb_ForgetPendingInput(CInstance* box);

// The widget's step (the input engine) and its plain drawing, shared by the
// draw and draw-end events.
void Tb_Step(CInstance* self, CInstance* other);
void Tb_DrawPlainBox(CInstance* self, CInstance* other);

// The code scan of the editor's code box: the names the shown program and
// its included files define, and the hints of its user functions.
void Tb_CodeScan(CInstance* self, CInstance* other, CInstance* editor);
// A destroyed box's scan state goes with it.
void Tb_ForgetCodeScan(CInstance* self);

// The selection colours split into the shader's components.
void Tb_SplitSelectionColours(CInstance* self);

// The alpha the cursor is drawn with this frame (from its style and its
// blink timer); 0 when it is not drawn (disabled, a selection shown, the
// middle button held). Above 1 it draws as 1.
double Tb_CursorAlpha(CInstance* self);
// Whether that alpha falls as the blink timer runs down: the whole fade of
// style 1, the first half of style 2's (which rises again in the second).
bool Tb_CursorFading(CInstance* self);

// The editor's code box brought up to date before the frame's draws (the
// code scan, its surface redrawn if asked), which then only show it; and
// forgetting that, for a frame whose draws do not run.
void Tb_PrepareCodeBox(CInstance* self, CInstance* other);
void Tb_ForgetPreparedCodeBox();
// The rows of the box's surface its last redraw changed, as a rectangle of
// the room: false when that is not known, `any` false when none changed.
bool Tb_ChangedRows(CInstance* self, bool& any, float rect[4]);

// Whether the code box draws only the part of its text its surface shows
// (on unless a test compares it with the text drawn whole).
void Tb_DrawShownOnly(bool on);

// Selection surface rectangles, drawn into `sf_selection`.
void Tb_DrawSelectionRectangles(CInstance* self, CInstance* other);
