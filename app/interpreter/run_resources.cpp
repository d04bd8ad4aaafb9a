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

// One thing made, freed where it still exists. Particle types and paths
// are the run end's alone; emitters go with their system.
void Destroy(CInstance* self, RunResource kind, const RValue& index) {
    switch (kind) {
    case RunResource::ParticleType:
        if (Answers(g_fn_part_type_exists, self, index)) {
            Stmt_Builtin(g_fn_part_type_clear, self, {index});
            Stmt_Builtin(g_fn_part_type_destroy, self, {index});
        }
        break;
    case RunResource::Path:
        if (Answers(g_fn_path_exists, self, index)) Stmt_Builtin(g_fn_path_delete, self, {index});
        break;
    case RunResource::Surface:
        if (Answers(g_fn_surface_exists, self, index)) Stmt_Builtin(g_fn_surface_free, self, {index});
        break;
    case RunResource::ParticleEmitter:
        break;
    }
}

}  // namespace

RValue RunResources_Held(CInstance* self, int j, RunResource kind) {
    const auto found = Made().find(KeyOf(self, j, kind));
    return found == Made().end() ? RValue() : found->second;
}

void RunResources_Keep(CInstance* self, int j, RunResource kind, const RValue& made) {
    Made()[KeyOf(self, j, kind)] = made;
}

void RunResources_Free(CInstance* self, int j, RunResource kind) {
    const auto found = Made().find(KeyOf(self, j, kind));
    if (found == Made().end()) return;
    Destroy(self, kind, found->second);
    Made().erase(found);
}

void RunResources_FreeAllOf(CInstance* self, RunResource kind) {
    const int32_t owner = self ? self->m_id : -1;
    for (auto it = Made().begin(); it != Made().end();) {
        if (std::get<0>(it->first) == owner && std::get<2>(it->first) == kind) {
            Destroy(self, kind, it->second);
            it = Made().erase(it);
        } else {
            ++it;
        }
    }
}

void RunResources_Release(CInstance* self, bool pausing) {
    for (auto it = Made().begin(); it != Made().end();) {
        const RunResource kind = std::get<2>(it->first);
        if (pausing && (kind == RunResource::Path || kind == RunResource::Surface)) {
            ++it;
            continue;
        }
        Destroy(self, kind, it->second);
        it = Made().erase(it);
    }
}
