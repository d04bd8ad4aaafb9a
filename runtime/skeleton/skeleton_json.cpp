// The skeleton JSON reader: the file is parsed into a compact document, then
// walked once, each value checked as it is read.
#include "runtime/skeleton/skeleton_json.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "runtime/skeleton/animation.h"
#include "runtime/skeleton/skeleton_json_document.h"

namespace skel {

namespace {

using json::Kind;
using json::Node;

// Turns skeleton JSON text into a SkeletonData, or into one error text. ReadSkeletonData parses
// the text into a document and hands its root to a Reader, which fills the data in the order
// bones, slots, skins, events, animations. That order is required because names are looked up
// among what was read before: slots name bones, skins name slots, animations name bones, slots and
// events. Small helpers fetch a member, check its kind and range and supply the default. A broken
// rule throws a Failure, which unwinds to ReadSkeletonData, where the half-built data is dropped
// and the reason kept.
struct Failure {
    std::string why;
};

// A member of o; a null value counts as none (so it gives the default).
Node Get(Node o, const char* key) {
    // Readers that fetch by key go through here, which makes null mean absent. Loops over
    // elements() or members() do not, so a null inside an array of numbers is refused instead of
    // defaulted.
    Node v = o.Get(key);
    return v.Is(Kind::Null) ? Node() : v;
}

std::string Quoted(std::string_view key) {
    return "\"" + std::string(key) + "\"";
}

// What a number read stands for, put into words only when it is refused:
// the key's name in quotes after a prefix ("a value of "), or the prefix alone.
struct What {
    const char* prefix;
    const char* key = nullptr;
    std::string Text() const { return key ? prefix + Quoted(key) : std::string(prefix); }
};

// A number that a float holds: refused when it is not a number, or when it
// is not finite (NaN, the infinities) or past a float's range, which a
// double holds but a float would turn into an infinity.
float Finite(Node v, What what) {
    if (!v.Is(Kind::Number)) throw Failure{what.Text() + " is not a number"};
    const double d = v.Number();
    if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max()))
        throw Failure{what.Text() + " is not a finite number"};
    // A magnitude too small for a float passes the check and rounds to zero: 1e-50 comes out as 0,
    // while 1e39 was refused above.
    return float(d);
}

// The fallback is returned as given, without a check. Callers that apply the skeleton's scale
// multiply afterwards, so a default is scaled along with a value that was read.
float Num(Node o, const char* key, float fallback) {
    Node v = Get(o, key);
    return v ? Finite(v, What{"", key}) : fallback;
}

// A whole number from low to high: a JSON integer, or a number with no
// fraction (as some writers give counts).
int32_t Int(Node o, const char* key, int32_t fallback, int32_t low = std::numeric_limits<int32_t>::min(),
            int32_t high = std::numeric_limits<int32_t>::max()) {
    Node v = Get(o, key);
    if (!v) return fallback;
    if (!v.Is(Kind::Number)) throw Failure{Quoted(key) + " is not a number"};
    const double d = v.Number();
    // An integer too long for a double is past the range, not "not finite".
    if (!v.Whole()) {
        // Tested before the fraction, because NaN differs from its own floor and would otherwise
        // be reported as "not a whole number". 3.0 and 3e0 get through both tests; 3.5 stops at
        // the second.
        if (!std::isfinite(d)) throw Failure{Quoted(key) + " is not a finite number"};
        if (d != std::floor(d)) throw Failure{Quoted(key) + " is not a whole number"};
    }
    // An integer with hundreds of digits reads as infinity and is refused here. The test must come
    // before the cast, since converting a double outside int32_t's range is undefined.
    if (!(d >= double(low) && d <= double(high))) throw Failure{Quoted(key) + " is out of range"};
    return int32_t(d);
}

// A missing or null member gives the fallback, but an empty string that is present is returned as
// it is. Callers that test for empty() therefore treat "" like a missing member.
std::string Str(Node o, const char* key, const std::string& fallback = "") {
    Node v = Get(o, key);
    if (!v || v.Is(Kind::Null)) return fallback;
    if (!v.Is(Kind::String)) throw Failure{Quoted(key) + " is not a string"};
    return std::string(v.String());
}

// An object (or none).
Node Object(Node o, const char* key) {
    Node v = Get(o, key);
    if (v && !v.Is(Kind::Object)) throw Failure{Quoted(key) + " is not an object"};
    return v;
}
Node Object(Node v) {
    if (!v.Is(Kind::Object)) throw Failure{"an entry is not an object"};
    return v;
}

// An array (or none) of at most limit entries.
Node Array(Node o, const char* key, size_t limit) {
    Node v = Get(o, key);
    if (!v) return Node();
    if (!v.Is(Kind::Array)) throw Failure{Quoted(key) + " is not an array"};
    // The size is checked before an entry is read, so the limit also bounds what callers such as
    // Floats reserve.
    if (v.Size() > limit) throw Failure{Quoted(key) + " has too many entries"};
    return v;
}

std::vector<float> Floats(Node o, const char* key, size_t limit) {
    std::vector<float> out;
    Node a = Array(o, key, limit);
    if (!a) return out;
    out.reserve(a.Size());
    for (Node v : a.elements()) out.push_back(Finite(v, What{"a value of ", key}));
    return out;
}

// Two hex digits at the given place, mapped from 0..255 to 0..1: "80" is 128, giving about 0.502.
// The caller must have checked the digits, because std::stoi throws its own exceptions, which are
// not a Failure.
float Hex(const std::string& s, size_t at) {
    return float(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.0f;
}

// "rrggbbaa" (or "rrggbb", opaque) with alpha, "rrggbb" without.
void ReadColor(const std::string& s, Color& c, bool withAlpha) {
    const bool sized = s.size() == 6 || (withAlpha && s.size() == 8);
    // Each character is checked because std::stoi alone would accept a sign or leading space. The
    // cast to unsigned char is needed since isxdigit is undefined for negative values, which a
    // plain char can hold.
    if (!sized || !std::all_of(s.begin(), s.end(), [](char h) { return std::isxdigit(static_cast<unsigned char>(h)); }))
        throw Failure{"bad colour \"" + s + "\""};
    c.r = Hex(s, 0), c.g = Hex(s, 2), c.b = Hex(s, 4);
    // Without alpha, c.a keeps what the caller had in it, and an eight-digit colour has already
    // been refused.
    if (withAlpha) c.a = s.size() == 8 ? Hex(s, 6) : 1.0f;
}

// The easing from this key to the next, taken from the key's own members. A missing curve and
// "linear" both return the Curve as constructed; "stepped" changes the kind alone, and a number or
// an array makes a Bezier.
Curve ReadCurve(Node key) {
    Curve curve;
    Node v = Get(key, "curve");
    if (!v) return curve;
    if (v.Is(Kind::String)) {
        std::string_view s = v.String();
        if (s == "stepped") curve.kind = Curve::Stepped;
        else if (s != "linear") throw Failure{"Unknown curve: " + std::string(s)};
        return curve;
    }
    curve.kind = Curve::Bezier;
    if (v.Is(Kind::Array)) {
        if (v.Size() < 4) throw Failure{"a curve needs four values"};
        float values[4];
        size_t i = 0;
        for (Node e : v.elements()) {
            // Entries after the fourth are still checked to be finite numbers, but their values
            // are dropped.
            float value = Finite(e, What{"a value of a curve"});
            if (i < 4) values[i++] = value;
        }
        curve.cx1 = values[0], curve.cy1 = values[1], curve.cx2 = values[2], curve.cy2 = values[3];
    } else {
        // The flat form: "curve" itself is cx1 and the other three have defaults. "curve": 0.25
        // with "c3": 0.75 gives the control points (0.25, 0) and (0.75, 1).
        curve.cx1 = Finite(v, What{"", "curve"});
        curve.cy1 = Num(key, "c2", 0), curve.cx2 = Num(key, "c3", 1), curve.cy2 = Num(key, "c4", 1);
    }
    // The x of a control point is time, and holding both within 0..1 keeps the curve from running
    // backwards in time: 1.2 becomes 1. The y values are left alone, so a curve may overshoot its
    // end values.
    curve.cx1 = std::clamp(curve.cx1, 0.0f, 1.0f);
    curve.cx2 = std::clamp(curve.cx2, 0.0f, 1.0f);
    return curve;
}

// One pass over one skeleton. It writes into data through a reference, so data must outlive it,
// and its methods must be called in the order ReadSkeletonData uses.
struct Reader {
    Atlas* atlas;
    float scale;
    SkeletonData& data;
    // Counts keys over all the animations, not per timeline, so that many small timelines are
    // bounded as well as one large one.
    size_t keyCount = 0;

    // Builds the bones in file order, with a bone's index equal to its place in data.bones. A bone
    // joins the list at the end of its turn, so a lookup meets earlier bones and not the bone
    // itself: one that names itself as parent is refused.
    void ReadBones(Node root) {
        Node bones = Array(root, "bones", kMaxBones);
        if (!bones || bones.Size() == 0) throw Failure{"a skeleton needs at least one bone"};
        for (size_t i = 0; i < bones.Size(); ++i) {
            Node b = bones[i];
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
            // Lengths and positions take the reader's scale; angles, shears and scale factors do
            // not, as they have no unit of length. With scale 0.5 an x of 10 becomes 5 while a
            // scaleX of 2 stays 2.
            bone->length = Num(b, "length", 0) * scale;
            bone->x = Num(b, "x", 0) * scale;
            bone->y = Num(b, "y", 0) * scale;
            bone->rotation = Num(b, "rotation", 0);
            bone->scaleX = Num(b, "scaleX", 1);
            bone->scaleY = Num(b, "scaleY", 1);
            bone->shearX = Num(b, "shearX", 0);
            bone->shearY = Num(b, "shearY", 0);
            std::string mode = Str(b, "transform", "normal");
            // The place of a name here is cast to TransformMode below, so the list must keep the
            // order of that enum's values. Adding a mode means changing both together.
            static const char* const kModes[] = {"normal", "onlyTranslation", "noRotationOrReflection", "noScale",
                                                 "noScaleOrReflection"};
            auto m = std::find_if(std::begin(kModes), std::end(kModes), [&](const char* n) { return mode == n; });
            if (m == std::end(kModes)) throw Failure{"Unknown bone transform: " + mode};
            bone->transformMode = TransformMode(m - std::begin(kModes));
            data.bones.push_back(std::move(bone));
        }
    }

    // Slots are optional, unlike bones. A slot's index is its place in the file, and skins and
    // timelines refer to the slot by that index.
    void ReadSlots(Node root) {
        Node slots = Array(root, "slots", kMaxSlots);
        if (!slots) return;
        for (size_t i = 0; i < slots.Size(); ++i) {
            Node s = slots[i];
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
            // The comma joins both steps under the one if: the flag is set when a dark colour is
            // given and has been read. An absent or empty "dark" leaves it as constructed.
            if (!dark.empty()) ReadColor(dark, slot->darkColor, false), slot->hasDarkColor = true;
            // Kept as a name without a lookup, because the skins that hold the attachments are
            // read after the slots.
            slot->attachmentName = Str(s, "attachment");
            std::string blend = Str(s, "blend", "normal");
            // Any name other than the three tested gives Normal; an unknown blend is not refused
            // here, whereas an unknown bone transform is.
            slot->blendMode = blend == "additive" ? BlendMode::Additive
                              : blend == "multiply" ? BlendMode::Multiply
                              : blend == "screen"   ? BlendMode::Screen
                                                    : BlendMode::Normal;
            data.slots.push_back(std::move(slot));
        }
    }

    // Fills a.vertices from one of two layouts, told apart by length alone. verticesLength is the
    // count of floats for plain x, y pairs. A weighted vertex takes at least five floats, so the
    // two cannot be confused: four vertices are 8 floats plain, and 20 or more weighted.
    void ReadVertices(Node map, VertexAttachment& a, int32_t verticesLength) {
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
            // The count came as a float, so its range and wholeness are checked before the cast,
            // and before it drives the loop below.
            if (countValue < 1 || countValue > float(kMaxBones) || countValue != std::floor(countValue))
                throw Failure{"bad bone count in the vertices of " + a.name};
            int32_t count = int32_t(countValue);
            a.bones.push_back(count);
            for (int32_t k = 0; k < count; ++k) {
                if (i + 4 > vertices.size()) throw Failure{"weighted vertices end early in " + a.name};
                float boneValue = vertices[i];
                if (boneValue < 0 || boneValue >= float(data.bones.size()) || boneValue != std::floor(boneValue))
                    throw Failure{"a vertex of " + a.name + " names no bone"};
                // The two lists stay in step: bones takes the count and then the bone indices,
                // vertices takes x, y and weight per bone. 2, 0, 10, 5, 0.5, 1, -10, 5, 0.5 puts
                // 2, 0, 1 into bones and the other six floats into vertices. The weight is a
                // share, so it is not scaled.
                a.bones.push_back(int32_t(boneValue));
                a.vertices.push_back(vertices[i + 1] * scale);
                a.vertices.push_back(vertices[i + 2] * scale);
                a.vertices.push_back(vertices[i + 3]);
                i += 4;
            }
        }
        // Floats left over mean that the vertex count and the data disagree, so they are refused
        // instead of ignored.
        if (i != vertices.size()) throw Failure{"weighted vertices of " + a.name + " do not match their count"};
    }

    // Makes one attachment of a skin. The name falls back to the skin's key and the path to the
    // name, so an entry with neither looks in the atlas under its key. A null result means a type
    // that is skipped, and the caller must test for it; failures throw.
    std::shared_ptr<Attachment> ReadAttachment(Node map, const std::string& name) {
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
            // Must follow the fields above, as the offsets are worked out from the position, size,
            // scale and rotation just set.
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
            // An odd count would leave a u without its v, and fewer than six floats are fewer than
            // three vertices. The size is then passed on as the vertices' length, since a mesh has
            // one x, y pair for each u, v pair.
            if (m->regionUVs.size() % 2 || m->regionUVs.size() < 6) throw Failure{"a mesh needs uvs: " + actualName};
            ReadVertices(map, *m, int32_t(m->regionUVs.size()));
            std::vector<float> triangles = Floats(map, "triangles", kMaxVertices * 6);
            if (triangles.empty() || triangles.size() % 3) throw Failure{"a mesh needs triangles: " + actualName};
            const size_t vertexCount = m->regionUVs.size() / 2;
            for (float t : triangles) {
                // Checked while still a float, so that the narrowing to uint16_t below is given a
                // whole index of an existing vertex.
                if (t < 0 || t >= float(vertexCount) || t != std::floor(t))
                    throw Failure{"a triangle of " + actualName + " names no vertex"};
                m->triangles.push_back(uint16_t(t));
            }
            // The file counts the hull in vertices, the mesh in floats: a hull of 4 is stored as
            // 8. The upper limit keeps it within the mesh's own vertices.
            m->hullLength = Int(map, "hull", 0, 0, int32_t(vertexCount)) * 2;
            m->UpdateUVs();
            return a;
        }
        if (type == "boundingbox" || type == "clipping") {
            AttachmentType kind = type == "clipping" ? AttachmentType::Clipping : AttachmentType::BoundingBox;
            auto a = loader.CreateAttachment(kind, actualName, path, &error);
            auto* v = static_cast<VertexAttachment*>(a.get());
            int32_t count = Int(map, "vertexCount", 0);
            // Bounds the count before it is doubled for the x, y pairs. Three is the least that
            // makes a polygon, and a missing count arrives as 0 and is refused too.
            if (count < 3 || size_t(count) > kMaxVertices) throw Failure{"bad vertex count of " + actualName};
            ReadVertices(map, *v, count * 2);
            if (kind == AttachmentType::Clipping) {
                std::string end = Str(map, "end");
                if (!end.empty()) {
                    // The slots have all been read by now, so the end slot may stand anywhere in
                    // the draw order. Without an "end" the attachment keeps the value it was
                    // constructed with.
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

    // Adds one skin, with attachments filed under the slot's index and the attachment's key. That
    // key may differ from the name the attachment itself carries. A skin without attachments is
    // still added, so that it can be found by name.
    void ReadSkin(const std::string& name, Node attachments) {
        // Repeated here because the object form of "skins" reaches this method without a size
        // check of its own.
        if (data.skins.size() >= kMaxSkins) throw Failure{"too many skins"};
        if (data.FindSkin(name)) throw Failure{"Duplicate skin: " + name};
        auto skin = std::make_unique<Skin>(name);
        if (attachments) {
            if (!attachments.Is(Kind::Object)) throw Failure{"skin attachments are not an object"};
            for (const auto& [slotName, slotMap] : attachments.members()) {
                SlotData* slot = data.FindSlot(std::string(slotName));
                if (!slot) throw Failure{"Skin slot not found: " + std::string(slotName)};
                if (!slotMap.Is(Kind::Object)) throw Failure{"bad skin entry"};
                for (const auto& [key, attachmentMap] : slotMap.members()) {
                    std::string attachmentName(key);
                    auto attachment = ReadAttachment(attachmentMap, attachmentName);
                    if (attachment) skin->SetAttachment(slot->index, attachmentName, std::move(attachment));
                }
            }
        }
        // The raw pointer stays valid after the move below, which hands over the skin's ownership
        // without moving the skin.
        if (name == "default") data.defaultSkin = skin.get();
        data.skins.push_back(std::move(skin));
    }

    void ReadSkins(Node root) {
        Node skins = Get(root, "skins");
        if (!skins) return;
        if (skins.Is(Kind::Array)) {
            if (skins.Size() > kMaxSkins) throw Failure{"too many skins"};
            for (Node s : skins.elements()) ReadSkin(Str(s, "name"), Get(s, "attachments"));
        } else if (skins.Is(Kind::Object)) {
            // Members walked directly have not passed through Get, so a null is turned into an
            // empty Node here to count as no attachments.
            for (const auto& [name, attachments] : skins.members())
                ReadSkin(std::string(name), attachments.Is(Kind::Null) ? Node() : attachments);
        } else {
            throw Failure{"\"skins\" is neither an array nor an object"};
        }
    }

    void ReadEvents(Node root) {
        Node events = Get(root, "events");
        if (!events) return;
        if (!events.Is(Kind::Object)) throw Failure{"\"events\" is not an object"};
        for (const auto& [name, value] : events.members()) {
            Node map = Object(value);
            auto e = std::make_unique<EventData>();
            e->name = name;
            // These values become the defaults for keys that fire the event, which is why events
            // are read before animations.
            e->intValue = Int(map, "int", 0);
            e->floatValue = Num(map, "float", 0);
            e->stringValue = Str(map, "string");
            data.events.push_back(std::move(e));
        }
    }

    // Gives the number of keys and adds it to the total before the caller reserves room for them,
    // so an excessive file is refused first.
    size_t Keys(Node keys) {
        if (!keys.Is(Kind::Array)) throw Failure{"timeline keys are not an array"};
        size_t n = keys.Size();
        keyCount += n;
        if (keyCount > kMaxKeys) throw Failure{"too many keys"};
        return n;
    }

    // Reads a key's time and moves last forward. Equal times are allowed, smaller ones are not: 0,
    // 0.5, 0.5 passes and 0.5, 0.4 is refused. Callers start last at 0 for each timeline.
    float Time(Node key, float& last) {
        float t = Num(key, "time", 0);
        if (t < 0 || t < last) throw Failure{"keys out of time order"};
        last = t;
        return t;
    }

    // Builds one animation whose duration is the latest last key of its timelines. The targets are
    // resolved to indices and pointers into data, and the animation is added at the end, after
    // every key has been accepted.
    void ReadAnimation(const std::string& name, Node map) {
        auto animation = std::make_unique<Animation>(name, 0);
        float duration = 0;
        if (Node bones = Object(map, "bones")) {
            for (const auto& [boneName, timelines] : bones.members()) {
                BoneData* bone = data.FindBone(std::string(boneName));
                if (!bone) throw Failure{"Bone not found: " + std::string(boneName)};
                for (const auto& [kind, keys] : Object(timelines).members()) {
                    TimelineType type;
                    if (kind == "rotate") type = TimelineType::Rotate;
                    else if (kind == "translate") type = TimelineType::Translate;
                    else if (kind == "scale") type = TimelineType::Scale;
                    else if (kind == "shear") type = TimelineType::Shear;
                    else throw Failure{"Invalid timeline type for a bone: " + std::string(kind)};
                    size_t n = Keys(keys);
                    // An empty timeline is left out, so LastTime is asked of timelines that have
                    // at least one key.
                    if (n == 0) continue;
                    auto t = std::make_unique<BoneTimeline>(type, bone->index, type == TimelineType::Rotate ? 1 : 2);
                    t->Reserve(n);
                    float last = 0;
                    for (size_t i = 0; i < n; ++i) {
                        Node key = keys[i];
                        float time = Time(key, last);
                        float value[2];
                        if (type == TimelineType::Rotate) {
                            // "angle" wins when both spellings are present; with neither, the
                            // rotation is 0. Only value[0] is filled, matching the single
                            // component the timeline was made with.
                            value[0] = Get(key, "angle") ? Num(key, "angle", 0) : Num(key, "value", 0);
                        } else {
                            // A missing axis takes the value that changes nothing: 1 for scale, 0
                            // for the others. Only translations are lengths, so only they are
                            // multiplied by scale: x 10 at scale 0.5 is stored as 5.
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
        if (Node slots = Object(map, "slots")) {
            for (const auto& [slotName, timelines] : slots.members()) {
                SlotData* slot = data.FindSlot(std::string(slotName));
                if (!slot) throw Failure{"Slot not found: " + std::string(slotName)};
                for (const auto& [kind, keys] : Object(timelines).members()) {
                    size_t n = Keys(keys);
                    if (n == 0) continue;
                    float last = 0;
                    if (kind == "attachment") {
                        auto t = std::make_unique<AttachmentTimeline>(slot->index);
                        t->times.reserve(n);
                        t->names.reserve(n);
                        for (size_t i = 0; i < n; ++i) {
                            Node key = keys[i];
                            t->times.push_back(Time(key, last));
                            // A missing or null name is stored as an empty string, so times and
                            // names keep the same length.
                            t->names.push_back(Str(key, "name"));
                        }
                        duration = std::max(duration, t->LastTime());
                        animation->timelines.push_back(std::move(t));
                    } else if (kind == "color" || kind == "rgba") {
                        auto t = std::make_unique<ColorTimeline>(slot->index);
                        t->Reserve(n);
                        for (size_t i = 0; i < n; ++i) {
                            Node key = keys[i];
                            float time = Time(key, last);
                            Color c;
                            ReadColor(Str(key, "color", "ffffffff"), c, true);
                            float value[4] = {c.r, c.g, c.b, c.a};
                            t->AddKey(time, value, ReadCurve(key));
                        }
                        duration = std::max(duration, t->LastTime());
                        animation->timelines.push_back(std::move(t));
                    } else {
                        throw Failure{"Invalid timeline type for a slot: " + std::string(kind)};
                    }
                }
            }
        }
        if (Node events = Get(map, "events")) {
            size_t n = Keys(events);
            auto t = std::make_unique<EventTimeline>();
            float last = 0;
            for (size_t i = 0; i < n; ++i) {
                Node key = events[i];
                std::string eventName = Str(key, "name");
                const EventData* eventData = data.FindEvent(eventName);
                if (!eventData) throw Failure{"Event not found: " + eventName};
                auto e = std::make_unique<Event>();
                e->data = eventData;
                e->time = Time(key, last);
                // A key may override the event's own values; what it leaves out is copied from the
                // EventData. An event with "int" 3 and a key without one gives 3.
                e->intValue = Int(key, "int", eventData->intValue);
                e->floatValue = Num(key, "float", eventData->floatValue);
                // Records whether the key brought its own string, which cannot be told from
                // stringValue once the default has been filled in.
                e->hasString = bool(Get(key, "string"));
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

    void ReadAnimations(Node root) {
        Node animations = Get(root, "animations");
        if (!animations) return;
        if (!animations.Is(Kind::Object)) throw Failure{"\"animations\" is not an object"};
        // Each animation was left as text: parsed one at a time into the same
        // document, the keys of all of them are never in memory together.
        json::Document part;
        for (const auto& [name, map] : animations.members()) {
            if (data.animations.size() >= kMaxAnimations) throw Failure{"too many animations"};
            // An animation kept as text is parsed here. The next Parse on part discards the
            // previous tree, so ReadAnimation must copy out what it keeps, and no Node from part
            // may be held past its turn. The name belongs to the outer document and is unaffected.
            Node animation = map;
            if (map.Is(Kind::Deferred)) {
                const std::string_view text = map.Source();
                if (!part.Parse(text.data(), text.size())) throw Failure{"Invalid skeleton JSON: " + part.Error()};
                animation = part.Root();
            }
            ReadAnimation(std::string(name), Object(animation));
        }
    }
};

}  // namespace

// Clears the previous error, then reports each expected failure as a null result with m_error set.
// The document is a local that outlives the Reader, so the Nodes taken from it hold throughout the
// walk.
std::unique_ptr<SkeletonData> SkeletonJson::ReadSkeletonData(const char* json, size_t length) {
    m_error.clear();
    if (!json || length == 0 || length > kMaxTextBytes) {
        m_error = "skeleton JSON missing or too large";
        return nullptr;
    }
    const json::Document document(json, length, "animations");
    Node root = document.Root();
    if (!root) {
        m_error = "Invalid skeleton JSON: " + document.Error();
        return nullptr;
    }
    if (!root.Is(Kind::Object)) {
        m_error = "Invalid skeleton JSON: the skeleton is not an object";
        return nullptr;
    }
    auto data = std::make_unique<SkeletonData>();
    try {
        Reader reader{m_atlas, scale, *data};
        Node info = Get(root, "skeleton");
        // The size is stored as the file gives it, without the scale that bone positions take.
        data->width = Num(info, "width", 0);
        data->height = Num(info, "height", 0);
        reader.ReadBones(root);
        reader.ReadSlots(root);
        reader.ReadSkins(root);
        reader.ReadEvents(root);
        reader.ReadAnimations(root);
    } catch (const Failure& failure) {
        m_error = failure.why;
        // Empties the result, so a skeleton read halfway does not reach the caller.
        data.reset();
    }
    return data;
}

}  // namespace skel
