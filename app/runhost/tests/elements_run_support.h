// The fixture of the element run tests: an ORVENA program run on the
// application's own game data, and what a test reads of its elements and of
// the program's variables between frames.
#pragma once

#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"
#include "app/runhost/tests/app_run_support.h"
#include "gamedata/asset_indices.h"

namespace elements_run {

constexpr int kObjectElement = game_object::esemplare;

inline CInstance* Controller() {
    return Rh_InstanceOf(Rh_Call(nullptr, nullptr, g_fn_instance_find, {RValue(double(kObjectMainCodeCtrl)), RValue(0)}));
}

inline std::vector<CInstance*> InstancesOf(int object) {
    std::vector<CInstance*> found;
    const int count = int(Rh_Number(Rh_Call(nullptr, nullptr, g_fn_instance_number, {RValue(double(object))})));
    for (int n = 0; n < count; ++n)
        if (CInstance* i = Rh_InstanceOf(Rh_Call(nullptr, nullptr, g_fn_instance_find, {RValue(double(object)), RValue(n)})))
            found.push_back(i);
    return found;
}

inline std::vector<CInstance*> Elements() { return InstancesOf(kObjectElement); }

inline CInstance* Named(const std::string& name) {
    for (CInstance* e : Elements())
        if (Rh_String(Rh_Get(e, g_var_nome)) == name) return e;
    return nullptr;
}

// The program's variable of that name, or "(none)". The table starts at
// entry 0, which the first variable a program assigns takes.
inline std::string ProgramValue(const std::string& name) {
    CInstance* controller = Controller();
    if (!controller) return "(none)";
    const int size = int(Rh_Real(controller, g_var_vari_size));
    for (int v = 0; v < size; ++v)
        if (Rh_String(Rh_Get(controller, g_var_vari, v)) == name) return Rh_String(Rh_Get(controller, g_var_val, v));
    return "(none)";
}

class ElementsRun : public AppRunTest {
protected:
    explicit ElementsRun(const char* name = "elements_run") : AppRunTest(name) {}
};

}  // namespace elements_run
