// The one test of unsaved work, shared by the close button, the toolbar, the
// dialog and the palette's kits, and the one way a baseline is taken.
#include "app/editor/unsaved_work.h"

#include "app/compiled_code.h"
#include "app/editor/editor_screen.h"
#include "runtime/core/array.h"

namespace {

// The text the code box shows, or the one it takes at its next step.
std::string ShownText(CInstance* self, CInstance* editor) {
    const RValue box = Rh_Get(editor, g_var_box);
    if (CInstance* w = Rh_InstanceOf(box)) {
        const RValue pending = Rh_Get(w, g_var_text_change_from_outside);
        if (pending.Kind() == VALUE_STRING) return Rh_String(pending);
    }
    return Rh_String(Rh_Script(self, self, kxl_Script_input_text_get_text, {box}));
}

std::string Digest(CInstance* self, const std::string& text) {
    return Rh_String(Rh_Call(self, self, g_fn_sha1_string_utf8, {Rh_Text(text)}));
}

}  // namespace

std::string Ed_ProgramText(CInstance* self, CInstance* editor) {
    std::vector<std::string> slides;
    const int shown = int(Rh_Real(editor, g_var_slide_index));
    for (int s = 1; s <= int(Rh_Real(editor, g_var_n_slide)); ++s)
        slides.push_back(s == shown ? ShownText(self, editor) : Rh_String(Rh_Get(editor, g_var_slide_text, s)));
    return Ed_JoinTexts(slides);
}

bool Ed_UnsavedWork(CInstance* self, CInstance* editor) {
    if (!editor) return false;
    const std::string text = Ed_ProgramText(self, editor);
    return !text.empty() && Digest(self, text) != Rh_String(Rh_Get(editor, g_var_original_message));
}

void Ed_MarkSaved(CInstance* self, CInstance* editor) {
    if (!editor) return;
    Rh_Set(editor, g_var_original_message, Rh_Text(Digest(self, Ed_ProgramText(self, editor))));
}
