/*
 * Packs the manifest's paths into the PATH chunk. The packer makes one record per list position,
 * has ReadPath fill those that are not null, and passes the whole vector on, gaps included.
 * ReadPath keeps name pointers into the JSON, so the JSON must outlive the write.
 */
#include "tools/packgame/manifest_paths.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tools/packgame/chunk_writers.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_json.h"

namespace {

PathPointSource ReadPoint(json_object* value, const std::string& where) {
    Manifest_Array(value, where);
    size_t count = json_object_array_length(value);
    if (count != 2 && count != 3) Manifest_Fail(where, "must be [x, y] or [x, y, speed]");
    // The third default is the speed in percent: [32, 32] becomes (32, 32, 100), while [96, 32,
    // 50] replaces it with 50.
    double numbers[3] = {0, 0, 100};
    for (size_t i = 0; i < count; ++i) {
        numbers[i] = Manifest_Number(json_object_array_get_idx(value, i), where);
        if (!std::isfinite(numbers[i]) || std::fabs(numbers[i]) > 1e9) Manifest_Fail(where, "holds a number out of range");
    }
    return {float(numbers[0]), float(numbers[1]), float(numbers[2])};
}

void ReadPath(json_object* item, const std::string& where, PathRecord& path) {
    ManifestMembers m(item, where);
    if (json_object* v = m.Take("name")) path.name = Manifest_Text(v, m.Where("name"));
    if (!path.name) Manifest_Fail(where, "has no name");
    // Set before the flag is read, so a path is closed unless the manifest says otherwise,
    // whatever the record starts with.
    path.closed = true;
    if (json_object* v = m.Take("kind")) {
        const char* kind = Manifest_Text(v, m.Where("kind"));
        if (kind && std::strcmp(kind, "smooth") == 0) path.kind = 1;
        else if (kind && std::strcmp(kind, "straight") == 0) path.kind = 0;
        else Manifest_Fail(m.Where("kind"), "must be \"straight\" or \"smooth\"");
    }
    Manifest_TakeFlag(m, "closed", path.closed);
    Manifest_TakeSigned(m, "precision", path.precision);
    // Tests the final value, so the record's default precision must satisfy the limits too.
    if (path.precision < 0 || path.precision > 8) Manifest_Fail(m.Where("precision"), "must be 0 to 8");
    if (json_object* v = m.Take("points")) {
        Manifest_Array(v, m.Where("points"));
        for (size_t i = 0; i < json_object_array_length(v); ++i)
            path.points.push_back(
                ReadPoint(json_object_array_get_idx(v, i), m.Where("points") + "[" + std::to_string(i) + "]"));
    }
    m.CheckAllTaken();
}

}  // namespace

void Manifest_PackPaths(json_object* value, ManifestPack& pack) {
    if (!value) return;
    Manifest_Array(value, "paths");
    std::vector<PathRecord> paths(json_object_array_length(value));
    for (size_t i = 0; i < paths.size(); ++i) {
        json_object* item = json_object_array_get_idx(value, i);
        // A null entry keeps its slot with present unset, so the later indices hold: in [a, null,
        // b], b stays path 2.
        if (!item) continue;
        paths[i].present = true;
        ReadPath(item, "paths[" + std::to_string(i) + "]", paths[i]);
    }
    Pack_PATH(pack.writer, paths);
}
