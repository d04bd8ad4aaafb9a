// Clipboard keys and the undo history of a text box.
#include "app/compiled_code.h"
#include "app/widgets/tests/text_box_cases.h"

namespace text_box_test {
namespace {

constexpr SDL_Scancode kC = SDL_SCANCODE_C, kX = SDL_SCANCODE_X, kV = SDL_SCANCODE_V, kZ = SDL_SCANCODE_Z;

// Cursor numbers count from 1 and name the place before that character, so 8 is the end of "foo
// bar". From 2, three Shift+Right reach 5 and select "oo ", and cutting that leaves "fbar" with
// the cursor at 2. Undo brings back both the text and the cursor of 5 from just before the cut.
TEST_F(TextBoxRun, CopyCutAndPasteGoThroughTheClipboard) {
    // The seed "keep" shows whether a key wrote to the clipboard: Ctrl+C without a selection must
    // leave it there. A row that names no clipboard starts with what the rows before it left,
    // while `pasting` is set for each row, so a false cannot leak into a later one. Pasting
    // "a\r\nb" at 1 inserts three characters in the multi-line box, cursor 4, and two in the
    // single-line box, cursor 3.
    RunCases(*this,
        {
            {"Ctrl+C without a selection copies nothing", false, "foo bar", 1, {Ctrl(kC)}, "foo bar", 1, 0, 0, "keep",
             "keep"},
            {"Ctrl+C copies the selection and keeps it", false, "foo bar", 2,
             {Shift(kRight), Shift(kRight), Ctrl(kC)}, "foo bar", 4, 2, 4, "keep", "oo"},
            {"Ctrl+X puts the selection on the clipboard and takes it away", false, "foo bar", 2,
             {Shift(kRight), Shift(kRight), Shift(kRight), Ctrl(kX)}, "fbar", 2, 0, 0, "keep", "oo "},
            {"the cut is one undo step", false, "foo bar", 2,
             {Shift(kRight), Shift(kRight), Shift(kRight), Ctrl(kX), Ctrl(kZ)}, "foo bar", 5},
            {"a pasted carriage return is dropped in a multi-line box", true, "", 1, {Ctrl(kV)}, "a\nb", 4, 0, 0,
             "a\r\nb"},
            {"a single-line box drops the line feeds too", false, "", 1, {Ctrl(kV)}, "ab", 3, 0, 0, "a\r\nb"},
            {"pasting carriage returns over a selection only deletes it", false, "foo bar", 1,
             {Ctrl(SDL_SCANCODE_A), Ctrl(kV)}, "", 1, 0, 0, "\r\r"},
            {"pasting replaces the selection", false, "foo bar", 1, {Shift(kRight), Shift(kRight), Ctrl(kV)},
             "xyo bar", 3, 0, 0, "xy"},
            {"with pasting off Ctrl+V does nothing", false, "foo", 4, {Ctrl(kV)}, "foo", 4, 0, 0, "xy", "xy", false},
        });
}

// One look at a box. `states` is the number of saved texts and `position` the place in them;
// position equal to states means nothing has been undone. The tests fill it by braces, so the
// order of the fields matters.
struct History {
    std::string text;
    double cursor = 0, states = 0, position = 0;
};

// Counts only the list of saved texts; the list of saved cursors is not looked at. The box must
// still exist, so this is called from steps of the timeline.
History Look(const RValue& w) {
    return {TextBoxRun::TextOf(w), TextBoxRun::Var(w, g_var_cursor_position),
            Rh_Number(Rh_Call(nullptr, nullptr, g_fn_ds_list_size, {Rh_Get(Rh_InstanceOf(w), g_var_undo_redo_text_list)})),
            TextBoxRun::Var(w, g_var_undo_redo_position)};
}

void ExpectHistory(const History& seen, const History& expected, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(seen.text, expected.text);
    EXPECT_EQ(seen.cursor, expected.cursor);
    EXPECT_EQ(seen.states, expected.states);
    EXPECT_EQ(seen.position, expected.position);
}

// A run of typing undoes in one go; the first undo keeps the text it leaves
// at the end of the history so that redo can come back to it; a new edit
// drops what could be redone.
TEST_F(TextBoxRun, UndoAndRedoWalkTheHistory) {
    RValue w;
    std::vector<History> seen;
    // Each use adds one entry, so the indexes checked below follow the order of the looks in the
    // chain.
    auto look = [&] { seen.push_back(Look(w)); };
    Timeline t;
    // These calls only collect steps; they run inside Play, which is why they write to variables
    // that outlive them.
    t.Do([&] {
         w = SingleLine();
         Misc(w, -1);
         Enable(w);
     })
        .Do([&] { SetVar(w, g_var_action_previous, 0); })
        .Type("a")
        .Do(look)
        .Type("b")
        .Do(look)
        .Tap(kZ, true)
        .Do(look)
        .Tap(SDL_SCANCODE_Y, true)
        .Do(look)
        .Tap(kZ, true)
        .Do(look)
        .Type("c")
        .Do(look)
        .Tap(SDL_SCANCODE_Y, true)
        .Do(look);
    Play(t.frame + 1, t.at);
    // Stops here if a look is missing, since the lines below index `seen` directly.
    ASSERT_EQ(seen.size(), 7u);
    // The list holds the text before the edit, not the one on screen: after "a" its one entry is
    // "".
    ExpectHistory(seen[0], {"a", 2, 1, 1}, "typing a records the empty text");
    ExpectHistory(seen[1], {"ab", 3, 1, 1}, "typing b records nothing");
    // Undo first appends "ab", so the states grow from 1 to 2 while the position falls from 1 to
    // 0.
    ExpectHistory(seen[2], {"", 1, 2, 0}, "Ctrl+Z");
    ExpectHistory(seen[3], {"ab", 3, 2, 1}, "Ctrl+Y");
    ExpectHistory(seen[4], {"", 1, 2, 0}, "Ctrl+Z again");
    // Typing at position 0 clears both states and saves the empty text again, which gives 1 and 1.
    ExpectHistory(seen[5], {"c", 2, 1, 1}, "typing c drops both states");
    ExpectHistory(seen[6], {"c", 2, 1, 1}, "nothing to redo");
}

// The depth limit: 2 keeps the newest two states; 0 keeps none and the keys
// do nothing.
TEST_F(TextBoxRun, TheUndoDepthLimitsTheHistory) {
    RValue two, none;
    History twoSeen, noneSeen, noneAfterUndo;
    Timeline t;
    // The arrow keys part the two letters, so that "b" does not join the run of "a". Left puts the
    // cursor at 1, and "b" then lands in front: "ba".
    t.Do([&] {
         two = SingleLine();
         none = SingleLine(110, 304);
         Misc(two, 2);
         Misc(none, 0);
         Enable(two);
     })
        .Type("a")
        .Tap(SDL_SCANCODE_LEFT)
        .Type("b")
        .Tap(SDL_SCANCODE_RIGHT)
        .Do([&] { twoSeen = Look(two); })
        .Do([&] { Enable(none); })
        .Type("a")
        .Tap(SDL_SCANCODE_LEFT)
        .Type("b")
        .Do([&] { noneSeen = Look(none); })
        .Tap(kZ, true)
        .Do([&] { noneAfterUndo = Look(none); });
    Play(t.frame + 1, t.at);
    ExpectHistory(twoSeen, {"ba", 3, 2, 2}, "the oldest states dropped");
    // The cursor is 2, not 3 as above, because this box gets no Right after the "b".
    ExpectHistory(noneSeen, {"ba", 2, 0, 0}, "no history");
    ExpectHistory(noneAfterUndo, {"ba", 2, 0, 0}, "Ctrl+Z does nothing");
}

}  // namespace
}  // namespace text_box_test
