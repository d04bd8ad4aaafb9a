// The editing keys of a text box, as a table of cases run one after another
// in one run: each case gives the box its text and cursor from outside (with
// `cursor_special`, which keeps the cursor where the case put it), taps its
// keys, each with its modifiers held around it, and reads the text, the
// cursor and the selection back.
#include "app/widgets/tests/text_box_cases.h"

namespace text_box_test {
namespace {

// Cursor places count from 1, and a line feed takes one place: in "foo\nbar" 4 is the end of the
// first line and 5 the start of the second, so Down from 2 gives 6. In the ten-digit text each
// line takes two places, so Page Down from 1 to 9 and Page Up from 19 to 11 are four lines each.
// In "aa\nbb\n\ncc\ndd" the second paragraph starts at 8, after the empty line's feed at 7. A row
// that gives no selection also checks that none is left, because the ends default to 0.
TEST_F(TextBoxRun, EditingKeysActOnTextCursorAndSelection) {
    // Each row sets its own text and cursor, so rows do not build on each other's text. Modifiers
    // are released after each tap, so a plain key after a Shift tap really is plain. In the row
    // that passes the anchor, the cursor goes 3, 4, 3, 2 while the anchor stays at 3, and the
    // ordered ends are 2 and 3. Ctrl+Backspace at 7 stands before the "r" and takes "ba", no
    // further than the line feed. The literal with character 127 is split in two because "\x7fd"
    // would read the "d" as a further hex digit.
    RunCases(*this,
             {
                 {"Ctrl+Delete at the start deletes to the next word", false, "foo bar", 1, {Ctrl(kDel)}, "bar", 1},
                 {"Ctrl+Backspace at the end deletes back to the word's start", false, "foo bar", 8, {Ctrl(kBack)},
                  "foo ", 5},
                 {"Backspace deletes the character before the cursor", false, "foo bar", 8, {K(kBack)}, "foo ba", 7},
                 {"Delete deletes the character after the cursor", false, "foo bar", 1, {K(kDel)}, "oo bar", 1},
                 {"Delete after the last character does nothing", false, "foo bar", 8, {K(kDel)}, "foo bar", 8},
                 {"Backspace at the start does nothing", false, "foo bar", 1, {K(kBack)}, "foo bar", 1},
                 {"Ctrl+Delete stops at a line break", true, "foo\nbar", 2, {Ctrl(kDel)}, "f\nbar", 2},
                 {"Ctrl+Backspace stops at a line break", true, "foo\nbar", 7, {Ctrl(kBack)}, "foo\nr", 5},
                 {"Home goes to the start", false, "foo bar", 5, {K(kHome)}, "foo bar", 1},
                 {"End goes to the end", false, "foo bar", 2, {K(kEnd)}, "foo bar", 8},
                 {"Home on the second line goes to its start", true, "foo\nbar", 7, {K(kHome)}, "foo\nbar", 5},
                 {"Ctrl+Home goes to the text's start", true, "foo\nbar", 7, {Ctrl(kHome)}, "foo\nbar", 1},
                 {"End on the first line stops before its line break", true, "foo\nbar", 1, {K(kEnd)}, "foo\nbar", 4},
                 {"Right moves one character", false, "foo bar", 1, {K(kRight)}, "foo bar", 2},
                 {"Left moves one character", false, "foo bar", 3, {K(kLeft)}, "foo bar", 2},
                 {"Ctrl+Right jumps to the next word", false, "foo bar", 1, {Ctrl(kRight)}, "foo bar", 5},
                 {"Ctrl+Left jumps to the word's start", false, "foo bar", 8, {Ctrl(kLeft)}, "foo bar", 5},
                 {"Ctrl+Right never passes a line break", true, "foo\nbar", 2, {Ctrl(kRight)}, "foo\nbar", 4},
                 {"Right at the end stays", false, "ab", 3, {K(kRight)}, "ab", 3},
                 {"Left at the start stays", false, "ab", 1, {K(kLeft)}, "ab", 1},
                 {"Down keeps the column on the next line", true, "foo\nbar", 2, {K(kDown)}, "foo\nbar", 6},
                 {"Up keeps the column on the line above", true, "foo\nbar", 7, {K(kUp)}, "foo\nbar", 3},
                 {"Page Down moves a box's height of lines down", true, "0\n1\n2\n3\n4\n5\n6\n7\n8\n9", 1,
                  {K(SDL_SCANCODE_PAGEDOWN)}, "0\n1\n2\n3\n4\n5\n6\n7\n8\n9", 9},
                 {"Page Up moves a box's height of lines up", true, "0\n1\n2\n3\n4\n5\n6\n7\n8\n9", 19,
                  {K(SDL_SCANCODE_PAGEUP)}, "0\n1\n2\n3\n4\n5\n6\n7\n8\n9", 11},
                 {"Ctrl+Up from a later line goes to its paragraph's first line", true, "aa\nbb\n\ncc\ndd", 12,
                  {Ctrl(kUp)}, "aa\nbb\n\ncc\ndd", 8},
                 {"Ctrl+Up from a paragraph's first line goes to the one before", true, "aa\nbb\n\ncc\ndd", 8,
                  {Ctrl(kUp)}, "aa\nbb\n\ncc\ndd", 1},
                 {"Ctrl+Down goes to the next paragraph's first line", true, "aa\nbb\n\ncc\ndd", 1,
                  {Ctrl(kDown)}, "aa\nbb\n\ncc\ndd", 8},
                 {"Shift+Right three times from 2 selects 2 to 5", false, "foo bar", 2,
                  {Shift(kRight), Shift(kRight), Shift(kRight)}, "foo bar", 5, 2, 5},
                 {"Shift+Left past the anchor swaps the ordered ends", false, "foo bar", 3,
                  {Shift(kRight), Shift(kLeft), Shift(kLeft)}, "foo bar", 2, 2, 3},
                 {"A move without Shift drops the selection", false, "foo bar", 2, {Shift(kRight), K(kRight)},
                  "foo bar", 4},
                 {"Delete with a selection deletes exactly the selection", false, "foo bar", 2,
                  {Shift(kRight), Shift(kRight), Shift(kRight), K(kDel)}, "fbar", 2},
                 {"Backspace with a selection deletes exactly the selection", false, "foo bar", 2,
                  {Shift(kRight), Shift(kRight), K(kBack)}, "f bar", 2},
                 {"Typing over a selection replaces it", false, "foo bar", 1,
                  {Ctrl(SDL_SCANCODE_A), Typed("x")}, "x", 2},
                 {"Ctrl+A selects everything", false, "foo bar", 3, {Ctrl(SDL_SCANCODE_A)}, "foo bar", 8, 1, 8},
                 {"Ctrl+A on an empty text leaves no selection", false, "", 1, {Ctrl(SDL_SCANCODE_A)}, "", 1},
                 {"A typed character 127 is never inserted", false, "ab", 3, {Typed("c\x7f" "d")}, "abcd", 5},
             });
}

}  // namespace
}  // namespace text_box_test
