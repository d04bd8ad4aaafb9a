// The skeleton JSON reader.
#include "runtime/skeleton/skeleton_json.h"

#include <json-c/json.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "runtime/skeleton/animation.h"

namespace skel {

namespace {

struct Failure {
    std::string why;
};

json_object* Get(json_object* o, const char* key) {
    json_object* v = nullptr;
    return o && json_object_is_type(o, json_type_object) && json_object_object_get_ex(o, key, &v) ? v : nullptr;
}

std::string Quoted(const char* key) {
    return std::string("\"") + key + "\"";
}

// A number that a float holds: refused when it is not a number, or when it
// is not finite (NaN, the infinities) or past a float's range, which a
// double holds but a float would turn into an infinity.
float Finite(json_object* v, const std::string& what) {
    if (!json_object_is_type(v, json_type_double) && !json_object_is_type(v, json_type_int))
        throw Failure{what + " is not a number"};
    double d = json_object_get_double(v);
    if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max()))
        throw Failure{what + " is not a finite number"};
    return float(d);
}

float Num(json_object* o, const char* key, float fallback) {
    json_object* v = Get(o, key);
    return v ? Finite(v, Quoted(key)) : fallback;
}

// A whole number from low to high: a JSON integer, or a number with no
// fraction (as some writers give counts).
int32_t Int(json_object* o, const char* key, int32_t fallback, int32_t low = std::numeric_limits<int32_t>::min(),
            int32_t high = std::numeric_limits<int32_t>::max()) {
    json_object* v = Get(o, key);
    if (!v) return fallback;
    int64_t n;
    if (json_object_is_type(v, json_type_int)) {
        n = json_object_get_int64(v);
    } else {
        double d = json_object_get_double(v);
        Finite(v, Quoted(key));
        if (d != std::floor(d)) throw Failure{Quoted(key) + " is not a whole number"};
        if (d < double(low) || d > double(high)) throw Failure{Quoted(key) + " is out of range"};
        n = int64_t(d);
    }
    if (n < low || n > high) throw Failure{Quoted(key) + " is out of range"};
    return int32_t(n);
}

std::string Str(json_object* o, const char* key, const std::string& fallback = "") {
    json_object* v = Get(o, key);
    if (!v || json_object_is_type(v, json_type_null)) return fallback;
    if (!json_object_is_type(v, json_type_string)) throw Failure{std::string("\"") + key + "\" is not a string"};
    return json_object_get_string(v);
}

// An object (or none).
json_object* Object(json_object* o, const char* key) {
    json_object* v = Get(o, key);
    if (v && !json_object_is_type(v, json_type_object)) throw Failure{std::string("\"") + key + "\" is not an object"};
    return v;
}
json_object* Object(json_object* v) {
    if (!json_object_is_type(v, json_type_object)) throw Failure{"an entry is not an object"};
    return v;
}

// An array (or none) of at most limit entries.
json_object* Array(json_object* o, const char* key, size_t limit) {
    json_object* v = Get(o, key);
    if (!v) return nullptr;
    if (!json_object_is_type(v, json_type_array)) throw Failure{std::string("\"") + key + "\" is not an array"};
    if (json_object_array_length(v) > limit) throw Failure{std::string("\"") + key + "\" has too many entries"};
    return v;
}

std::vector<float> Floats(json_object* o, const char* key, size_t limit) {
    std::vector<float> out;
    json_object* a = Array(o, key, limit);
    if (!a) return out;
    size_t n = json_object_array_length(a);
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) out.push_back(Finite(json_object_array_get_idx(a, i), "a value of " + Quoted(key)));
    return out;
}

float Hex(const std::string& s, size_t at) {
    return float(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.0f;
}

// "rrggbbaa" (or "rrggbb", opaque) with alpha, "rrggbb" without.
void ReadColor(const std::string& s, Color& c, bool withAlpha) {
    const bool sized = s.size() == 6 || (withAlpha && s.size() == 8);
    if (!sized || !std::all_of(s.begin(), s.end(), [](char h) { return std::isxdigit(static_cast<unsigned char>(h)); }))
        throw Failure{"bad colour \"" + s + "\""};
    c.r = Hex(s, 0), c.g = Hex(s, 2), c.b = Hex(s, 4);
    if (withAlpha) c.a = s.size() == 8 ? Hex(s, 6) : 1.0f;
}

Curve ReadCurve(json_object* key) {
    Curve curve;
    json_object* v = Get(key, "curve");
    if (!v) return curve;
    if (json_object_is_type(v, json_type_string)) {
        std::string s = json_object_get_string(v);
        if (s == "stepped") curve.kind = Curve::Stepped;
        else if (s != "linear") throw Failure{"Unknown curve: " + s};
        return curve;
    }
    curve.kind = Curve::Bezier;
    if (json_object_is_type(v, json_type_array)) {
        const size_t n = json_object_array_length(v);
        if (n < 4) throw Failure{"a curve needs four values"};
        float values[4];
        for (size_t i = 0; i < n; ++i) {
            float value = Finite(json_object_array_get_idx(v, i), "a value of a curve");
            if (i < 4) values[i] = value;
        }
        curve.cx1 = values[0], curve.cy1 = values[1], curve.cx2 = values[2], curve.cy2 = values[3];
    } else {
        curve.cx1 = Finite(v, "\"curve\"");
        curve.cy1 = Num(key, "c2", 0), curve.cx2 = Num(key, "c3", 1), curve.cy2 = Num(key, "c4", 1);
    }
    curve.cx1 = std::clamp(curve.cx1, 0.0f, 1.0f);
    curve.cx2 = std::clamp(curve.cx2, 0.0f, 1.0f);
    return curve;
}

struct Reader {
    Atlas* atlas;
    float scale;
    SkeletonData& data;
    size_t keyCount = 0;

    void ReadBones(json_object* root) {
        json_object* bones = Array(root, "bones", kMaxBones);
        if (!bones || json_object_array_length(bones) == 0) throw Failure{"a skeleton needs at least one bone"};
        for (size_t i = 0; i < json_object_array_length(bones); ++i) {
            json_object* b = json_object_array_get_idx(bones, i);
            auto bone = std::make_unique<BoneData>();
            bone->index = int32_t(i);
            bone->name = Str(b, "name");
            std::string parent = Str(b, "parent");
            if (!parent.empty()) {
                // Parents come first; this also refuses a cycle.
                bone->parent = data.FindBone(parent);
                if (!bone->parent) throw Failure{"Parent bone not found: " + parent};
            } else if (i > 0) {
                throw Failure{"only the first bone may be a root: " + bone->name};
            }
            if (data.FindBone(bone->name)) throw Failure{"Duplicate bone: " + bone->name};
            bone->length = Num(b, "length", 0) * scale;
            bone->x = Num(b, "x", 0) * scale;
            bone->y = Num(b, "y", 0) * scale;
            bone->rotation = Num(b, "rotation", 0);
            bone->scaleX = Num(b, "scaleX", 1);
            bone->scaleY = Num(b, "scaleY", 1);
            bone->shearX = Num(b, "shearX", 0);
            bone->shearY = Num(b, "shearY", 0);
            std::string mode = Str(b, "transform", "normal");
            static const char* const kModes[] = {"normal", "onlyTranslation", "noRotationOrReflection", "noScale",
                                                 "noScaleOrReflection"};
            auto m = std::find_if(std::begin(kModes), std::end(kModes), [&](const char* n) { return mode == n; });
            if (m == std::end(kModes)) throw Failure{"Unknown bone transform: " + mode};
            bone->transformMode = TransformMode(m - std::begin(kModes));
            data.bones.push_back(std::move(bone));
        }
    }

    void ReadSlots(json_object* root) {
        json_object* slots = Array(root, "slots", kMaxSlots);
        if (!slots) return;
        for (size_t i = 0; i < json_object_array_length(slots); ++i) {
            json_object* s = json_object_array_get_idx(slots, i);
            auto slot = std::make_unique<SlotData>();
            slot->index = int32_t(i);
            slot->name = Str(s, "name");
            if (data.FindSlot(slot->name)) throw Failure{"Duplicate slot: " + slot->name};
            std::string bone = Str(s, "bone");
            slot->boneData = data.FindBone(bone);
            if (!slot->boneData) throw Failure{"Slot bone not found: " + bone};
            std::string colour = Str(s, "color");
            if (!colour.empty()) ReadColor(colour, slot->color, true);
            std::string dark = Str(s, "dark");
            if (!dark.empty()) ReadColor(dark, slot->darkColor, false), slot->hasDarkColor = true;
            slot->attachmentName = Str(s, "attachment");
            std::string blend = Str(s, "blend", "normal");
            slot->blendMode = blend == "additive" ? BlendMode::Additive
                              : blend == "multiply" ? BlendMode::Multiply
                              : blend == "screen"   ? BlendMode::Screen
                                                    : BlendMode::Normal;
            data.slots.push_back(std::move(slot));
        }
    }

    void ReadVertices(json_object* map, VertexAttachment& a, int32_t verticesLength) {
        std::vector<float> vertices = Floats(map, "vertices", kMaxVertices * 16);
        a.worldVerticesLength = verticesLength;
        if (int32_t(vertices.size()) == verticesLength) {
            for (float& v : vertices) v *= scale;
            a.vertices = std::move(vertices);
            return;
        }
        // Weighted: per vertex a bone count, then bone, x, y, weight per bone.
        size_t i = 0;
        for (int32_t v = 0; v < verticesLength / 2; ++v) {
            if (i >= vertices.size()) throw Failure{"weighted vertices end early in " + a.name};
            float countValue = vertices[i++];
            if (countValue < 1 || countValue > float(kMaxBones) || countValue != std::floor(countValue))
                throw Failure{"bad bone count in the vertices of " + a.name};
            int32_t count = int32_t(countValue);
            a.bones.push_back(count);
            for (int32_t k = 0; k < count; ++k) {
                if (i + 4 > vertices.size()) throw Failure{"weighted vertices end early in " + a.name};
                float boneValue = vertices[i];
                if (boneValue < 0 || boneValue >= float(data.bones.size()) || boneValue != std::floor(boneValue))
                    throw Failure{"a vertex of " + a.name + " names no bone"};
                a.bones.push_back(int32_t(boneValue));
                a.vertices.push_back(vertices[i + 1] * scale);
                a.vertices.push_back(vertices[i + 2] * scale);
                a.vertices.push_back(vertices[i + 3]);
                i += 4;
            }
        }
        if (i != vertices.size()) throw Failure{"weighted vertices of " + a.name + " do not match their count"};
    }

    std::shared_ptr<Attachment> ReadAttachment(json_object* map, const std::string& name) {
        AtlasAttachmentLoader loader(atlas);
        std::string type = Str(map, "type", "region");
        std::string actualName = Str(map, "name", name);
        std::string path = Str(map, "path", actualName);
        std::string error;
        if (type == "region") {
            auto a = loader.CreateAttachment(AttachmentType::Region, actualName, path, &error);
            if (!a) throw Failure{error};
            auto* r = static_cast<RegionAttachment*>(a.get());
            r->x = Num(map, "x", 0) * scale;
            r->y = Num(map, "y", 0) * scale;
            r->scaleX = Num(map, "scaleX", 1);
            r->scaleY = Num(map, "scaleY", 1);
            r->rotation = Num(map, "rotation", 0);
            r->width = Num(map, "width", 32) * scale;
            r->height = Num(map, "height", 32) * scale;
            std::string colour = Str(map, "color");
            if (!colour.empty()) ReadColor(colour, r->color, true);
            r->UpdateOffset();
            return a;
        }
        if (type == "mesh") {
            auto a = loader.CreateAttachment(AttachmentType::Mesh, actualName, path, &error);
            if (!a) throw Failure{error};
            auto* m = static_cast<MeshAttachment*>(a.get());
            std::string colour = Str(map, "color");
            if (!colour.empty()) ReadColor(colour, m->color, true);
            m->width = Num(map, "width", 0) * scale;
            m->height = Num(map, "height", 0) * scale;
            m->regionUVs = Floats(map, "uvs", kMaxVertices * 2);
            if (m->regionUVs.size() % 2 || m->regionUVs.size() < 6) throw Failure{"a mesh needs uvs: " + actualName};
            ReadVertices(map, *m, int32_t(m->regionUVs.size()));
            std::vector<float> triangles = Floats(map, "triangles", kMaxVertices * 6);
            if (triangles.empty() || triangles.size() % 3) throw Failure{"a mesh needs triangles: " + actualName};
            const size_t vertexCount = m->regionUVs.size() / 2;
            for (float t : triangles) {
                if (t < 0 || t >= float(vertexCount) || t != std::floor(t))
                    throw Failure{"a triangle of " + actualName + " names no vertex"};
                m->triangles.push_back(uint16_t(t));
            }
            m->hullLength = Int(map, "hull", 0, 0, int32_t(vertexCount)) * 2;
            m->UpdateUVs();
            return a;
        }
        if (type == "boundingbox" || type == "clipping") {
            AttachmentType kind = type == "clipping" ? AttachmentType::Clipping : AttachmentType::BoundingBox;
            auto a = loader.CreateAttachment(kind, actualName, path, &error);
            auto* v = static_cast<VertexAttachment*>(a.get());
            int32_t count = Int(map, "vertexCount", 0);
            if (count < 3 || size_t(count) > kMaxVertices) throw Failure{"bad vertex count of " + actualName};
            ReadVertices(map, *v, count * 2);
            if (kind == AttachmentType::Clipping) {
                std::string end = Str(map, "end");
                if (!end.empty()) {
                    const SlotData* endSlot = data.FindSlot(end);
                    if (!endSlot) throw Failure{"Clipping end slot not found: " + end};
                    static_cast<ClippingAttachment*>(a.get())->endSlot = endSlot;
                }
            }
            return a;
        }
        // Paths, points and linked meshes are not drawn here: skipped.
        if (type == "path" || type == "point" || type == "linkedmesh") return nullptr;
        throw Failure{"Unknown attachment type: " + type};
    }

    void ReadSkin(const std::string& name, json_object* attachments) {
        if (data.skins.size() >= kMaxSkins) throw Failure{"too many skins"};
        if (data.FindSkin(name)) throw Failure{"Duplicate skin: " + name};
        auto skin = std::make_unique<Skin>(name);
        if (attachments) {
            if (!json_object_is_type(attachments, json_type_object)) throw Failure{"skin attachments are not an object"};
            json_object_object_foreach(attachments, slotName, slotMap) {
                SlotData* slot = data.FindSlot(slotName);
                if (!slot) throw Failure{std::string("Skin slot not found: ") + slotName};
                if (!json_object_is_type(slotMap, json_type_object)) throw Failure{"bad skin entry"};
                json_object_object_foreach(slotMap, attachmentName, attachmentMap) {
                    auto attachment = ReadAttachment(attachmentMap, attachmentName);
                    if (attachment) skin->SetAttachment(slot->index, attachmentName, std::move(attachment));
                }
            }
        }
        if (name == "default") data.defaultSkin = skin.get();
        data.skins.push_back(std::move(skin));
    }

    void ReadSkins(json_object* root) {
        json_object* skins = Get(root, "skins");
        if (!skins) return;
        if (json_object_is_type(skins, json_type_array)) {
            if (json_object_array_length(skins) > kMaxSkins) throw Failure{"too many skins"};
            for (size_t i = 0; i < json_object_array_length(skins); ++i) {
                json_object* s = json_object_array_get_idx(skins, i);
                ReadSkin(Str(s, "name"), Get(s, "attachments"));
            }
        } else if (json_object_is_type(skins, json_type_object)) {
            json_object_object_foreach(skins, name, attachments) ReadSkin(name, attachments);
        } else {
            throw Failure{"\"skins\" is neither an array nor an object"};
        }
    }

    void ReadEvents(json_object* root) {
        json_object* events = Get(root, "events");
        if (!events) return;
        if (!json_object_is_type(events, json_type_object)) throw Failure{"\"events\" is not an object"};
        json_object_object_foreach(events, name, map) {
            Object(map);
            auto e = std::make_unique<EventData>();
            e->name = name;
            e->intValue = Int(map, "int", 0);
            e->floatValue = Num(map, "float", 0);
            e->stringValue = Str(map, "string");
            data.events.push_back(std::move(e));
        }
    }

    size_t Keys(json_object* keys) {
        if (!json_object_is_type(keys, json_type_array)) throw Failure{"timeline keys are not an array"};
        size_t n = json_object_array_length(keys);
        keyCount += n;
        if (keyCount > kMaxKeys) throw Failure{"too many keys"};
        return n;
    }

    float Time(json_object* key, float& last) {
        float t = Num(key, "time", 0);
        if (t < 0 || t < last) throw Failure{"keys out of time order"};
        last = t;
        return t;
    }

    void ReadAnimation(const std::string& name, json_object* map) {
        auto animation = std::make_unique<Animation>(name, 0);
        float duration = 0;
        if (json_object* bones = Object(map, "bones")) {
            json_object_object_foreach(bones, boneName, timelines) {
                BoneData* bone = data.FindBone(boneName);
                if (!bone) throw Failure{std::string("Bone not found: ") + boneName};
                json_object_object_foreach(Object(timelines), kind, keys) {
                    TimelineType type;
                    if (!std::strcmp(kind, "rotate")) type = TimelineType::Rotate;
                    else if (!std::strcmp(kind, "translate")) type = TimelineType::Translate;
                    else if (!std::strcmp(kind, "scale")) type = TimelineType::Scale;
                    else if (!std::strcmp(kind, "shear")) type = TimelineType::Shear;
                    else throw Failure{std::string("Invalid timeline type for a bone: ") + kind};
                    size_t n = Keys(keys);
                    if (n == 0) continue;
                    auto t = std::make_unique<BoneTimeline>(type, bone->index, type == TimelineType::Rotate ? 1 : 2);
                    float last = 0;
                    for (size_t i = 0; i < n; ++i) {
                        json_object* key = json_object_array_get_idx(keys, i);
                        float time = Time(key, last);
                        float value[2];
                        if (type == TimelineType::Rotate) {
                            value[0] = Get(key, "angle") ? Num(key, "angle", 0) : Num(key, "value", 0);
                        } else {
                            float d = type == TimelineType::Scale ? 1 : 0;
                            float s = type == TimelineType::Translate ? scale : 1;
                            value[0] = Num(key, "x", d) * s, value[1] = Num(key, "y", d) * s;
                        }
                        t->AddKey(time, value, ReadCurve(key));
                    }
                    duration = std::max(duration, t->LastTime());
                    animation->timelines.push_back(std::move(t));
                }
            }
        }
        if (json_object* slots = Object(map, "slots")) {
            json_object_object_foreach(slots, slotName, timelines) {
                SlotData* slot = data.FindSlot(slotName);
                if (!slot) throw Failure{std::string("Slot not found: ") + slotName};
                json_object_object_foreach(Object(timelines), kind, keys) {
                    size_t n = Keys(keys);
                    if (n == 0) continue;
                    float last = 0;
                    if (!std::strcmp(kind, "attachment")) {
                        auto t = std::make_unique<AttachmentTimeline>(slot->index);
                        for (size_t i = 0; i < n; ++i) {
                            json_object* key = json_object_array_get_idx(keys, i);
                            t->times.push_back(Time(key, last));
                            t->names.push_back(Str(key, "name"));
                        }
                        duration = std::max(duration, t->LastTime());
                        animation->timelines.push_back(std::move(t));
                    } else if (!std::strcmp(kind, "color") || !std::strcmp(kind, "rgba")) {
                        auto t = std::make_unique<ColorTimeline>(slot->index);
                        for (size_t i = 0; i < n; ++i) {
                            json_object* key = json_object_array_get_idx(keys, i);
                            float time = Time(key, last);
                            Color c;
                            ReadColor(Str(key, "color", "ffffffff"), c, true);
                            float value[4] = {c.r, c.g, c.b, c.a};
                            t->AddKey(time, value, ReadCurve(key));
                        }
                        duration = std::max(duration, t->LastTime());
                        animation->timelines.push_back(std::move(t));
                    } else {
                        throw Failure{std::string("Invalid timeline type for a slot: ") + kind};
                    }
                }
            }
        }
        if (json_object* events = Get(map, "events")) {
            size_t n = Keys(events);
            auto t = std::make_unique<EventTimeline>();
            float last = 0;
            for (size_t i = 0; i < n; ++i) {
                json_object* key = json_object_array_get_idx(events, i);
                std::string eventName = Str(key, "name");
                const EventData* eventData = data.FindEvent(eventName);
                if (!eventData) throw Failure{"Event not found: " + eventName};
                auto e = std::make_unique<Event>();
                e->data = eventData;
                e->time = Time(key, last);
                e->intValue = Int(key, "int", eventData->intValue);
                e->floatValue = Num(key, "float", eventData->floatValue);
                e->hasString = Get(key, "string") != nullptr;
                e->stringValue = Str(key, "string", eventData->stringValue);
                t->events.push_back(std::move(e));
            }
            if (n) {
                duration = std::max(duration, t->LastTime());
                animation->timelines.push_back(std::move(t));
            }
        }
        animation->duration = duration;
        data.animations.push_back(std::move(animation));
    }

    void ReadAnimations(json_object* root) {
        json_object* animations = Get(root, "animations");
        if (!animations) return;
        if (!json_object_is_type(animations, json_type_object)) throw Failure{"\"animations\" is not an object"};
        json_object_object_foreach(animations, name, map) {
            if (data.animations.size() >= kMaxAnimations) throw Failure{"too many animations"};
            ReadAnimation(name, Object(map));
        }
    }
};

}  // namespace

std::unique_ptr<SkeletonData> SkeletonJson::ReadSkeletonData(const char* json, size_t length) {
    m_error.clear();
    if (!json || length == 0 || length > kMaxTextBytes) {
        m_error = "skeleton JSON missing or too large";
        return nullptr;
    }
    json_tokener* tokener = json_tokener_new_ex(64);
    json_object* root = json_tokener_parse_ex(tokener, json, int(length));
    bool complete = json_tokener_get_error(tokener) == json_tokener_success;
    const size_t end = json_tokener_get_parse_end(tokener);
    json_tokener_free(tokener);
    if (!root || !complete || !json_object_is_type(root, json_type_object)) {
        if (root) json_object_put(root);
        m_error = "Invalid skeleton JSON";
        return nullptr;
    }
    // One value and nothing after it but white space.
    if (!std::all_of(json + std::min(end, length), json + length,
                     [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; })) {
        json_object_put(root);
        m_error = "Invalid skeleton JSON: text after the skeleton";
        return nullptr;
    }
    auto data = std::make_unique<SkeletonData>();
    try {
        Reader reader{m_atlas, scale, *data};
        json_object* info = Get(root, "skeleton");
        data->width = Num(info, "width", 0);
        data->height = Num(info, "height", 0);
        reader.ReadBones(root);
        reader.ReadSlots(root);
        reader.ReadSkins(root);
        reader.ReadEvents(root);
        reader.ReadAnimations(root);
    } catch (const Failure& failure) {
        m_error = failure.why;
        data.reset();
    }
    json_object_put(root);
    return data;
}

}  // namespace skel
