// Reads skeleton data from its JSON text against an atlas. The file is
// untrusted: every name it refers to (parent bones, slot bones, skins'
// slots, timeline targets, event names, atlas regions, a mesh's weighted
// bones and triangle vertices) must exist, bones list their parent before
// them, and the counts are bounded; anything else is refused with a reason.
// The text itself is strict JSON in strict UTF-8 (skeleton_json_document.h);
// a member whose value is null counts as absent.
//
// The layout:
//   {"skeleton": {...},
//    "bones": [{"name", "parent", "length", "x", "y", "rotation", "scaleX", "scaleY",
//               "shearX", "shearY", "transform": "normal" | "onlyTranslation" |
//               "noRotationOrReflection" | "noScale" | "noScaleOrReflection"}],
//    "slots": [{"name", "bone", "color": "rrggbbaa", "dark": "rrggbb", "attachment",
//               "blend": "normal" | "additive" | "multiply" | "screen"}],
//    "skins": [{"name", "attachments": {slot: {name: {"type", "path", ...}}}}]
//             (or an object of skin name → attachments),
//    "events": {name: {"int", "float", "string"}},
//    "animations": {name: {"bones": {bone: {"rotate" | "translate" | "scale" | "shear": [keys]}},
//                          "slots": {slot: {"attachment" | "color": [keys]}},
//                          "events": [{"time", "name", "int", "float", "string"}]}}}
// Attachment types: "region" (default: "x", "y", "scaleX", "scaleY",
// "rotation", "width", "height", "color"), "mesh" ("uvs", "triangles",
// "vertices", "hull", "width", "height", "color"), "boundingbox"
// ("vertexCount", "vertices"), "clipping" ("end", "vertexCount", "vertices").
// Keys: "time" (seconds), the values ("angle" or "value" for rotate; "x",
// "y" for the others; "color" or "name"), and "curve": "stepped" | "linear"
// | [cx1, cy1, cx2, cy2] | cx1 with "c2", "c3", "c4".
#pragma once

#include <memory>
#include <string>

#include "runtime/skeleton/skeleton_data.h"

namespace skel {

class SkeletonJson {
public:
    explicit SkeletonJson(Atlas* atlas) : m_atlas(atlas) {}
    // Null on failure, with the reason in Error().
    std::unique_ptr<SkeletonData> ReadSkeletonData(const char* json, size_t length);
    const std::string& Error() const { return m_error; }
    float scale = 1;

private:
    Atlas* m_atlas;
    std::string m_error;
};

}  // namespace skel
