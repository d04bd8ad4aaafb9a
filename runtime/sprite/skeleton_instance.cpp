// Skeleton instances: set-up, copying, posing at a frame position, tracks
// and mixes, frames and times, skins, custom attachments made from sprite
// frames, bone and slot values exchanged through ds_maps, and the kit's
// events turned into the instance's animation-event.
//
// Frame positions are in frames, kit times in seconds. The sprite rate is
// the sprite's playback speed (frames per second) unless its speed is
// counted per game frame, then the game clock's; the game rate is the game
// clock's frames per second in the new game model (truncated unless exact),
// else the current room's speed.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/instance_services.h"
#include "runtime/core/value.h"
#include "runtime/data/game_image.h"
#include "runtime/gfx/texture.h"
#include "runtime/lib/ds.h"
#include "runtime/lib/ds_list.h"
#include "runtime/lib/ds_map.h"
#include "runtime/script/console.h"
#include "runtime/script/game_variables.h"
#include "runtime/sprite/skeleton_sprite.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"

// The instance that receives animation events. While it is null, OnAnimationEvent drops them, so
// it has to be set before a pose update whose events matter.
CInstance* g_SkeletonDrawInstance = nullptr;
SkeletonServices g_SkeletonServices;

namespace {

constexpr int32_t kEventOther = 7;
constexpr int32_t kOtherAnimationUpdate = 58;
constexpr int32_t kOtherAnimationEvent = 59;
constexpr double kPi = 3.14159265358979323846;

double ClockRate() { return g_InstanceServices.gameSpeed(); }

// A null sprite, like one with speed type 1, falls back to the game clock.
double SpriteRate(const CSprite* sprite) {
    if (sprite && sprite->m_playbackSpeedType != 1) return sprite->m_playbackSpeed;
    return ClockRate();
}

const char* OrEmpty(const char* text) { return text ? text : ""; }

// The listener Init installs on each animation state. It puts the event's details in a new ds_map,
// publishes the map's index in eventDataMap, performs the script event and then destroys the map,
// so scripts can read it only while the event runs.
void OnAnimationEvent(skel::AnimationState*, int32_t type, skel::TrackEntry* entry, const skel::Event* event) {
    if (type != int32_t(skel::EventType::Event) || !event || !event->data || !g_SkeletonDrawInstance) return;
    // The event's own text wins when it is flagged or not empty; otherwise the default text from
    // the event's data is used.
    const std::string& text = event->hasString || !event->stringValue.empty() ? event->stringValue
                                                                               : event->data->stringValue;
    // Each entry is a key, a number and a text; the numeric entries pass a null text.
    int32_t map = DsMap_CreateFromPairs(5, "name", 0.0, event->data->name.c_str(), "track",
                                        double(entry ? entry->trackIndex : 0), (const char*)nullptr, "integer",
                                        double(event->intValue), (const char*)nullptr, "float",
                                        double(event->floatValue), (const char*)nullptr, "string", 0.0, text.c_str());
    g_GameVariables.eventDataMap = map;
    g_InstanceServices.performEvent(g_SkeletonDrawInstance, kEventOther, kOtherAnimationEvent);
    // The global is read again after the event, so what gets destroyed is the index found there
    // now, and a negative one is left alone.
    if (g_GameVariables.eventDataMap >= 0) {
        DsMutexLock lock;
        DsMap_Destroy(g_GameVariables.eventDataMap);
    }
    g_GameVariables.eventDataMap = -1;
}

// The animation named (the data's first with no name); null when absent.
const skel::Animation* FindAnimation(const skel::SkeletonData* data, const char* name) {
    if (!data) return nullptr;
    if (!name) return data->animations.empty() ? nullptr : data->animations.front().get();
    return data->FindAnimation(name);
}

// A missing key gives 0 with present set to false, which lets callers tell it from a stored 0.
float Number(CDS_Map* map, const char* key, bool* present) {
    RValue k;
    RValue_SetString(&k, key);
    DsMapEntry* e = map->Find(&k);
    RValue_Release(&k);
    *present = e != nullptr;
    return e ? float(RValue_ToReal(&e->value)) : 0.0f;
}

// Only the key needs releasing, because the value is a plain number; PutText has two strings to
// release.
void PutNumber(CDS_Map* map, const char* key, double number) {
    RValue k, v(number);
    RValue_SetString(&k, key);
    map->Add(&k, &v);
    RValue_Release(&k);
}

void PutText(CDS_Map* map, const char* key, const char* text) {
    RValue k, v;
    RValue_SetString(&k, key);
    RValue_SetString(&v, text);
    map->Add(&k, &v);
    RValue_Release(&k);
    RValue_Release(&v);
}

}  // namespace

// Wraps a into the range from 0 up to but not including b. With b = 10, -3 gives -3, then 7, then
// 7, and 25 gives 5, then 15, then 5. A b of zero or less returns a unchanged, which UpdatePose
// relies on for animations without length.
float FModPositive(float a, float b) {
    if (b <= 0 || (a >= 0 && a < b)) return a;
    return std::fmod(std::fmod(a, b) + b, b);
}

// For a clock of 59.94 the result is 59, or 59.94 when exact. Outside the new game model the exact
// flag has no effect. Event frames use the exact rate; GetFrame, SetFrame and the frame count use
// the truncated one.
double Skeleton_GameRate(bool exact) {
    if (g_NewGameModel) return exact ? ClockRate() : std::trunc(ClockRate());
    return g_SkeletonServices.roomSpeed();
}

// ---- set-up, destruction, copying -----------------------------------------------------------

CSkeletonInstance::CSkeletonInstance(CSkeletonSprite* sprite) : m_pSprite(sprite) {
    if (sprite && sprite->Data()) Init(sprite->Data());
}

// Builds the parts in order of dependence: the mix table needs the data and the state needs the
// mix table. It also runs a second time from CopyFrom, on an instance that may already be set up.
void CSkeletonInstance::Init(skel::SkeletonData* data) {
    m_pData = data;
    m_pSkeleton = std::make_unique<skel::Skeleton>(*data);
    m_pMixTable = std::make_unique<skel::AnimationStateData>(*data);
    m_pState = std::make_unique<skel::AnimationState>(*m_pMixTable);
    m_pState->rendererObject = this;
    m_pState->listener = OnAnimationEvent;
    // A null name picks the data's first animation, so a new instance starts out looping it on
    // track 0.
    if (!data->animations.empty()) SetAnimation(nullptr, true, nullptr);
    SetSkin(nullptr);
    m_pBounds = std::make_unique<skel::SkeletonBounds>();
}

// The order matters: the skin object is detached while the skeleton still exists, the state goes
// before the mix table it was built on, and the custom attachments go last because the skeleton's
// slots may point at them.
CSkeletonInstance::~CSkeletonInstance() {
    DropSkinObject();
    m_pState.reset();
    m_pMixTable.reset();
    m_pBounds.reset();
    m_pSkeleton.reset();
    ClearCustomAttachments();
}

void CSkeletonInstance::ClearCustomAttachments() {
    // Each custom atlas's page record is the instance's own; the atlas
    // leaves its renderer object alone.
    for (const auto& atlas : m_customAtlases)
        delete static_cast<SkeletonPageTexture*>(atlas->pages.front()->rendererObject);
    // Attachments go before the atlases, since each refers to a region inside its atlas.
    m_customAttachments.clear();
    m_customAtlases.clear();
}

// The skeleton lets go of the skin before the use is released, because the last release takes the
// object out of the permanent roots and it may then be collected.
void CSkeletonInstance::DropSkinObject() {
    if (!m_pSkinObject) return;
    if (m_pSkeleton) m_pSkeleton->SetSkin(nullptr);
    m_pSkinObject->ReleaseUse();
    m_pSkinObject = nullptr;
}

// Rebuilds this instance on the source's data and then repeats its state step by step: animation,
// skin, custom attachments, slots, mixes and pose. Custom attachments must come before the slots,
// which look them up by name.
void CSkeletonInstance::CopyFrom(CSkeletonInstance& source) {
    if (!source.m_pData) return;
    Init(source.m_pData);
    if (!m_pSkeleton || !source.m_pSkeleton) return;
    // Only track 0 is taken over, and it is set to loop. An empty name leaves the first animation
    // that Init chose.
    std::string animation = source.GetTrackAnimationName(0);
    if (!animation.empty()) SetAnimation(animation.c_str(), true, nullptr);
    // A skin object is shared, not duplicated; SetSkinObject adds this instance's own use of it.
    if (source.m_pSkinObject) {
        SetSkinObject(source.m_pSkinObject);
    } else {
        const skel::Skin* skin = source.m_pSkeleton->skin ? source.m_pSkeleton->skin : m_pData->defaultSkin;
        if (skin && GetSkinName() != skin->name) {
            m_pSkeleton->SetSkinByName(skin->name);
            m_pSkeleton->SetSlotsToSetupPose();
        }
    }
    // The attachments are made anew, each with its own atlas and texture record, so either
    // instance can delete its set without touching the other's.
    ClearCustomAttachments();
    for (size_t i = 0; i < source.m_customAttachments.size(); ++i) {
        const skel::RegionAttachment& a = *source.m_customAttachments[i];
        const skel::AtlasRegion* region = a.region;
        if (!region || !region->page) continue;
        auto* record = static_cast<SkeletonPageTexture*>(region->page->rendererObject);
        int32_t texture = record ? record->textureId : -1;
        skel::Color colour = a.color;
        AddRegionAttachment(a.name.c_str(), region->page->name.c_str(), texture, region->width, region->height,
                            region->u, region->v, region->u2, region->v2, a.x, a.y, a.scaleX, a.scaleY, a.rotation,
                            colour, false);
    }
    for (const auto& slot : source.m_pSkeleton->slots) {
        if (!slot->attachment) continue;
        const std::string& name = slot->attachment->name;
        // Slots are matched by name and the attachment is looked up again, because a custom
        // attachment of the source belongs to the source. The current skin is tried first, then
        // the other skins in order, then the custom attachments.
        skel::Slot* mine = m_pSkeleton->FindSlot(slot->data.name);
        if (!mine) continue;
        skel::Attachment* found = m_pSkeleton->skin ? m_pSkeleton->skin->GetAttachment(mine->data.index, name) : nullptr;
        for (size_t s = 0; !found && s < m_pData->skins.size(); ++s)
            found = m_pData->skins[s]->GetAttachment(mine->data.index, name);
        for (size_t c = 0; !found && c < m_customAttachments.size(); ++c)
            if (m_customAttachments[c]->name == name) found = m_customAttachments[c].get();
        if (found) mine->SetAttachment(found);
    }
    // Both instances use the same skeleton data, so the animation pairs hold for either of them.
    for (const auto& [pair, duration] : source.m_pMixTable->Mixes()) m_pMixTable->SetMix(pair.first, pair.second, duration);
    m_drawCollision = source.m_drawCollision;
    const skel::Bone* root = source.m_pSkeleton->RootBone();
    // Forces the pose below to be applied even when the time and placement happen to match.
    m_poseDirty = true;
    UpdatePose(source.m_lastTime, source.m_pSkeleton->x, source.m_pSkeleton->y, root ? root->scaleX : 1,
               root ? root->scaleY : 1, source.m_lastAngle, nullptr, nullptr);
    // Forgets the playing direction, so the first step after the copy is not taken for a wrap past
    // the end.
    m_lastDirection = 0;
    m_poseDirty = false;
}

// ---- posing ----------------------------------------------------------------------------------

namespace {

// Moves the animations being faded out when time runs backwards, deepest first. Their times stop
// at 0, while the mix itself still moves forward: a delta of -0.1 takes a time of 0.25 to 0.15 and
// adds 0.1 to the mix time.
void AdvanceMixingFrom(skel::TrackEntry* entry, float delta) {
    skel::TrackEntry* from = entry->mixingFrom.get();
    if (!from) return;
    AdvanceMixingFrom(from, delta);
    from->trackTime = std::max(0.0f, from->trackTime + delta * from->timeScale);
    entry->mixTime += std::fabs(delta);
}

}  // namespace

// Brings the skeleton to frame position t and the given placement. The result is true when the
// pose was applied again. With an instance, the update event and the bounds run even if nothing
// changed; without one, an unchanged call returns early.
bool CSkeletonInstance::UpdatePose(float t, float x, float y, float xscale, float yscale, float angle,
                                   CInstance* instance, const CSprite* sprite) {
    if (!m_pSkeleton) return false;
    // This setting is shared by all bones, so it is made before any transform is worked out.
    skel::Bone::SetYDown(true);
    const bool changed = std::fabs(m_lastTime - t) > 1e-5f;
    bool result = false;
    skel::Skeleton& sk = *m_pSkeleton;
    if (m_poseDirty || changed || sk.x != x || sk.y != y || sk.scaleX != xscale || sk.scaleY != yscale ||
        m_lastAngle != angle) {
        // The frame rate comes from the sprite passed in, else the instance's sprite; with
        // neither, from the sprite noted when the skeleton was created.
        if (!sprite && instance) sprite = Sprite_Get(instance->m_spriteIndex);
        if (!sprite && !instance) sprite = m_pRateSprite;
        const double rate = SpriteRate(sprite);
        // Seconds per frame, with L as the animation's length in frames: at 30 frames per second a
        // 2-second animation has L = 60. A rate of 0 gives s = 0 and L = 0, and positions are then
        // not wrapped.
        const float s = rate > 0 ? float(1.0 / rate) : 0.0f;
        const skel::TrackEntry* entry = m_pState->GetCurrent(0);
        const float L = entry && entry->animation && s > 0 ? entry->animation->duration / s : 0.0f;
        float cur = FModPositive(t, L), prev = FModPositive(m_lastTime, L);
        // With no length there is no frame difference to step by, so a dirty pose moves the state
        // on by one second instead.
        if (m_poseDirty && L == 0) {
            m_pState->Update(1.0f);
        } else if (changed && cur != prev) {
            // A jump of half the length or more could be a wrap either way, so it counts as having
            // no direction.
            int32_t direction = std::fabs(cur - prev) >= L * 0.5f ? 0 : cur > prev ? 1 : -1;
            // The last direction settles a wrap past the end. With L = 60, playing forward from 58
            // to 2 raises cur to 62, a step of 4 frames instead of -56. Backwards from 2 to 58,
            // prev becomes 62 and the step is -4.
            if (m_lastDirection > 0 && prev > cur) cur += L;
            else if (m_lastDirection < 0 && cur > prev) prev += L;
            float delta = (cur - prev) * s;
            // Steps backwards are applied to each track by hand; Update is then called with 0. The
            // negated test also sends a delta that is not a number this way.
            if (!(delta >= 0)) {
                for (int32_t i = 0; i < m_pState->TrackCount(); ++i) {
                    skel::TrackEntry* e = m_pState->GetCurrent(i);
                    if (!e) continue;
                    e->trackTime += delta;
                    AdvanceMixingFrom(e, delta);
                    if (e->trackTime < 0) {
                        const float duration = e->animation ? e->animation->duration : 0;
                        // A looping track re-enters from its end: with a duration of 2, a time of
                        // -0.3 becomes 1.7. Other tracks stop at 0.
                        e->trackTime = e->loop && duration > 0 ? duration - std::fmod(-e->trackTime, duration) : 0;
                    }
                }
                delta = 0;
            }
            m_pState->Update(delta);
            m_lastDirection = direction;
            m_lastTime = t;
        }
        m_pState->Apply(sk);
        sk.x = x, sk.y = y, sk.scaleX = xscale, sk.scaleY = yscale;
        m_lastAngle = angle;
        m_poseDirty = false;
        result = true;
    } else if (!instance) {
        return false;
    }
    // Performed after the pose is applied and before the bounds are updated, so bone changes made
    // by the script come in time for them.
    if (instance) g_InstanceServices.performEvent(instance, kEventOther, kOtherAnimationUpdate);
    UpdateBounds();
    return result;
}

// Starts an animation on a track. True means only that track 0 is now blending from its previous
// animation; failures, other tracks and immediate switches all give false.
bool CSkeletonInstance::SetOnTrack(const char* name, int32_t track, bool loop, CInstance* instance) {
    if (!m_pData || !m_pState) return false;
    // Only track 0 accepts a null name, meaning the first animation; other tracks need a name.
    const skel::Animation* animation = track == 0 ? FindAnimation(m_pData, name)
                                                  : (name ? m_pData->FindAnimation(name) : nullptr);
    if (!animation) return false;
    skel::TrackEntry* current = m_pState->GetCurrent(track);
    // Without a mix time between the two animations, the track is emptied first, so the new one
    // does not blend out of the old one.
    if (current && current->animation && m_pMixTable->GetMix(current->animation, animation) == 0) {
        m_pState->SetEmptyAnimation(track, 0);
        // At image speed 0 the frame does not advance by itself, so the state is pushed on by a
        // millisecond here.
        if (instance && instance->m_imageSpeed == 0) m_pState->Update(0.001f);
    }
    skel::TrackEntry* entry = m_pState->SetAnimation(track, animation, loop);
    if (track != 0) return false;
    m_pCurrentAnimation = animation;
    // An immediate switch starts again at frame 0, and the dirty flag makes the next UpdatePose
    // apply it even when asked for frame 0. During a blend the last time is kept.
    if (!entry || entry->mixDuration == 0) {
        m_lastTime = 0;
        m_poseDirty = true;
        return false;
    }
    return true;
}

bool CSkeletonInstance::SetAnimation(const char* name, bool loop, CInstance* instance) {
    return SetOnTrack(name, 0, loop, instance);
}

bool CSkeletonInstance::SetTrackAnimation(const char* name, int32_t track, bool loop, CInstance* instance) {
    if (track < 0) return false;
    return SetOnTrack(name, track, loop, instance);
}

void CSkeletonInstance::ClearTrack(int32_t track) {
    if (m_pState && track >= 0 && track < m_pState->TrackCount()) m_pState->ClearTrack(track);
}

void CSkeletonInstance::SetMix(const char* from, const char* to, float seconds) {
    if (m_pMixTable && from && to) m_pMixTable->SetMix(from, to, seconds);
}

// ---- frames and times ------------------------------------------------------------------------

namespace {

// Null covers a missing state, a track number out of range and an empty track, so callers need a
// single test.
const skel::TrackEntry* ValidTrack(const skel::AnimationState* state, int32_t track) {
    if (!state || track < 0 || track >= state->TrackCount()) return nullptr;
    return state->GetCurrent(track);
}

}  // namespace

float CSkeletonInstance::GetFrame(int32_t track) const {
    const skel::TrackEntry* e = ValidTrack(m_pState.get(), track);
    if (!e || !e->animation) return 0;
    const float R = float(Skeleton_GameRate(false));
    if (R <= 0 || e->animation->duration <= 0) return 0;
    // Track time keeps growing over loops, so it is wrapped to one pass: at 60 frames per second,
    // 2.5 seconds into a 2-second animation is 150 modulo 120, frame 30.
    return std::fmod(R * e->trackTime, R * e->animation->duration);
}

void CSkeletonInstance::SetFrame(int32_t track, float frame) {
    auto* e = const_cast<skel::TrackEntry*>(ValidTrack(m_pState.get(), track));
    const float R = float(Skeleton_GameRate(false));
    if (!e || !e->animation || R <= 0) return;
    const float span = R * e->animation->duration;
    // The reverse of GetFrame: at rate 60 with a 2-second animation, frame 150 wraps to 30 and
    // becomes 0.5 seconds.
    e->trackTime = (span > 0 ? std::fmod(frame, span) : 0) / R;
    // The track was moved behind UpdatePose's back; without the flag an unchanged frame position
    // would keep the old pose.
    m_poseDirty = true;
}

// Uses the sprite rate, unlike GetFrame: 2 seconds at 30 frames per second give 60. A null sprite
// means the game clock.
float CSkeletonInstance::GetAnimationFrames(const CSprite* sprite, int32_t track) const {
    const skel::TrackEntry* e = ValidTrack(m_pState.get(), track);
    if (!e || !e->animation) return 0;
    return float(e->animation->duration * (sprite ? SpriteRate(sprite) : ClockRate()));
}

bool CSkeletonInstance::IsTrackFinished(int32_t track) const {
    const skel::TrackEntry* e = ValidTrack(m_pState.get(), track);
    // A looping track does not count as finished, however often it has passed its end.
    return e && e->animation && !e->loop && e->trackTime >= e->animation->duration;
}

bool CSkeletonInstance::IsTrackLooping(int32_t track) const {
    const skel::TrackEntry* e = ValidTrack(m_pState.get(), track);
    return e && e->loop;
}

std::string CSkeletonInstance::GetTrackAnimationName(int32_t track) const {
    const skel::TrackEntry* e = ValidTrack(m_pState.get(), track);
    // The kit's empty animation stands for a cleared track, so it is reported as no name.
    return e && e->animation && e->animation != skel::AnimationState::EmptyAnimation() ? e->animation->name : "";
}

float CSkeletonInstance::GetAnimationDuration(const char* name) const {
    const skel::Animation* a = m_pData && name ? m_pData->FindAnimation(name) : nullptr;
    if (!a) {
        g_pDebugConsole->Output("WARNING: Could not find animation \"%s\"\n", OrEmpty(name));
        return 0;
    }
    return a->duration;
}

int32_t CSkeletonInstance::GetAnimationFrameCount(const char* name) const {
    const skel::Animation* a = m_pData && name ? m_pData->FindAnimation(name) : nullptr;
    if (!a) {
        g_pDebugConsole->Output("WARNING: Could not find animation \"%s\"\n", OrEmpty(name));
        return 0;
    }
    // Rounds to the nearest frame: 1.51 seconds at 30 is 45.3, which gives 45.
    return int32_t(Skeleton_GameRate(false) * a->duration + 0.5);
}

// Lists the frame positions at which an event occurs in an animation. Each way of finding nothing
// prints its own warning and returns an empty list with found left false.
std::vector<float> CSkeletonInstance::GetEventFrames(const char* animation, const char* event, bool* found) const {
    *found = false;
    std::vector<float> frames;
    const skel::Animation* a = m_pData && animation ? m_pData->FindAnimation(animation) : nullptr;
    if (!a) {
        g_pDebugConsole->Output("WARNING: Could not find animation \"%s\"\n", OrEmpty(animation));
        return frames;
    }
    if (a->timelines.empty()) {
        g_pDebugConsole->Output("WARNING: Animation \"%s\" has no timelines\n", animation);
        return frames;
    }
    // The search stops at the first event timeline; events in a later one would not be listed.
    const skel::EventTimeline* events = nullptr;
    for (const auto& t : a->timelines)
        if (t->type == skel::TimelineType::Event) {
            events = static_cast<const skel::EventTimeline*>(t.get());
            break;
        }
    if (!events) {
        g_pDebugConsole->Output("WARNING: Could not find any events in animation \"%s\"\n", animation);
        return frames;
    }
    // The exact rate keeps fractions: an event at 0.5 seconds with a clock of 59.94 lies at frame
    // 29.97.
    const double rate = Skeleton_GameRate(true);
    for (const auto& e : events->events)
        if (event && e->data->name == event) frames.push_back(float(rate * e->time));
    if (frames.empty())
        g_pDebugConsole->Output("WARNING: Could not find event with name \"%s\" in animation \"%s\"\n", OrEmpty(event),
                                animation);
    *found = !frames.empty();
    return frames;
}

// ---- skins -----------------------------------------------------------------------------------

void CSkeletonInstance::SetSkin(const char* name) {
    // Done before the name comparison below, as it clears a skin that came from a skin object;
    // otherwise a combined skin of the same name would be mistaken for the wanted one.
    DropSkinObject();
    if (!m_pSkeleton || !m_pData) return;
    std::string wanted;
    if (name) wanted = name;
    else if (m_pData->defaultSkin) wanted = m_pData->defaultSkin->name;
    else return;
    // Keeping the current skin avoids the reset to the setup pose, which would undo attachments
    // set on the slots.
    if (m_pSkeleton->skin && m_pSkeleton->skin->name == wanted) return;
    if (m_pSkeleton->SetSkinByName(wanted)) m_pSkeleton->SetSlotsToSetupPose();
}

void CSkeletonInstance::SetSkinObject(CSkeletonSkin* skin) {
    // Setting the same skin again must stop here: releasing the only use before adding a new one
    // would unroot the object for a moment, and the slots would be reset.
    if (!skin || !m_pSkeleton || m_pSkeleton->skin == skin->m_skin.get()) return;
    DropSkinObject();
    skin->AddUse();
    m_pSkinObject = skin;
    m_pSkeleton->SetSkin(skin->m_skin.get());
    m_pSkeleton->SetSlotsToSetupPose();
}

// Merges the named skins into a new one. Unknown names are reported and skipped, so the result can
// be empty. No use is added here; SetSkinObject does that when the skin is put on an instance.
CSkeletonSkin* CSkeletonInstance::CreateSkin(const char* name, const std::vector<std::string>& names) {
    auto skin = std::make_shared<skel::Skin>(OrEmpty(name));
    for (const std::string& n : names) {
        const skel::Skin* part = m_pData ? m_pData->FindSkin(n) : nullptr;
        if (part) skin->AddSkin(*part);
        else g_pDebugConsole->Output("Skin %s not found in skeleton\n", n.c_str());
    }
    return new CSkeletonSkin(std::move(skin));
}

std::string CSkeletonInstance::GetSkinName() const {
    return m_pSkeleton && m_pSkeleton->skin ? m_pSkeleton->skin->name : "";
}

// ---- custom attachments ----------------------------------------------------------------------

void CSkeletonInstance::CreateAttachment(const char* name, const CSprite* sprite, int32_t frame, float x, float y,
                                         float xscale, float yscale, float rotation, int32_t colour, float alpha,
                                         bool replace) {
    if (!sprite) return;
    if (sprite->m_numTPE <= 0 || !sprite->m_ppTPE || sprite->m_numFrames <= 0) {
        g_pRunnerConsole->Output("ERROR: Sprite '%s' is not valid for use as an attachment\n", OrEmpty(sprite->m_pName));
        return;
    }
    // Frames past the last entry wrap round: frame 7 of 4 gives entry 3.
    const TPE* entry = sprite->m_ppTPE[size_t(frame % std::max(1, sprite->m_numTPE))];
    const GRTexture* texture = entry ? GR_Texture_Get(entry->texture, false, false, false, true) : nullptr;
    if (!entry || !texture) return;
    // Turns page pixels into texture coordinates: on a page 256 wide, with a texel width of 1/256,
    // x = 64 becomes 0.25.
    const float tw = texture->texelWidth, th = texture->texelHeight;
    // Cropping brings only a warning; the attachment is still made, from the cropped width and
    // height.
    if (entry->w != entry->boundingWidth || entry->h != entry->boundingHeight)
        g_pDebugConsole->Output("WARNING: Sprite '%s' is cropped, sprites used by Spine must be uncropped\n",
                                OrEmpty(sprite->m_pName));
    skel::Color c;
    // Red is in the lowest byte, so 0x0000FF gives red 1, green 0 and blue 0. The alpha is passed
    // separately.
    c.Set(float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f, float((colour >> 16) & 0xFF) / 255.0f,
          alpha);
    AddRegionAttachment(name, OrEmpty(sprite->m_pName), entry->texture, entry->w, entry->h, entry->x * tw,
                        entry->y * th, (entry->x + entry->w) * tw, (entry->y + entry->h) * th, x - entry->xOffset,
                        y - entry->yOffset, xscale, yscale, rotation, c, replace);
}

// Gives one attachment an atlas of its own, with a single page and region. The attachment and its
// atlas share the same index in the two vectors, and additions, replacements and removals must
// keep them in step.
void CSkeletonInstance::AddRegionAttachment(const char* name, const char* pageName, int32_t textureId,
                                            int32_t width, int32_t height, float left, float top, float right,
                                            float bottom, float x, float y, float xscale, float yscale,
                                            float rotation, const skel::Color& colour, bool replace) {
    if (!name) return;
    int32_t found = -1;
    for (size_t i = 0; i < m_customAttachments.size(); ++i)
        if (m_customAttachments[i]->name == name) {
            found = int32_t(i);
            break;
        }
    // Refused before anything is allocated, so the existing attachment stays as it was. It also
    // keeps the names unique, which the searches by name depend on.
    if (found >= 0 && !replace) {
        Error_Report("Custom attachment with name '%s' already exists", name);
        return;
    }
    const GRTexture* texture = GR_Texture_Get(textureId, false, false, false, true);
    auto atlas = std::make_unique<skel::Atlas>();
    // A missing texture gives a page of size 0 by 0. The region still gets its coordinates,
    // because they are passed in ready made.
    skel::AtlasPage* page = atlas->AddPage(OrEmpty(pageName), texture ? texture->width : 0, texture ? texture->height : 0);
    auto* record = new SkeletonPageTexture;
    record->textureId = textureId;
    record->borrowed = true;
    page->rendererObject = record;
    skel::AtlasRegion* region = atlas->AddRegion(name, page);
    // Equal packed and original sizes mean that the region has no trimmed border.
    region->width = region->originalWidth = width;
    region->height = region->originalHeight = height;
    region->u = left, region->v = top, region->u2 = right, region->v2 = bottom;
    // The loader looks the region up by name, hence the same name for region and attachment. The
    // attachment keeps pointing at that region, so the atlas must outlive it.
    skel::AtlasAttachmentLoader loader(atlas.get());
    std::string error;
    auto attachment = std::static_pointer_cast<skel::RegionAttachment>(
        loader.CreateAttachment(skel::AttachmentType::Region, name, name, &error));
    if (!attachment) {
        // The atlas frees itself on return, but not the page's renderer object.
        delete record;
        return;
    }
    attachment->width = float(width), attachment->height = float(height);
    attachment->x = x, attachment->y = y, attachment->scaleX = xscale, attachment->scaleY = yscale;
    attachment->rotation = rotation;
    attachment->color = colour;
    // The corners are computed from the size, placement and rotation, so this has to follow those
    // assignments.
    attachment->UpdateOffset();
    if (found >= 0) {
        // Slots are moved to the new attachment while the old one still exists; the later
        // assignments destroy the old one and would leave them dangling.
        ReplaceSlotAttachments(m_customAttachments[size_t(found)].get(), attachment.get());
        SkeletonPageTexture* old = static_cast<SkeletonPageTexture*>(
            m_customAtlases[size_t(found)]->pages.front()->rendererObject);
        delete old;
        m_customAtlases[size_t(found)] = std::move(atlas);
        m_customAttachments[size_t(found)] = std::move(attachment);
        return;
    }
    m_customAttachments.push_back(std::move(attachment));
    m_customAtlases.push_back(std::move(atlas));
}

// Compares by address, so an attachment of the same name from a skin is left alone. A null
// replacement empties the slots.
void CSkeletonInstance::ReplaceSlotAttachments(const skel::Attachment* old, skel::Attachment* replacement) {
    if (!m_pSkeleton) return;
    for (auto& slot : m_pSkeleton->slots)
        if (slot->attachment == old) slot->SetAttachment(replacement);
}

void CSkeletonInstance::SetAttachment(const char* slotName, const char* attachment, bool customOnly) {
    if (!m_pSkeleton) {
        g_pDebugConsole->Output("Skeleton instance invalid - attempting to set attachment \"%s\" on slot \"%s\"\n",
                                OrEmpty(attachment), OrEmpty(slotName));
        return;
    }
    // A skin is required even for custom attachments, although those are not looked up in it.
    if (!m_pSkeleton->skin) {
        g_pDebugConsole->Output(
            "Skeleton instance has no skin set so cannot set attachment \"%s\" on slot \"%s\"\n", OrEmpty(attachment),
            OrEmpty(slotName));
        return;
    }
    skel::Slot* slot = slotName ? m_pSkeleton->FindSlot(slotName) : nullptr;
    if (!slot) return;
    // A null name clears the slot, whereas a name that is not found leaves it unchanged.
    if (!attachment) {
        slot->SetAttachment(nullptr);
        return;
    }
    // Skins come before custom attachments, so a custom one that shares its name with a skin's
    // attachment for this slot is reached only with customOnly.
    if (!customOnly) {
        skel::Attachment* found = m_pSkeleton->skin->GetAttachment(slot->data.index, attachment);
        for (size_t s = 0; !found && s < m_pData->skins.size(); ++s)
            found = m_pData->skins[s]->GetAttachment(slot->data.index, attachment);
        if (found) {
            slot->SetAttachment(found);
            return;
        }
    }
    for (const auto& custom : m_customAttachments)
        if (custom->name == attachment) {
            slot->SetAttachment(custom.get());
            return;
        }
}

// Returns the caller's own pointer when a skin has the attachment, else the custom attachment's
// string, which lasts only as long as that attachment. Custom attachments are not bound to a slot,
// so the slot name does not matter for them.
const char* CSkeletonInstance::FindAttachment(const char* slotName, const char* name, bool customOnly) const {
    if (!name) return nullptr;
    if (!customOnly && m_pData) {
        const skel::SlotData* slot = slotName ? m_pData->FindSlot(slotName) : nullptr;
        const int32_t index = slot ? slot->index : -1;
        for (const auto& skin : m_pData->skins)
            if (skin->GetAttachment(index, name)) return name;
    }
    for (const auto& custom : m_customAttachments)
        if (custom->name == name) return custom->name.c_str();
    return nullptr;
}

bool CSkeletonInstance::DestroyAttachment(const char* name) {
    if (!name) return false;
    for (size_t i = 0; i < m_customAttachments.size(); ++i) {
        if (m_customAttachments[i]->name != name) continue;
        // Empties the slots that show the attachment before it is freed.
        ReplaceSlotAttachments(m_customAttachments[i].get(), nullptr);
        delete static_cast<SkeletonPageTexture*>(m_customAtlases[i]->pages.front()->rendererObject);
        m_customAttachments.erase(m_customAttachments.begin() + ptrdiff_t(i));
        // Both vectors lose the same index, so the remaining attachments stay paired with their
        // atlases.
        m_customAtlases.erase(m_customAtlases.begin() + ptrdiff_t(i));
        return true;
    }
    return false;
}

std::string CSkeletonInstance::GetSlotAttachmentName(const char* slotName) const {
    const skel::Slot* slot = m_pSkeleton && slotName ? m_pSkeleton->FindSlot(slotName) : nullptr;
    return slot && slot->attachment ? slot->attachment->name : "";
}

// ---- bones -----------------------------------------------------------------------------------

bool CSkeletonInstance::GetBoneData(const char* bone, int32_t mapIndex) const {
    DsMutexLock lock;
    // These are the setup values in the skeleton data, not the current pose, which GetBoneState
    // reads.
    skel::BoneData* data = m_pData && bone ? m_pData->FindBone(bone) : nullptr;
    CDS_Map* map = DsMap_Get(mapIndex);
    if (!data || !map) return false;
    // Cleared only once both bone and map are known, so a failed call leaves the map as it was.
    map->Clear();
    PutNumber(map, "length", data->length);
    PutNumber(map, "x", data->x);
    PutNumber(map, "y", data->y);
    PutNumber(map, "angle", data->rotation);
    PutNumber(map, "xscale", data->scaleX);
    PutNumber(map, "yscale", data->scaleY);
    PutText(map, "parent", data->parent ? data->parent->name.c_str() : "");
    return true;
}

// Changes the setup values in the skeleton data, so instances built on the same data share the
// change. Keys missing from the map leave their values alone.
bool CSkeletonInstance::SetBoneData(const char* bone, int32_t mapIndex) {
    DsMutexLock lock;
    skel::BoneData* data = m_pData && bone ? m_pData->FindBone(bone) : nullptr;
    CDS_Map* map = DsMap_Get(mapIndex);
    if (!data || !map) return false;
    bool present = false;
    float v;
    if (v = Number(map, "length", &present); present) data->length = v;
    if (v = Number(map, "x", &present); present) data->x = v;
    if (v = Number(map, "y", &present); present) data->y = v;
    if (v = Number(map, "angle", &present); present) data->rotation = v;
    if (v = Number(map, "xscale", &present); present) data->scaleX = v;
    if (v = Number(map, "yscale", &present); present) data->scaleY = v;
    return true;
}

namespace {

// A skeleton-space point turned by −angle (degrees) about the skeleton's position.
void Turn(const skel::Skeleton& sk, float angle, float wx, float wy, float& ox, float& oy) {
    // With the skeleton at (0, 0) and an angle of 90, the point (1, 0) goes to (0, -1). Calling it
    // again with the negated angle undoes the turn, as SetBoneState does.
    const double t = -double(angle) * kPi / 180.0;
    const double c = std::cos(t), s = std::sin(t);
    ox = float(sk.x + (wx - sk.x) * c - (wy - sk.y) * s);
    oy = float(sk.y + (wx - sk.x) * s + (wy - sk.y) * c);
}

}  // namespace

// Reports the bone's current pose. The local values are given as stored, while the world position
// and world angles are adjusted by the instance's image angle; a null instance counts as angle 0.
bool CSkeletonInstance::GetBoneState(CInstance* instance, const char* boneName, int32_t mapIndex) {
    DsMutexLock lock;
    skel::Bone* bone = m_pSkeleton && boneName ? m_pSkeleton->FindBone(boneName) : nullptr;
    CDS_Map* map = DsMap_Get(mapIndex);
    if (!bone || !map) return false;
    const float angle = instance ? instance->m_imageAngle : 0;
    map->Clear();
    PutNumber(map, "x", bone->x);
    PutNumber(map, "y", bone->y);
    PutNumber(map, "angle", bone->rotation);
    PutNumber(map, "xscale", bone->scaleX);
    PutNumber(map, "yscale", bone->scaleY);
    float wx, wy;
    Turn(*m_pSkeleton, angle, bone->worldX, bone->worldY, wx, wy);
    PutNumber(map, "worldX", wx);
    PutNumber(map, "worldY", wy);
    PutNumber(map, "worldAngleX", bone->WorldRotationX() - angle);
    PutNumber(map, "worldAngleY", bone->WorldRotationY() - angle);
    PutNumber(map, "worldScaleX", bone->WorldScaleX());
    PutNumber(map, "worldScaleY", bone->WorldScaleY());
    PutNumber(map, "appliedAngle", bone->appliedRotation);
    // A root bone gets no parent key here, whereas GetBoneData stores an empty text.
    if (bone->parent) PutText(map, "parent", bone->parent->data.name.c_str());
    return true;
}

// Accepts a map as filled by GetBoneState with some values edited. Position can arrive both as x
// and y and as worldX and worldY, so the code has to find out which of the two was changed.
bool CSkeletonInstance::SetBoneState(CInstance* instance, const char* boneName, int32_t mapIndex) {
    DsMutexLock lock;
    skel::Bone* bone = m_pSkeleton && boneName ? m_pSkeleton->FindBone(boneName) : nullptr;
    CDS_Map* map = DsMap_Get(mapIndex);
    if (!bone || !map) return false;
    const float angle = instance ? instance->m_imageAngle : 0;
    bool present = false;
    float v;
    if (v = Number(map, "angle", &present); present) bone->rotation = v;
    if (v = Number(map, "xscale", &present); present) bone->scaleX = v;
    if (v = Number(map, "yscale", &present); present) bone->scaleY = v;
    float wx, wy;
    // Starts from the current world position as GetBoneState reports it, so a missing world key
    // counts as unchanged.
    Turn(*m_pSkeleton, angle, bone->worldX, bone->worldY, wx, wy);
    if (v = Number(map, "worldX", &present); present) wx = v;
    if (v = Number(map, "worldY", &present); present) wy = v;
    float A, B;
    Turn(*m_pSkeleton, -angle, wx, wy, A, B);
    // After turning back, a world position within 0.01 of the present one means it was not edited,
    // with room for rounding; then x and y apply. Otherwise the world position wins and the map's
    // x and y are ignored.
    if (std::fabs(A - bone->worldX) < 0.01f && std::fabs(B - bone->worldY) < 0.01f) {
        if (v = Number(map, "x", &present); present) bone->x = v;
        if (v = Number(map, "y", &present); present) bone->y = v;
    } else if (bone->parent) {
        bone->parent->WorldToLocal(A, B, bone->x, bone->y);
    } else {
        // The root's position is in the skeleton's space: undo its place and scale.
        const skel::Skeleton& sk = *m_pSkeleton;
        const float sy = skel::Bone::IsYDown() ? -sk.scaleY : sk.scaleY;
        // With the skeleton at x = 100 and scale 2, a world x of 140 gives a local x of 20. A
        // scale of 0 cannot be undone, so that coordinate is left as it is.
        if (sk.scaleX != 0) bone->x = (A - sk.x) / sk.scaleX;
        if (sy != 0) bone->y = (B - sk.y) / sy;
    }
    // Carries the new values to the world transforms of this bone and those below it.
    m_pSkeleton->UpdateWorldTransform();
    return true;
}

// ---- slots -----------------------------------------------------------------------------------

uint32_t CSkeletonInstance::GetSlotColour(const char* slotName) const {
    const skel::Slot* slot = m_pSkeleton && slotName ? m_pSkeleton->FindSlot(slotName) : nullptr;
    if (!slot) return 0xFFFFFFFFu;
    skel::Color c = slot->color;
    // Keeps each channel within 0 to 1, so that it fits in a byte below.
    c.Clamp();
    const uint32_t r = uint32_t(c.r * 255), g = uint32_t(c.g * 255), b = uint32_t(c.b * 255);
    // The top byte is fixed at 255; the slot's alpha is read through GetSlotAlpha. Channels are
    // cut, not rounded: red 1, green 0.5, blue 0 gives 0xFF007FFF.
    return 0xFF000000u | b << 16 | g << 8 | r;
}

float CSkeletonInstance::GetSlotAlpha(const char* slotName) const {
    const skel::Slot* slot = m_pSkeleton && slotName ? m_pSkeleton->FindSlot(slotName) : nullptr;
    return slot ? slot->color.a : 1.0f;
}

// Expects red in the low byte, as GetSlotColour returns it, and leaves the slot's alpha alone.
void CSkeletonInstance::SetSlotColour(const char* slotName, int32_t colour) {
    skel::Slot* slot = m_pSkeleton && slotName ? m_pSkeleton->FindSlot(slotName) : nullptr;
    if (!slot) return;
    slot->color.r = float(colour & 0xFF) / 255.0f;
    slot->color.g = float((colour >> 8) & 0xFF) / 255.0f;
    slot->color.b = float((colour >> 16) & 0xFF) / 255.0f;
}

void CSkeletonInstance::SetSlotAlpha(const char* slotName, float alpha) {
    skel::Slot* slot = m_pSkeleton && slotName ? m_pSkeleton->FindSlot(slotName) : nullptr;
    if (slot) slot->color.a = alpha;
}

// Appends one new ds_map per slot to the list, without clearing the list first. The maps outlive
// the call and are reached through the indices stored in it.
void CSkeletonInstance::ListSlotStates(int32_t listIndex) const {
    CDS_List* list = DsList_Find(listIndex);
    if (!m_pSkeleton || !list) return;
    for (const auto& slot : m_pSkeleton->slots) {
        std::string attachment = slot->attachment ? slot->attachment->name : "(none)";
        int32_t map = DsMap_CreateFromPairs(3, "name", 0.0, slot->data.name.c_str(), "bone", 0.0,
                                            slot->bone.data.name.c_str(), "attachment", 0.0, attachment.c_str());
        RValue value{double(map)};
        list->Add(&value);
    }
}

// ---- the skin object -------------------------------------------------------------------------

CSkeletonSkin::CSkeletonSkin(std::shared_ptr<skel::Skin> skin)
    : QVObjectBase(0, VALUE_UNSET), m_skin(std::move(skin)) {
    // SkeletonSkin_Of recognises the object by this kind.
    m_kind = OBJECT_KIND_SKELETON_SKIN;
    Register();
}

CSkeletonSkin::~CSkeletonSkin() = default;

// The first use makes the object a permanent root, so an instance can hold a plain pointer to it;
// later uses only raise the count. Each call needs a matching ReleaseUse.
void CSkeletonSkin::AddUse() {
    if (m_useCount++ == 0) {
        GCRoots_AddPermanent(this);
        m_rootedIn = g_GCRootContainer;
    }
}

void CSkeletonSkin::ReleaseUse() {
    // Surplus releases are ignored, so the count cannot go below zero.
    if (m_useCount <= 0) return;
    if (--m_useCount == 0) {
        // Roots of an ended game are gone with their objects.
        if (m_rootedIn && m_rootedIn == g_GCRootContainer) GCRoots_RemovePermanent(this);
        m_rootedIn = nullptr;
    }
}

CSkeletonSkin* SkeletonSkin_Of(const RValue& value) {
    if ((value.kind & KIND_MASK) != VALUE_STRUCT || !value.pObj || value.pObj->m_kind != OBJECT_KIND_SKELETON_SKIN)
        return nullptr;
    return static_cast<CSkeletonSkin*>(value.pObj);
}

// ---- instances -------------------------------------------------------------------------------

CSkeletonInstance* Skeleton_GetInstance(CInstance* instance) {
    if (!instance) return nullptr;
    // An existing skeleton is returned as it is, without a look at the instance's current sprite.
    if (instance->m_pSkeletonAnimation) return instance->m_pSkeletonAnimation;
    CSprite* sprite = Sprite_Get(instance->m_spriteIndex);
    if (!sprite || sprite->m_kind != 2 || !sprite->Skeleton() || !sprite->Skeleton()->IsValid()) return nullptr;
    // A posed skeleton goes through every motion pass.
    Instance_NoteMotion();
    instance->m_pSkeletonAnimation = new CSkeletonInstance(sprite->Skeleton());
    // Gives UpdatePose a frame rate for calls that pass neither an instance nor a sprite.
    instance->m_pSkeletonAnimation->m_pRateSprite = sprite;
    return instance->m_pSkeletonAnimation;
}

// Wraps the image index into the animation on track 0, with the length counted at the game clock's
// rate: frame -1 of 60 becomes 59. Without a length the index is returned unchanged. The instance
// must not be null.
float Skeleton_InstanceFrame(CInstance* instance, const CSkeletonInstance* skeleton) {
    float frame = instance->GetImageIndex();
    const float length = skeleton ? skeleton->GetAnimationFrames(nullptr, 0) : 0;
    if (length > 0 && (frame < 0 || frame >= length)) frame = std::fmod(std::fmod(frame, length) + length, length);
    return frame;
}

// Frees both the drawn skeleton and the mask's. The pointers are cleared, so a second call does
// nothing and Skeleton_GetInstance can create a new one.
void Skeleton_ReleaseInstance(CInstance* instance) {
    if (!instance) return;
    delete instance->m_pSkeletonAnimation;
    instance->m_pSkeletonAnimation = nullptr;
    delete instance->m_pMaskSkeleton;
    instance->m_pMaskSkeleton = nullptr;
}

void Skeleton_InstallPageHooks();

// Fills in the hooks through which the instance services free skeletons, so it must run before
// they are used. The second hook deletes a single skeleton and leaves clearing the pointer to its
// caller.
void Skeleton_Install() {
    Skeleton_InstallPageHooks();
    g_InstanceServices.releaseSkeletons = Skeleton_ReleaseInstance;
    g_InstanceServices.releaseSkeleton = [](CSkeletonInstance* skeleton) { delete skeleton; };
}
