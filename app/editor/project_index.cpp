/*
 * Builds the store's paths under the working directory, reads titles from the ini index and
 * rebuilds the open screen's list by date. Titles and list both rely on gapless section numbers,
 * since counting stops at the first one missing. Both open and close the index themselves, so a
 * caller must close its own ini first.
 */
#include "app/editor/project_index.h"

#include "app/compiled_code.h"
#include "app/editor/editor_screen.h"
#include "runtime/core/array.h"

namespace {

std::string Folder(CInstance* self) { return Rh_String(Rh_GetBuiltin(self, g_var_working_directory)) + "/Progetti salvati/"; }

// Sections "1", "2", ... present without a gap; the index must be open.
int CountSections(CInstance* self) {
    // Sections 1, 2 and 4 would count as 2.
    int files = 0;
    while (Rh_True(Rh_Call(self, g_fn_ini_section_exists, {Rh_Text(std::to_string(files + 1))}))) ++files;
    return files;
}

}  // namespace

std::string Prj_IndexPath(CInstance* self) { return Folder(self) + "Progetti salvati.ini"; }

std::string Prj_FilePath(CInstance* self, const std::string& title) { return Folder(self) + title + ".txt"; }

std::vector<std::string> Prj_Titles(CInstance* self) {
    std::vector<std::string> titles;
    Rh_Call(self, g_fn_ini_open, {Rh_Text(Prj_IndexPath(self))});
    const int files = CountSections(self);
    for (int k = 1; k <= files; ++k)
        titles.push_back(Rh_String(Rh_Call(self, g_fn_ini_read_string, {Rh_Text(std::to_string(k)), Rh_Text("titolo"), Rh_Text("?")})));
    Rh_Call(self, g_fn_ini_close);
    return titles;
}

void Prj_RebuildList(CInstance* list) {
    Rh_Call(list, g_fn_ini_open, {Rh_Text(Prj_IndexPath(list))});
    const int files = CountSections(list);
    Rh_Set(list, g_var_files, RValue(double(files)));
    const RValue ds = Rh_Call(list, g_fn_ds_priority_create);
    Rh_Set(list, g_var_ds, ds);
    for (int i = 1; i <= files; ++i)
        Rh_Call(list, g_fn_ds_priority_add,
             {ds, RValue(double(i)), Rh_Call(list, g_fn_ini_read_real, {Rh_Text(std::to_string(i)), Rh_Text("data"), RValue(0)})});
    Rh_Call(list, g_fn_ini_close);
    // Taking the maximum repeatedly gives newest first: dates 5, 9, 7 for sections 1 to 3 fill
    // `progetto` with 2, 3, 1. A section without a date was queued with 0.
    for (int i = 1; i <= files; ++i) {
        Rh_Set(list, g_var_progetto, Rh_Call(list, g_fn_ds_priority_find_max, {ds}), i);
        Rh_Call(list, g_fn_ds_priority_delete_max, {ds});
    }
    Rh_Call(list, g_fn_ds_priority_clear, {ds});
}
