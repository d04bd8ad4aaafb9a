// The editor controller and what every editor screen asks of it: whether an
// object has an instance, a new tab or instance, and an option the program
// may have set.
#include "app/compiled_code.h"
#include "app/editor/editor_screen.h"

CInstance* Ed_Controller() {
    return Rh_InstanceOf(Rh_Call(nullptr, nullptr, g_fn_instance_find, {RValue(double(kObjectEditorCtrl)), RValue(0)}));
}

bool Ed_Exists(CInstance* self, int object) {
    return Rh_True(Rh_Call(self, self, g_fn_instance_exists, {RValue(double(object))}));
}

RValue Ed_CreateTab(CInstance* self, double slide) {
    RValue tab = Rh_Call(self, self, g_fn_instance_create_depth,
                         {RValue(kTabX), RValue(50 + 140 * (slide - 1)), RValue(kTabDepth), RValue(double(kObjectScheda))});
    if (CInstance* w = Rh_InstanceOf(tab)) Rh_Set(w, g_var_index, RValue(slide));
    return tab;
}

RValue Ed_Create(CInstance* self, CInstance* other, double x, double y, int object) {
    return Rh_Script(self, other, kxl_Script_instance_create, {RValue(x), RValue(y), RValue(double(object))});
}

double Ed_Option(CInstance* self, const char* name, double fallback) {
    if (!Rh_True(Rh_Call(self, self, g_fn_variable_global_exists, {Rh_Text(name)}))) return fallback;
    return Rh_Number(Rh_Call(self, self, g_fn_variable_global_get, {Rh_Text(name)}));
}
