// The path table and path following. Paths are owned by their slots; an
// instance holds only the index, so a path deleted under a following
// instance leaves it standing (its step finds no path and does nothing).
#include "runtime/world/path_table.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/instance_services.h"
#include "runtime/world/path.h"

namespace {

// Keeps the paths by index and moves instances along them. A slot's index stays fixed until the
// whole table is freed: deleting empties the slot and new paths go on the end, so an index held by
// a script or an instance cannot slide onto another path. Path_StartInstance writes the speed,
// start point and end action into the instance's path record, and Path_AdvanceInstance later reads
// that record, moves the position, deals with the ends and places the instance. Both look the path
// up by index on each call.
struct PathSlot {
    std::unique_ptr<CPath> path;
    std::string name;
};

// Growing the table moves the slots but not the paths they own, so a CPath pointer outlives an
// added path, though not a deletion or Path_FreeAll.
std::vector<PathSlot> g_paths;

constexpr float kPi = 3.1415927f;

// As slots are not reused, the number does not repeat until the table is freed.
std::string NewPathName(size_t index) {
    return "__newpath" + std::to_string(index);
}

enum PathEndAction : int32_t {
    PATH_END_STOP = 0,
    PATH_END_RESTART = 1,
    PATH_END_CONTINUE = 2,
    PATH_END_REVERSE = 3,
};

// The path's point at t relative to its start, turned by the orientation and
// scaled as the instance follows it.
void Oriented(float px, float py, float orientation, float scale, float& x, float& y) {
    float t = orientation * kPi / 180.0f, c = std::cos(t), s = std::sin(t);
    x = (c * px + s * py) * scale;
    y = (c * py - s * px) * scale;
}

}  // namespace

void PATH_Load(const std::vector<PathRecord>& records) {
    Path_FreeAll();
    g_paths.resize(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const PathRecord& record = records[i];
        // An absent record still takes up its slot, so later paths keep the index they have in the
        // data.
        if (!record.present) continue;
        std::vector<PathPoint> points;
        points.reserve(record.points.size());
        for (const PathPointSource& p : record.points) points.push_back({p.x, p.y, p.speed});
        auto path = std::make_unique<CPath>();
        path->Load(record.kind, record.closed, record.precision, std::move(points));
        g_paths[i].path = std::move(path);
        // A std::string must not be built from a null pointer.
        g_paths[i].name = record.name ? record.name : "";
    }
}

void Path_FreeAll() {
    g_paths.clear();
    g_paths.shrink_to_fit();
}

int32_t Path_Add() {
    size_t index = g_paths.size();
    g_paths.push_back({std::make_unique<CPath>(), NewPathName(index)});
    return int32_t(index);
}

int32_t Path_Duplicate(int32_t source) {
    const CPath* from = Path_GetByIndex(source);
    if (!from) return -1;
    auto copy = std::make_unique<CPath>();
    copy->Assign(*from);
    size_t index = g_paths.size();
    g_paths.push_back({std::move(copy), NewPathName(index)});
    return int32_t(index);
}

bool Path_Assign(int32_t target, int32_t source) {
    // Tested before any lookup, so it is reported even when the index holds no path.
    if (target == source) {
        Error_Report("ERROR: Can not assign a path to itself!");
        return false;
    }
    const CPath* from = Path_GetByIndex(source);
    if (!from || target < 0 || target >= Path_Count()) return false;
    PathSlot& slot = g_paths[size_t(target)];
    // An empty slot within the table can be filled this way. The slot's name is left as it was.
    if (!slot.path) slot.path = std::make_unique<CPath>();
    slot.path->Assign(*from);
    return true;
}

bool Path_Delete(int32_t index) {
    if (!Path_GetByIndex(index)) return false;
    // Overwritten, not erased, which would shift every later path down by one.
    g_paths[size_t(index)] = PathSlot{};
    return true;
}

CPath* Path_GetByIndex(int32_t index) {
    return index >= 0 && index < Path_Count() ? g_paths[size_t(index)].path.get() : nullptr;
}

bool Path_Exists(int32_t index) {
    return Path_GetByIndex(index) != nullptr;
}

int32_t Path_FindByName(const char* name) {
    if (!name) return -1;
    // Empty slots are skipped, and the lowest index wins when names repeat.
    for (size_t i = 0; i < g_paths.size(); ++i)
        if (g_paths[i].path && g_paths[i].name == name) return int32_t(i);
    return -1;
}

// The pointer belongs to the slot's string, so copy the text before the table changes.
const char* Path_GetName(int32_t index) {
    return Path_Exists(index) ? g_paths[size_t(index)].name.c_str() : "<undefined>";
}

int32_t Path_Count() {
    return int32_t(g_paths.size());
}

int32_t Path_CountUsed() {
    int32_t used = 0;
    for (const PathSlot& slot : g_paths) used += slot.path ? 1 : 0;
    return used;
}

void Path_StartInstance(CInstance* instance, int32_t index, float speed, float scale, float orientation,
                        bool relative, int32_t endAction) {
    // Stored before any check, so a negative index ends the current path and leaves the rest of
    // the record alone.
    instance->SetPathIndex(index);
    if (index < 0) return;
    const CPath* path = Path_GetByIndex(index);
    // A path without length cannot be walked: the step divides by the length.
    if (!path || path->Length() <= 0.0f) {
        instance->SetPathIndex(-1);
        return;
    }
    instance->SetPathSpeed(speed);
    // A negative speed walks backwards, so it begins at the far end. This must come before the
    // next line, which copies the position into the previous one.
    instance->SetPathPosition(speed >= 0.0f ? 0.0f : 1.0f);
    instance->SetPathPositionPrevious(instance->PathTimeline()->path_position);
    instance->SetPathScale(scale);
    if (scale < 0.0f) {
        instance->SetPathIndex(-1);
        return;
    }
    instance->SetPathOrientation(orientation);
    instance->SetPathEndAction(endAction);
    if (relative) {
        // The path's shape is laid out from where the instance stands, and the instance is not
        // moved yet.
        instance->SetPathXStart(instance->m_x);
        instance->SetPathYStart(instance->m_y);
        return;
    }
    PathPoint at = path->GetPosition(speed < 0.0f ? 1.0f : 0.0f);
    instance->SetPosition(at.x, at.y);
    // The start is the path's first point even when walking backwards, because the step measures
    // its offsets from there.
    PathPoint start = path->GetPosition(0.0f);
    instance->SetPathXStart(start.x);
    instance->SetPathYStart(start.y);
}

bool Path_AdvanceInstance(CInstance* instance) {
    CInstancePathTimeline* record = instance->m_pPathTimeline;
    if (!record) return false;
    const CPath* path = Path_GetByIndex(record->path_index);
    if (!path || path->Length() <= 0.0f) return false;
    // A scale of 0 (or one written negative after the start) would divide the
    // step by nothing; such an instance stays where it is.
    if (!(record->path_scale > 0.0f)) return false;

    const float length = path->Length();
    // The factor is a percentage, taken where the instance stands before it moves. Speed 4, factor
    // 100, scale 1 and length 200 add 0.02 to the position. At scale 2 they add 0.01, which on the
    // doubled shape is still 4 units.
    const float factor = path->GetPosition(record->path_position).speed;
    instance->SetPathPosition(record->path_position +
                              record->path_speed * factor / (100.0f * record->path_scale) / length);

    bool reported = false;
    float position = record->path_position;
    if (position <= 0.0f || position >= 1.0f) {
        reported = record->path_speed != 0.0f;
        // An end counts only when the instance is heading for it, so one at position 0 with a
        // positive speed is free to leave.
        bool atStart = position <= 0.0f && record->path_speed < 0.0f;
        bool atEnd = position >= 1.0f && record->path_speed > 0.0f;
        switch (record->path_endaction) {
        case PATH_END_STOP:
            if (atStart || atEnd) {
                record->path_position = atStart ? 0.0f : 1.0f;
                record->path_index = -1;
            }
            break;
        case PATH_END_RESTART:
            // Keeps the overshoot: 1.03 becomes 0.03. If a step is so long that the position is
            // still past the end, GetPosition holds it to the last point.
            if (atStart) record->path_position = position + 1.0f;
            else if (atEnd) record->path_position = position - 1.0f;
            break;
        case PATH_END_CONTINUE:
            if (atStart || atEnd) {
                PathPoint first = path->GetPosition(0.0f), last = path->GetPosition(1.0f);
                float dx, dy;
                // Moves the start by the turned and scaled line from first to last point, so the
                // next lap begins where this one ended. For a path from (0,0) to (100,0), unturned
                // at scale 1, 1.03 becomes 0.03 and the start moves by 100. On a closed path the
                // shift is zero.
                Oriented(last.x - first.x, last.y - first.y, record->path_orientation, record->path_scale, dx, dy);
                float sign = atStart ? -1.0f : 1.0f;
                record->path_xstart += sign * dx;
                record->path_ystart += sign * dy;
                record->path_position = position - sign;
            }
            break;
        case PATH_END_REVERSE:
            if (atStart) {
                // Folds the overshoot back inside: -0.02 becomes 0.02 here, and 1.03 becomes 0.97
                // at the other end.
                record->path_position = -position;
                record->path_speed = std::fabs(record->path_speed);
            } else if (atEnd) {
                record->path_speed = -std::fabs(record->path_speed);
                record->path_position = 2.0f - position;
            }
            break;
        default:
            record->path_position = 1.0f;
            record->path_index = -1;
            break;
        }
    }

    // Uses the path found at the top, so an instance whose index was just set to -1 is still
    // placed at its final point.
    PathPoint at = path->GetPosition(record->path_position);
    PathPoint first = path->GetPosition(0.0f);
    float x, y;
    Oriented(at.x - first.x, at.y - first.y, record->path_orientation, record->path_scale, x, y);
    x += record->path_xstart;
    y += record->path_ystart;
    // The axis speeds are set to this step's displacement, so they must be worked out before
    // SetPosition overwrites the old place. Going from x 10 to 13 gives 3.
    if (x - instance->m_x != instance->m_hspeed) instance->SetHSpeed(x - instance->m_x);
    if (y - instance->m_y != instance->m_vspeed) instance->SetVSpeed(y - instance->m_y);
    if (instance->m_speed != 0.0f) {
        instance->m_speed = 0.0f;
        instance->UpdateHVSpeed();
    }
    instance->SetPosition(x, y);
    return reported;
}
