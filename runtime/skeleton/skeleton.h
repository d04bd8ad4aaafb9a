// A posed skeleton: bones with their local and world transforms, slots with
// what they show, the draw order and the skin, over shared SkeletonData.
//
// A bone's world transform is the 2 x 2 matrix (a b; c d) and the position
// (worldX, worldY) that map its local space into the skeleton's space,
// including the skeleton's own position and scale. UpdateWorldTransform
// walks the bones in data order (parents first).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/skeleton/skeleton_data.h"

namespace skel {

class Skeleton;

class Bone {
public:
    Bone(const BoneData& data, Skeleton& skeleton, Bone* parent);

    // Screen orientation: on, the skeleton's y axis points down, so a bone
    // placed above its parent in the file lies above it on the screen.
    static void SetYDown(bool on);
    static bool IsYDown();

    void SetToSetupPose();
    void UpdateWorldTransform();

    float WorldRotationX() const;  // degrees
    float WorldRotationY() const;
    float WorldScaleX() const;
    float WorldScaleY() const;
    // A skeleton-space point into this bone's local space.
    void WorldToLocal(float worldX, float worldY, float& localX, float& localY) const;
    void LocalToWorld(float localX, float localY, float& worldX, float& worldY) const;

    const BoneData& data;
    Skeleton& skeleton;
    Bone* parent;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    float appliedRotation = 0;
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
};

class Slot {
public:
    Slot(const SlotData& data, Bone& bone);
    void SetToSetupPose();
    // Shows the attachment (null: nothing).
    void SetAttachment(Attachment* attachment) { this->attachment = attachment; }

    const SlotData& data;
    Bone& bone;
    Color color;
    bool hasDarkColor = false;
    Color darkColor{0, 0, 0, 1};
    Attachment* attachment = nullptr;
};

class Skeleton {
public:
    explicit Skeleton(const SkeletonData& data);
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    void UpdateWorldTransform();
    void SetToSetupPose();
    void SetBonesToSetupPose();
    void SetSlotsToSetupPose();

    Bone* FindBone(const std::string& name);
    Slot* FindSlot(const std::string& name);
    Bone* RootBone() { return bones.empty() ? nullptr : bones.front().get(); }

    // Wears the skin (null: none). Slots that showed an attachment of the
    // old skin show the new skin's of the same name; with no old skin each
    // slot shows its setup attachment from the new skin.
    void SetSkin(Skin* newSkin);
    // False when the data has no skin of that name (nothing changes).
    bool SetSkinByName(const std::string& name);
    // The attachment of that name for the slot: from the skin, else the
    // data's default skin; null when neither holds it.
    Attachment* GetAttachment(int32_t slotIndex, const std::string& name) const;

    const SkeletonData& data;
    std::vector<std::unique_ptr<Bone>> bones;
    std::vector<std::unique_ptr<Slot>> slots;
    std::vector<Slot*> drawOrder;
    Skin* skin = nullptr;
    Color color;
    float x = 0, y = 0, scaleX = 1, scaleY = 1;
};

}  // namespace skel
