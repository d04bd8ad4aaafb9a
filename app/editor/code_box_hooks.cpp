/*
 * Gathers the editor's functions into one constant table, through which the text box reaches them.
 */
#include "app/editor/code_box_hooks.h"

#include "app/compiled_code.h"
#include "app/editor/code_box_marks.h"
#include "runtime/core/value.h"

namespace {

// Fits the script's call to the hook: the box is both self and other, and the result is dropped.
void ColourLine(CInstance* self) {
    RValue ignored;
    kxl_Script_code_editor(self, self, ignored, 0, nullptr);
}

// Designated initialisers must follow the field order of TbCodeBoxHooks.
constexpr TbCodeBoxHooks kHooks{
    .textChanged = Ed_TakeCodeBoxText,
    .codeScan = Ed_CodeScan,
    .forgetCodeScan = Ed_ForgetCodeScan,
    .editorEnter = Ed_EditorEnter,
    .editorPageNearlyFull = Ed_EditorPageNearlyFull,
    .editorOverflow = Ed_EditorOverflow,
    .colourLine = ColourLine,
    .bracketHighlight = Ed_BracketHighlight,
    .selectedText = Ed_SelectedText,
    .lineOverlays = Ed_LineOverlays,
    .program = Ed_CodeBoxProgram,
    .restoreProgram = Ed_RestoreCodeBoxProgram,
};

}  // namespace

// The table has static storage, so callers may keep the reference.
const TbCodeBoxHooks& Ed_CodeBoxHooks() { return kHooks; }
