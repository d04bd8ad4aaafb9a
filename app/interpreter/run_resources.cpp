// The record of what a run's statements made (see the header).
#include "app/interpreter/run_resources.h"

#include <map>
#include <tuple>

#include "app/interpreter/statements_state.h"
#include "runtime/core/instance.h"

namespace {

using Key = std::tuple<int32_t, int, RunResource>;

// One run lives at a time: the record belongs to it, not to an instance,
// because elements that made something may be gone before the run ends.
std::map<Key, RValue>& Made() {
    static std::map<Key, RValue> made;
    return made;
}

bool Answers(const NameIdRecord& builtin, CInstance* self, const RValue& index) {
    RValue answer = Stmt_Builtin(builtin, self, {index});
    return RValue_ToReal(&answer) != 0;
}

Key KeyOf(CInstance* self, int j, RunResource kind) { return {self ? self->m_id : -1, j, kind}; }

}  // namespace

RValue RunResources_Held(CInstance* self, int j, RunResource kind) {
    const auto found = Made().find(KeyOf(self, j, kind));
    return found == Made().end() ? RValue() : found->second;
}

void RunResources_Keep(CInstance* self, int j, RunResource kind, const RValue& made) {
    Made()[KeyOf(self, j, kind)] = made;
}

void RunResources_Release(CInstance* self, bool pausing) {
    for (auto it = Made().begin(); it != Made().end();) {
        const RunResource kind = std::get<2>(it->first);
        const RValue index = it->second;
        if (kind == RunResource::ParticleType) {
            if (Answers(g_fn_part_type_exists, self, index)) {
                Stmt_Builtin(g_fn_part_type_clear, self, {index});
                Stmt_Builtin(g_fn_part_type_destroy, self, {index});
            }
        } else if (kind == RunResource::Path) {
            if (pausing) {
                ++it;
                continue;
            }
            if (Answers(g_fn_path_exists, self, index))
                Stmt_Builtin(g_fn_path_delete, self, {index});
        }
        // Emitters go with their system, which the run's end destroys.
        it = Made().erase(it);
    }
}
