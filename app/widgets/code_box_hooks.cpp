/*
 * Passes each call the text box makes for its editor mode to a function in one table, which
 * Tb_SetCodeBoxHooks replaces as a whole. Each forwarder tests its own entry first, so a partly
 * filled table works: a missing entry does nothing, or answers false, an empty string or a null
 * program.
 */
#include "app/widgets/code_box_hooks.h"

#include "app/widgets/text_box.h"
#include "app/widgets/text_box_step.h"

namespace {
// Zero-initialised, so every entry is null and every call below is harmless until the first
// Tb_SetCodeBoxHooks.
TbCodeBoxHooks g_hooks{};
}  // namespace

void Tb_SetCodeBoxHooks(const TbCodeBoxHooks& hooks) { g_hooks = hooks; }

void Tb_CodeBoxTextChanged(CInstance* self) {
    if (g_hooks.textChanged) g_hooks.textChanged(self);
}

void Tb_CodeScan(CInstance* self, CInstance* other, CInstance* editor) {
    if (g_hooks.codeScan) g_hooks.codeScan(self, other, editor);
}

void Tb_ForgetCodeScan(CInstance* self) {
    if (g_hooks.forgetCodeScan) g_hooks.forgetCodeScan(self);
}

bool Tb_EditorEnter(TbStep& s) { return g_hooks.editorEnter && g_hooks.editorEnter(s); }

bool Tb_EditorPageNearlyFull(const TbStep& s) { return g_hooks.editorPageNearlyFull && g_hooks.editorPageNearlyFull(s); }

bool Tb_EditorOverflow(TbStep& s) { return g_hooks.editorOverflow && g_hooks.editorOverflow(s); }

void Tb_ColourCodeLine(CInstance* self) {
    if (g_hooks.colourLine) g_hooks.colourLine(self);
}

void Tb_BracketHighlight(CInstance* self, const CodeBoxLines& lines, int zc, CInstance* editor) {
    if (g_hooks.bracketHighlight) g_hooks.bracketHighlight(self, lines, zc, editor);
}

std::u32string Tb_SelectedText(CInstance* self) {
    return g_hooks.selectedText ? g_hooks.selectedText(self) : std::u32string();
}

void Tb_LineOverlays(CInstance* self, const std::u32string& plain, const std::string& markup, int zc,
                     const std::u32string& selected) {
    if (g_hooks.lineOverlays) g_hooks.lineOverlays(self, plain, markup, zc, selected);
}

TbProgram Tb_CodeBoxProgram(CInstance* self) { return g_hooks.program ? g_hooks.program(self) : nullptr; }

// A null `kept`, which is what Tb_CodeBoxProgram gives without a hook, stops here, so the hook can
// count on a program.
void Tb_RestoreCodeBoxProgram(CInstance* self, const TbProgram& kept) {
    if (g_hooks.restoreProgram && kept) g_hooks.restoreProgram(self, kept);
}
