// The program's text as slides of the editor: joined into one text for the
// crash copy and the run, and a loaded file split back into slides of 39
// lines, each with its tab.
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/editor/editor_screen.h"
#include "app/widgets/text_box.h"
#include "platform/quit_signal.h"
#include "runtime/io/file_builtins.h"

std::string Ed_JoinTexts(const std::vector<std::string>& slides) {
    std::string joined;
    for (const std::string& slide : slides) {
        // A slide whose last line has no line end (typed on a loaded slide's
        // empty last line, or split by Enter) would glue it to the next one.
        if (!slide.empty() && !joined.empty() && joined.back() != '\n') joined += '\n';
        joined += slide;
    }
    return joined;
}

std::string Ed_JoinSlides(CInstance* editor) {
    std::vector<std::string> slides;
    for (double s = 1; s <= Rh_Real(editor, g_var_n_slide); s += 1) slides.push_back(Rh_String(Rh_Get(editor, g_var_slide_text, int(s))));
    return Ed_JoinTexts(slides);
}

bool Ed_LoadSlides(CInstance* self, CInstance* other, const RValue& file, bool bounded) {
    // The file is taken whole and split here: a text of a million lines
    // loads in one pass, each slide and its tab made once.
    std::string bytes;
    if (file.Kind() != VALUE_STRING) FileText_ReadRest(int(Rh_Number(file)), &bytes);
    // Past the bound the editor would spend seconds on every step of the
    // program's text (its crash copy, its digest): the file is refused
    // before anything of the program shown changes.
    if (bounded && bytes.size() > kEdOpenBound) {
        Rh_Call(self, self, g_fn_file_text_close, {file});
        Rh_Call(self, self, g_fn_show_message, {Rh_Text(kEdOpenTooLarge)});
        return false;
    }
    for (double os = 1; os <= Rh_Real(self, g_var_n_slide); os += 1) Rh_Set(self, g_var_slide_text, Rh_Text(""), int(os));
    Rh_Set(self, g_var_n_slide, RValue(1));
    Rh_Call(self, self, g_fn_instance_destroy, {RValue(double(kObjectScheda))});
    // Another program: no undo brings back the one it replaces.
    if (CInstance* box = Rh_InstanceOf(Rh_Get(self, g_var_box))) Tb_ForgetUndoHistory(box);
    const std::vector<std::string> lines = Ed_LoadedLines(bytes);
    bytes = std::string();
    double s = 1, line = 1;
    std::string slide;
    auto store = [&] { Rh_Set(self, g_var_slide_text, Rh_Text(slide), int(s)); };
    // Every line but the last ends with its line end, and a slide is full
    // only with more lines after it: the slides join into the file's text.
    for (size_t k = 0; k < lines.size(); ++k) {
        // Asked to end: what is loaded so far stays, and the program ends
        // at its next frame as it does from anywhere else.
        if (PlatSignal_QuitRequested()) break;
        slide += lines[k];
        if (k + 1 == lines.size()) break;
        slide += '\n';
        line += 1;
        if (line == 40) {
            store();
            line = 1, s += 1, slide.clear();
            Rh_Set(self, g_var_n_slide, RValue(s));
            // Only slide 1's tab is active.
            if (s == 2)
                if (CInstance* first = Rh_InstanceOf(Ed_CreateTab(self, 1))) Rh_Set(first, g_var_attiva, RValue(1));
            Rh_Set(self, g_var_sch, Ed_CreateTab(self, s));
        }
    }
    store();
    Rh_Set(self, g_var_s, RValue(s));
    Rh_Set(self, g_var_line, RValue(line));
    Rh_Call(self, self, g_fn_file_text_close, {file});
    // Slide 1 is shown, its tab active, whichever slide was shown before.
    Rh_Set(self, g_var_slide_index, RValue(1));
    // The box takes the text at its next step, and the controller's copy
    // with it; what is read now is the text before it, so the digest is that
    // of the empty text and the restored work counts as unsaved.
    const RValue box = Rh_Get(self, g_var_box);
    Rh_Script(self, other, kxl_Script_input_text_set_text, {box, Rh_Get(self, g_var_slide_text, 1)});
    const RValue before = Rh_Script(self, other, kxl_Script_input_text_get_text, {box});
    Rh_Set(self, g_var_original_message, Rh_Call(self, self, g_fn_sha1_string_utf8, {before}));
    Ed_ForEach(self, kObjectInputText, [](CInstance* w) { Rh_Set(w, g_var__new_code, RValue(1)); });
    return true;
}
