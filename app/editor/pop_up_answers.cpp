// What the dialog's buttons do. The unsaved-work answers save first, go on
// without the work or leave things as they were; the project answers delete
// or rename a saved project in its index and its folder; the tour's question
// starts the tour on its example program.
#include <algorithm>

#include "app/compiled_code.h"
#include "app/editor/editor_screen.h"
#include "app/editor/pop_up.h"
#include "app/editor/project_index.h"
#include "app/editor/project_title.h"
#include "app/editor/unsaved_work.h"
#include "app/widgets/text_box.h"
#include "runtime/core/array.h"

namespace {

// An object index makes instance_destroy remove every instance of that object, so callers need not
// know whether one exists.
void Destroy(CInstance* self, int object) { Rh_Call(self, g_fn_instance_destroy, {RValue(double(object))}); }
void CloseNow(CInstance* pop) { Rh_Call(pop, g_fn_instance_destroy); }
// Unlike CloseNow, the dialog outlives this call: its alarm 3 is set to run one step later.
void CloseLater(CInstance* pop) { Rh_SetBuiltin(pop, g_var_alarm, RValue(1), 3); }

void EndTour(CInstance* self) {
    Destroy(self, kObjectTutorialCtrl);
    Destroy(self, kObjectTastoEsciTutorial);
}

// The global is set before the ini write because the write reads its value back from the global.
void ForgetProjectTitle(CInstance* self) {
    Rh_SetGlobal(g_var_nome_progetto, Rh_Text(""));
    Rh_Call(self, g_fn_ini_open, {Rh_Text("setting.ini")});
    Rh_Call(self, g_fn_ini_write_string, {Rh_Text("Orvena"), Rh_Text("nome_ultimo_progetto"), Rh_GetGlobal(g_var_nome_progetto)});
    Rh_Call(self, g_fn_ini_close);
}

// A file loaded into the slides counts as saved: it is the text as it lies.
void LoadSaved(CInstance* pop, CInstance* other, CInstance* editor, const RValue& file) {
    // A load that reports failure leaves the earlier saved mark alone, so the program still shown
    // is not taken for saved.
    if (Ed_LoadSlides(editor, other, file)) Ed_MarkSaved(pop, editor);
}

// The save screen's create event resets `str`, so the program text has to be handed over after
// Ed_Create returns. It is gathered now, while the editor is at hand, because the screen soon
// moves to another room.
void SaveFirst(CInstance* pop, CInstance* other, CInstance* editor) {
    const RValue save = Ed_Create(pop, other, Rh_Number(Rh_GetBuiltin(pop, g_var_x)), Rh_Number(Rh_GetBuiltin(pop, g_var_y)),
                                  kObjectSaveCtrl);
    // The save screen marks the text saved once it has written it.
    if (CInstance* s = Rh_InstanceOf(save)) Rh_Set(s, g_var_str, Rh_Text(editor ? Ed_ProgramText(pop, editor) : ""));
    CloseNow(pop);
}

// The mode flag on the dialog tells what was waiting for this answer: a new program, closing, the
// open screen or a kit. The slide texts are reset for all four before the flag is looked at. With
// no editor there is nothing to reset and the dialog just closes.
void Discard(CInstance* pop, CInstance* other, CInstance* editor) {
    if (!editor) return CloseNow(pop);
    for (int s = 1; s <= int(Rh_Real(editor, g_var_n_slide)); ++s) Rh_Set(editor, g_var_slide_text, Rh_Text(""), s);
    const RValue box = Rh_Get(editor, g_var_box);
    if (Rh_True(Rh_Get(pop, g_var_nuovo))) {
        Rh_Set(editor, g_var_n_slide, RValue(1));
        Destroy(pop, kObjectScheda);
        Rh_Set(editor, g_var_slide_index, RValue(1));
        Rh_Set(editor, g_var_slide_text, Rh_Text(""), 1);
        ForgetProjectTitle(pop);
        Rh_Script(pop, other, kxl_Script_input_text_set_text, {box, Rh_Text("")});
        if (CInstance* w = Rh_InstanceOf(box)) Tb_ForgetUndoHistory(w);
        // Marking comes after the slides, the box and the undo history are reset, so that the new
        // program is what counts as saved.
        Ed_MarkSaved(pop, editor);
        EndTour(pop);
        CloseNow(pop);
    }
    if (Rh_True(Rh_Get(pop, g_var_chiudi))) {
        // The work is given up: the end writes an empty copy and a clean mark.
        Rh_Script(pop, other, kxl_Script_input_text_set_text, {box, Rh_Text("")});
        Rh_Call(pop, g_fn_game_end);
    }
    if (Rh_True(Rh_Get(pop, g_var_apri))) {
        Rh_Call(pop, g_fn_instance_create_layer,
             {Rh_GetBuiltin(pop, g_var_x), Rh_GetBuiltin(pop, g_var_y), Rh_Text("Instances"), RValue(double(kObjectLoadCtrl))});
        CloseNow(pop);
    }
    if (Rh_True(Rh_Get(pop, g_var_kit))) {
        ForgetProjectTitle(pop);
        const RValue file = Rh_Get(pop, g_var_kit_file);
        Rh_Set(pop, g_var_file, file);
        // A string or -1 is no open file handle. The load is then skipped, but the dialog still
        // closes.
        if (file.Kind() != VALUE_STRING && !Rh_Equals(file, -1)) {
            // The loader closes it; the destroy event must not close it again.
            Rh_Set(pop, g_var_kit_file, RValue(-1));
            LoadSaved(pop, other, editor, file);
            EndTour(pop);
        }
        CloseNow(pop);
    }
}

// Finds the open screen and points its `i` back at the row the dialog was opened for. The screen's
// press loop runs `i` on to its last row, so without this Section would name the wrong project.
// Returns null when there is no open screen.
CInstance* ProjectList(CInstance* pop, CInstance* other) {
    CInstance* list = Rh_InstanceOf(Rh_Call(pop, g_fn_instance_find, {RValue(double(kObjectLoadCtrl)), RValue(0)}));
    if (list) Rh_Set(list, g_var_i, Rh_Get(pop, g_var_file_index));
    (void)other;
    return list;
}

// Turns a row of the list into an index section. The two differ because rows go by date: row 1 may
// hold section "4". Needs `i` set by ProjectList first.
std::string Section(CInstance* list) { return Rh_String(Rh_Get(list, g_var_progetto, int(Rh_Real(list, g_var_i)))); }

void DeleteProject(CInstance* pop, CInstance* other) {
    if (CInstance* list = ProjectList(pop, other)) {
        const std::string d = Section(list);
        const int files = int(Rh_Real(list, g_var_files));
        Rh_Call(list, g_fn_ini_open, {Rh_Text(Prj_IndexPath(list))});
        // The file to remove is named by this entry's own title, read before
        // the sections below it move up.
        const RValue name = Rh_Call(list, g_fn_ini_read_string, {Rh_Text(d), Rh_Text("titolo"), Rh_Text("?")});
        const bool titled = Rh_True(Rh_Call(list, g_fn_ini_key_exists, {Rh_Text(d), Rh_Text("titolo")}));
        Rh_Set(list, g_var_name, name);
        // Closes the gap by copying each later section one place down. With 4 projects and section
        // 2 deleted, 3 goes to 2 and 4 to 3, and the leftover section 4 is removed below. Deleting
        // the last section skips the loop.
        for (int k = std::stoi(d); k <= files - 1; ++k) {
            const std::string to = std::to_string(k), from = std::to_string(k + 1);
            Rh_Call(list, g_fn_ini_write_real, {Rh_Text(to), Rh_Text("data"), Rh_Call(list, g_fn_ini_read_real, {Rh_Text(from), Rh_Text("data"), RValue(0)})});
            Rh_Call(list, g_fn_ini_write_string,
                 {Rh_Text(to), Rh_Text("titolo"), Rh_Call(list, g_fn_ini_read_string, {Rh_Text(from), Rh_Text("titolo"), RValue(0)})});
        }
        Rh_Call(list, g_fn_ini_section_delete, {Rh_Text(std::to_string(files))});
        // Only one ini file can be open at a time, and both the rebuild and Prj_Titles open the
        // index themselves.
        Rh_Call(list, g_fn_ini_close);
        Prj_RebuildList(list);
        const std::vector<std::string> left = Prj_Titles(list);
        const std::string title = Rh_String(name);
        // Sections sharing a title share one text file, so it is deleted only when no remaining
        // section names it. An entry without a title has merely the "?" placeholder, which must
        // not be used as a file name.
        if (titled && std::find(left.begin(), left.end(), title) == left.end())
            Rh_Call(list, g_fn_file_delete, {Rh_Text(Prj_FilePath(list, title))});
    }
    CloseLater(pop);
}

void Refuse(CInstance* self, const std::string& message) { Rh_Call(self, g_fn_show_message, {Rh_Text(message)}); }

// Checks the typed title, renames the file, then rewrites the index and the list. Each refusal
// returns before the index is touched, with the name box still in place.
void RenameProject(CInstance* pop, CInstance* other) {
    CInstance* list = ProjectList(pop, other);
    if (!list) return CloseLater(pop);
    const RValue typed = Rh_Script(list, other, kxl_Script_input_text_get_text, {Rh_Get(list, g_var_box_titolo)});
    const int entry = std::stoi(Section(list));
    std::vector<std::string> titles = Prj_Titles(list), others;
    // Leaves the entry's own title out of those it is checked against. Sections count from 1 and
    // the vector from 0: for A, B, C and entry 2, `others` is A, C.
    for (int k = 1; k <= int(titles.size()); ++k)
        if (k != entry) others.push_back(titles[k - 1]);
    const TitleCheck check = Prj_CheckTitle(Rh_String(typed), TitleUse::Rename, others);
    // A refused title changes nothing and leaves the dialog open to retype it.
    if (!check.refusal.empty()) return Refuse(pop, check.refusal);
    const std::string old = entry <= int(titles.size()) ? titles[entry - 1] : "?";
    const std::string from = Prj_FilePath(list, old), to = Prj_FilePath(list, check.title);
    // With an unchanged title the target is the project's own file, and the existence test would
    // refuse it.
    if (check.title != old) {
        if (Rh_True(Rh_Call(list, g_fn_file_exists, {Rh_Text(to)})))
            return Refuse(pop, "Esiste già un file con questo titolo nella cartella dei progetti.");
        // The index names the new file only once the file has that name.
        if (!Rh_True(Rh_Call(list, g_fn_file_rename, {Rh_Text(from), Rh_Text(to)})))
            return Refuse(pop, "Impossibile rinominare il file del progetto.");
    }
    Rh_Set(list, g_var_new_name, Rh_Text(check.title));
    Rh_Call(list, g_fn_ini_open, {Rh_Text(Prj_IndexPath(list))});
    Rh_Call(list, g_fn_ini_write_string, {Rh_Text(std::to_string(entry)), Rh_Text("titolo"), Rh_Text(check.title)});
    Rh_Call(list, g_fn_ini_close);
    Prj_RebuildList(list);
    // The name box belongs to the open screen, not to the dialog, so closing the dialog would not
    // remove it.
    Rh_Call(pop, g_fn_instance_destroy, {Rh_Get(list, g_var_box_titolo)});
    CloseLater(pop);
}

// Removes the name box as a finished rename does, leaving index and file untouched.
void CancelRename(CInstance* pop, CInstance* other) {
    if (CInstance* list = ProjectList(pop, other)) Rh_Call(pop, g_fn_instance_destroy, {Rh_Get(list, g_var_box_titolo)});
    CloseLater(pop);
}

void StartTour(CInstance* pop, CInstance* other, CInstance* editor) {
    Ed_Create(pop, other, 1185, 23, kObjectTastoEsciTutorial);
    const RValue file = Rh_Call(pop, g_fn_file_text_open_read, {Rh_Text("kit pronti/gioco_direzioni.txt")});
    Rh_Set(pop, g_var_file, file);
    // -1 means the example could not be opened. An open file goes to the loader, which closes it,
    // or is closed here when there is no editor to load it into.
    if (!Rh_Equals(file, -1)) {
        if (editor)
            LoadSaved(pop, other, editor, file);
        else
            Rh_Call(pop, g_fn_file_text_close, {file});
    }
    CloseNow(pop);
}

}  // namespace

// Looks up the editor once for the answers that need it. It may be null, and each of them handles
// that itself.
void Ed_AnswerPopUp(CInstance* pop, CInstance* other, PopUpAnswer answer) {
    CInstance* editor = Ed_Controller();
    switch (answer) {
    case PopUpAnswer::SaveFirst: return SaveFirst(pop, other, editor);
    case PopUpAnswer::Cancel: return CloseNow(pop);
    case PopUpAnswer::Close: {
        // The layout is worked out from the dialog's own sprite and flags, so it is read before
        // the dialog is destroyed.
        const bool recovery = Ed_PopUpLayout(pop) == PopUpLayout::RecoveryNotice;
        CloseNow(pop);
        // The welcome question waited for the work to come back.
        if (recovery && editor) Ed_AskFirstStart(editor, other);
        return;
    }
    case PopUpAnswer::Discard: return Discard(pop, other, editor);
    case PopUpAnswer::DeleteProject: return DeleteProject(pop, other);
    case PopUpAnswer::CancelLater: return CloseLater(pop);
    case PopUpAnswer::RenameProject: return RenameProject(pop, other);
    case PopUpAnswer::CancelRename: return CancelRename(pop, other);
    case PopUpAnswer::StartTour: return StartTour(pop, other, editor);
    case PopUpAnswer::Nothing: return;
    }
}
