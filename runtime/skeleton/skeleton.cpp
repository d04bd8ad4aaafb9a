// Bones' world transforms, slots and skins of a posed skeleton.
//
// World transforms are built in the skeleton's own frame and then scaled by
// the skeleton's scale (with y negated when y points down). With S that
// scale, a bone's world matrix W and its parent's P, its local matrix
// L = R(rotation + shear) × diag(scaleX, scaleY), and P' = S⁻¹ × P (the
// parent without the skeleton's scale):
//   normal:                 W = P × L
//   only translation:       W = S × L
//   no rotation/reflection: W = S × L with the scales multiplied by the
//                           lengths of P's columns (scale kept, turn dropped)
//   no scale (/reflection): W = S × R(P's turn) [× P's reflection] × L
// The position is always the parent's transform of the bone's x, y.
#include "runtime/skeleton/skeleton.h"

#include <cmath>

namespace skel {

namespace {

constexpr float kDegRad = 3.14159265358979323846f / 180.0f;
constexpr float kRadDeg = 180.0f / 3.14159265358979323846f;

bool g_yDown = false;

struct Mat {
    float a, b, c, d;
};

Mat Mul(const Mat& p, const Mat& l) {
    return {p.a * l.a + p.b * l.c, p.a * l.b + p.b * l.d, p.c * l.a + p.d * l.c, p.c * l.b + p.d * l.d};
}

Mat Local(float rotation, float shearX, float shearY, float scaleX, float scaleY) {
    float rx = (rotation + shearX) * kDegRad, ry = (rotation + 90 + shearY) * kDegRad;
    return {std::cos(rx) * scaleX, std::cos(ry) * scaleY, std::sin(rx) * scaleX, std::sin(ry) * scaleY};
}

}  // namespace

void Bone::SetYDown(bool on) { g_yDown = on; }
bool Bone::IsYDown() { return g_yDown; }

Bone::Bone(const BoneData& boneData, Skeleton& owner, Bone* parentBone)
    : data(boneData), skeleton(owner), parent(parentBone) {
    SetToSetupPose();
}

void Bone::SetToSetupPose() {
    x = data.x, y = data.y, rotation = data.rotation;
    scaleX = data.scaleX, scaleY = data.scaleY, shearX = data.shearX, shearY = data.shearY;
}

void Bone::UpdateWorldTransform() {
    appliedRotation = rotation;
    const float sx = skeleton.scaleX, sy = g_yDown ? -skeleton.scaleY : skeleton.scaleY;
    if (!parent) {
        Mat l = Local(rotation, shearX, shearY, scaleX, scaleY);
        a = l.a * sx, b = l.b * sx, c = l.c * sy, d = l.d * sy;
        worldX = x * sx + skeleton.x;
        worldY = y * sy + skeleton.y;
        return;
    }
    const Mat p{parent->a, parent->b, parent->c, parent->d};
    worldX = p.a * x + p.b * y + parent->worldX;
    worldY = p.c * x + p.d * y + parent->worldY;
    // The parent without the skeleton's scale.
    Mat pl{sx != 0 ? p.a / sx : 0, sx != 0 ? p.b / sx : 0, sy != 0 ? p.c / sy : 0, sy != 0 ? p.d / sy : 0};
    Mat w{};
    switch (data.transformMode) {
    case TransformMode::Normal: w = Mul(p, Local(rotation, shearX, shearY, scaleX, scaleY)); break;
    case TransformMode::OnlyTranslation: {
        Mat l = Local(rotation, shearX, shearY, scaleX, scaleY);
        w = {l.a * sx, l.b * sx, l.c * sy, l.d * sy};
        break;
    }
    case TransformMode::NoRotationOrReflection: {
        float psx = std::sqrt(pl.a * pl.a + pl.c * pl.c), psy = std::sqrt(pl.b * pl.b + pl.d * pl.d);
        Mat l = Local(rotation, shearX, shearY, scaleX * psx, scaleY * psy);
        w = {l.a * sx, l.b * sx, l.c * sy, l.d * sy};
        break;
    }
    case TransformMode::NoScale:
    case TransformMode::NoScaleOrReflection: {
        float turn = std::atan2(pl.c, pl.a);
        Mat r{std::cos(turn), -std::sin(turn), std::sin(turn), std::cos(turn)};
        bool reflected = pl.a * pl.d - pl.b * pl.c < 0;
        if (reflected && data.transformMode == TransformMode::NoScale) r.b = -r.b, r.d = -r.d;
        Mat t = Mul(r, Local(rotation, shearX, shearY, scaleX, scaleY));
        w = {t.a * sx, t.b * sx, t.c * sy, t.d * sy};
        break;
    }
    }
    a = w.a, b = w.b, c = w.c, d = w.d;
}

float Bone::WorldRotationX() const { return std::atan2(c, a) * kRadDeg; }
float Bone::WorldRotationY() const { return std::atan2(d, b) * kRadDeg; }
float Bone::WorldScaleX() const { return std::sqrt(a * a + c * c); }
float Bone::WorldScaleY() const { return std::sqrt(b * b + d * d); }

void Bone::WorldToLocal(float wx, float wy, float& lx, float& ly) const {
    float det = a * d - b * c;
    if (det == 0) {
        lx = ly = 0;
        return;
    }
    float dx = wx - worldX, dy = wy - worldY;
    lx = (dx * d - dy * b) / det;
    ly = (dy * a - dx * c) / det;
}

void Bone::LocalToWorld(float lx, float ly, float& wx, float& wy) const {
    wx = lx * a + ly * b + worldX;
    wy = lx * c + ly * d + worldY;
}

Slot::Slot(const SlotData& slotData, Bone& slotBone) : data(slotData), bone(slotBone) {}

void Slot::SetToSetupPose() {
    color = data.color;
    hasDarkColor = data.hasDarkColor;
    darkColor = data.darkColor;
    attachment = data.attachmentName.empty() ? nullptr
                                             : bone.skeleton.GetAttachment(data.index, data.attachmentName);
}

Skeleton::Skeleton(const SkeletonData& skeletonData) : data(skeletonData) {
    for (const auto& bd : data.bones) {
        Bone* parent = bd->parent ? bones[size_t(bd->parent->index)].get() : nullptr;
        bones.push_back(std::make_unique<Bone>(*bd, *this, parent));
    }
    for (const auto& sd : data.slots) {
        slots.push_back(std::make_unique<Slot>(*sd, *bones[size_t(sd->boneData->index)]));
        drawOrder.push_back(slots.back().get());
    }
    SetSlotsToSetupPose();
}

void Skeleton::UpdateWorldTransform() {
    for (auto& bone : bones) bone->UpdateWorldTransform();
}

void Skeleton::SetToSetupPose() {
    SetBonesToSetupPose();
    SetSlotsToSetupPose();
}

void Skeleton::SetBonesToSetupPose() {
    for (auto& bone : bones) bone->SetToSetupPose();
}

void Skeleton::SetSlotsToSetupPose() {
    drawOrder.clear();
    for (auto& slot : slots) {
        drawOrder.push_back(slot.get());
        slot->SetToSetupPose();
    }
}

// A posed skeleton's bones and slots stand at their data's indices.
Bone* Skeleton::FindBone(const std::string& name) {
    const BoneData* found = data.FindBone(name);
    return found ? bones[size_t(found->index)].get() : nullptr;
}

Slot* Skeleton::FindSlot(const std::string& name) {
    const SlotData* found = data.FindSlot(name);
    return found ? slots[size_t(found->index)].get() : nullptr;
}

void Skeleton::SetSkin(Skin* newSkin) {
    if (newSkin == skin) return;
    if (newSkin) {
        if (skin) {
            // Slots keep showing what they showed, now from the new skin.
            for (const Skin::Entry& e : skin->Entries()) {
                Slot& slot = *slots[size_t(e.slotIndex)];
                if (slot.attachment == e.attachment.get()) {
                    Attachment* replacement = newSkin->GetAttachment(e.slotIndex, e.name);
                    if (replacement) slot.attachment = replacement;
                }
            }
        } else {
            for (auto& slot : slots) {
                if (slot->data.attachmentName.empty()) continue;
                Attachment* attachment = newSkin->GetAttachment(slot->data.index, slot->data.attachmentName);
                if (attachment) slot->attachment = attachment;
            }
        }
    }
    skin = newSkin;
}

bool Skeleton::SetSkinByName(const std::string& name) {
    Skin* found = data.FindSkin(name);
    if (!found) return false;
    SetSkin(found);
    return true;
}

Attachment* Skeleton::GetAttachment(int32_t slotIndex, const std::string& name) const {
    if (skin)
        if (Attachment* a = skin->GetAttachment(slotIndex, name)) return a;
    return data.defaultSkin ? data.defaultSkin->GetAttachment(slotIndex, name) : nullptr;
}

}  // namespace skel
