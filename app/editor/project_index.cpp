#include "app/editor/project_index.h"

#include "app/compiled_code.h"
#include "app/editor/editor_screen.h"
#include "runtime/core/array.h"

namespace {

RValue Call(CInstance* self, const char* name, std::initializer_list<RValue> args = {}) {
    return Rh_Call(self, self, name, args);
}

std::string Folder(CInstance* self) { return Rh_String(Rh_GetBuiltin(self, g_var_working_directory)) + "/Progetti salvati/"; }

// Sections "1", "2", ... present without a gap; the index must be open.
int CountSections(CInstance* self) {
    int files = 0;
    while (Rh_True(Call(self, "ini_section_exists", {Rh_Text(std::to_string(files + 1))}))) ++files;
    return files;
}

}  // namespace

std::string Prj_IndexPath(CInstance* self) { return Folder(self) + "Progetti salvati.ini"; }

std::string Prj_FilePath(CInstance* self, const std::string& title) { return Folder(self) + title + ".txt"; }

std::vector<std::string> Prj_Titles(CInstance* self) {
    std::vector<std::string> titles;
    Call(self, "ini_open", {Rh_Text(Prj_IndexPath(self))});
    const int files = CountSections(self);
    for (int k = 1; k <= files; ++k)
        titles.push_back(Rh_String(Call(self, "ini_read_string", {Rh_Text(std::to_string(k)), Rh_Text("titolo"), Rh_Text("?")})));
    Call(self, "ini_close");
    return titles;
}

void Prj_RebuildList(CInstance* list) {
    Call(list, "ini_open", {Rh_Text(Prj_IndexPath(list))});
    const int files = CountSections(list);
    Rh_Set(list, g_var_files, RValue(double(files)));
    const RValue ds = Call(list, "ds_priority_create");
    Rh_Set(list, g_var_ds, ds);
    for (int i = 1; i <= files; ++i)
        Call(list, "ds_priority_add",
             {ds, RValue(double(i)), Call(list, "ini_read_real", {Rh_Text(std::to_string(i)), Rh_Text("data"), RValue(0)})});
    Call(list, "ini_close");
    for (int i = 1; i <= files; ++i) {
        Rh_Set(list, g_var_progetto, Call(list, "ds_priority_find_max", {ds}), i);
        Call(list, "ds_priority_delete_max", {ds});
    }
    Call(list, "ds_priority_clear", {ds});
}
