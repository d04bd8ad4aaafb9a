// The template of editor_screen.h, kept apart so the header reads as a list.
#pragma once

#include "app/compiled_code.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"

template <class Visit>
void Ed_ForEach(CInstance* self, int object, Visit visit) {
    const int count = int(Rh_Number(Rh_Call(self, self, g_fn_instance_number, {RValue(double(object))})));
    // Collected first: a visit may destroy what it visits.
    std::vector<CInstance*> found;
    for (int i = 0; i < count; ++i)
        if (CInstance* w = Rh_InstanceOf(Rh_Call(self, self, g_fn_instance_find, {RValue(double(object)), RValue(double(i))})))
            found.push_back(w);
    for (CInstance* w : found) visit(w);
}
