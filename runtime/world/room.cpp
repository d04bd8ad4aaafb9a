// The room record: loading a template room, copying it into a live room,
// making and removing its instances, activation moves and clearing.
#include "runtime/world/room.h"

#include <climits>
#include <cmath>
#include <utility>

#include "runtime/core/chash.h"
#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/object.h"
#include "runtime/core/service_census.h"
#include "runtime/core/value.h"
#include "runtime/data/game_image.h"
#include "runtime/script/compiled_code.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/game_object.h"
#include "runtime/world/instance_commands.h"
#include "runtime/world/instance_registry.h"
#include "runtime/world/room_data.h"
#include "runtime/world/room_services.h"
#include "runtime/world/run_state.h"
#include "runtime/world/value_scope.h"

// Builds rooms from decoded records, copies them into live rooms and keeps each room's two linked
// instance lists in step with the registries around them. Data runs from a RoomRecord through
// LoadFromData into the shared m_pData, then through CopyFrom into instances, tiles and the
// m_created queue, which RunCreationEvents drains later. Events flag instances; SweepDestroyed and
// UpdateActivation read those flags afterwards and relink or release. The sweep, the clearing
// methods and RemoveInstance pair InstanceList::Unlink, for the room's own list, with Unregister,
// for the layer, the hash, the object's lists and the collector root.
RoomServices g_RoomServices;
namespace {
// The comma expression runs the listing during static initialisation and leaves true in the
// constant. It must stay below g_RoomServices, since statics of one source file are built in order
// of definition.
const bool g_roomServicesListed = (ServiceCensus_Add("RoomServices", g_RoomServices), true);

// Event types the rooms raise on their instances.
constexpr int32_t kEventCreate = 0;
constexpr int32_t kEventCleanUp = 12;
// Despite its higher number, this event is raised before kEventCreate; see RunCreationEvents.
constexpr int32_t kEventPreCreate = 14;

// Above this many destroyed instances in one removal, rebuilding the
// collision tree costs less than taking each out of it.
constexpr int32_t kRebuildTreeAbove = 250;

// A handle of pointers to one room's list fields, so copies of it all act on the same list. It
// must not outlive the room. An empty list has both *first and *last null.
struct InstanceList {
    CInstance** first;
    CInstance** last;
    int32_t* count;
    uint64_t* version;

    // Joining a room's list may bring motion to a room whose instances had
    // none (an activated instance, one carried in, a new one).
    void Append(CInstance* instance) {
        Instance_NoteMotion();
        *version = Room_NextListVersion();
        instance->m_pNext = nullptr;
        // The old tail has to be read here, before *last is overwritten. On an empty list it is
        // null, so the next step sets *first instead and the instance becomes both ends.
        instance->m_pPrevious = *last;
        (*last ? (*last)->m_pNext : *first) = instance;
        *last = instance;
        ++*count;
    }
    // A walk already under way along m_pNext does not meet an instance added at the head, whereas
    // one added by Append is still ahead of it.
    void Prepend(CInstance* instance) {
        Instance_NoteMotion();
        *version = Room_NextListVersion();
        instance->m_pPrevious = nullptr;
        instance->m_pNext = *first;
        (*first ? (*first)->m_pPrevious : *last) = instance;
        *first = instance;
        ++*count;
    }
    // The instance must be on this very list. One with null links that is not on it would set both
    // ends to null and drop every instance from the list, which is why callers unsure of
    // membership ask Holds first.
    void Unlink(CInstance* instance) {
        *version = Room_NextListVersion();
        (instance->m_pPrevious ? instance->m_pPrevious->m_pNext : *first) = instance->m_pNext;
        (instance->m_pNext ? instance->m_pNext->m_pPrevious : *last) = instance->m_pPrevious;
        // Because the links are nulled here, a loop that may unlink its current instance has to
        // read m_pNext beforehand.
        instance->m_pNext = instance->m_pPrevious = nullptr;
        --*count;
    }
    // Walks the list and compares addresses alone, so the instance asked about is not itself read.
    // The cost grows with the length of the list.
    bool Holds(const CInstance* instance) const {
        for (CInstance* i = *first; i; i = i->m_pNext)
            if (i == instance) return true;
        return false;
    }
};

InstanceList Active(CRoom* room) {
    // The order must match the fields of InstanceList: first, last, count, version.
    return {&room->m_pFirstActive, &room->m_pLastActive, &room->m_activeCount, &room->m_activeVersion};
}
InstanceList Inactive(CRoom* room) {
    return {&room->m_pFirstInactive, &room->m_pLastInactive, &room->m_inactiveCount, &room->m_inactiveVersion};
}
// Goes by the flag alone and does not check that the instance belongs to this room; RemoveInstance
// adds that check with Holds.
InstanceList ListOf(CRoom* room, const CInstance* instance) {
    return (instance->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST) ? Inactive(room) : Active(room);
}

// One static empty record, so that Data() can return a reference even for a room without data.
const CRoomData& NoData() {
    static const CRoomData none;
    return none;
}

bool Gone(const CInstance* instance) {
    return instance->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_AWAITING_MANAGED_DESTROY);
}

// Runs compiled code by its code index with the instance as self and other;
// false when the index names no code.
bool RunCode(int32_t codeIndex, CInstance* self) {
    if (codeIndex < 0) return false;
    const CompiledScriptEntry* entry = Code_GetCompiledEntry(codeIndex);
    if (!entry || !entry->function) return false;
    RValue result;
    // The two kinds of code take their arguments differently: script style receives the result by
    // reference with a zero argument count, event style receives a pointer to it. Choosing by the
    // entry's name keeps the call matched to the function's signature.
    if (Code_IsScriptStyleName(entry->name))
        entry->function(self, self, result, 0, nullptr);
    else
        Code_EntryAsEvent(entry->function)(self, self, nullptr, &result);
    // True says that the code ran. The value left in result is dropped.
    return true;
}

// The top byte holds the alpha: 0x80FF0000 gives 128 / 255, about 0.502. Callers mask the low 24
// bits, here 0xFF0000, into the blend separately.
float AlphaOf(uint32_t colour) {
    return float(colour >> 24) / 255.0f;
}

// Takes the instance out of every table and list of the running game but the
// room's own lists; dropRoot hands it to the collector.
void Unregister(CRoom* room, CInstance* instance, bool dropRoot, bool keepObject) {
    g_RoomServices.removeInstanceFromLayer(room, instance);
    Instance_RemoveFromHash(instance);
    if (keepObject) {
        // A travelling instance keeps its object for the next room.
        Run_RemoveFromPendingLists(instance);
        if (instance->m_pObject) instance->m_pObject->RemoveInstance(instance);
    } else {
        instance->Unlink();
    }
    // The root goes last, so the instance stays rooted during the steps above.
    if (dropRoot) GCRoots_RemovePermanent(instance);
}

}  // namespace

// The counter is shared by all rooms and incremented before it is returned, so the first version
// is 1 and 0 never names a state of a list.
uint64_t Room_NextListVersion() {
    static uint64_t versions = 0;
    return ++versions;
}

CRoom::CRoom() {
    // Clear also calls the layer and collision services, so constructing a room does more than set
    // its fields.
    Clear();
}

CRoom::~CRoom() {
    // The room is current while it goes, for whatever its instances' lists
    // and layers ask of the current room on the way out.
    ValueScope<DispatchWatched<CRoom*>> current(g_pCurrentRoom, this);
    // Persistent instances on their way to the next room leave with their
    // object, not with this room.
    for (CInstance* instance = m_pFirstActive; instance;) {
        // DetachInstance nulls the links, so the next instance is taken first.
        CInstance* next = instance->m_pNext;
        if (Run_IsCarried(instance)) DetachInstance(instance);
        instance = next;
    }
    // Clear releases whatever is still listed without looking at the persistent flag, so carried
    // instances must have been detached by now. The physics world is deleted after it, once the
    // instances are gone.
    Clear();
    g_RoomServices.physicsDeleteWorld(this);
    m_pPhysicsWorld = nullptr;
}

void CRoom::RunCleanUpEvents() {
    if (!g_NewGameModel) return;
    ValueScope<DispatchWatched<CRoom*>> current(g_pCurrentRoom, this);
    auto cleanUp = [](CInstance* instance) {
        // Set before the event, so code running inside the event already sees the flag.
        instance->m_instanceFlags |= INSTANCE_DESTROY_DONE;
        PerformEvent(instance, instance, instance->m_objectIndex, kEventCleanUp, 0);
    };
    // An instance can be deactivated while still on the active list, until UpdateActivation moves
    // it, so the flag is tested here. On the inactive list that flag is the normal state, and
    // testing it there would pass over the instances the second walk is for.
    constexpr uint32_t kSkipActive = INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_PERSISTENT;
    constexpr uint32_t kSkipInactive = INSTANCE_DESTROYED | INSTANCE_PERSISTENT;
    // m_pNext is read after the event has run. This relies on destruction merely marking the
    // instance, so that its links survive the event.
    for (CInstance* instance = m_pFirstActive; instance; instance = instance->m_pNext)
        if (!(instance->m_instanceFlags & kSkipActive) && !Run_IsCarried(instance)) cleanUp(instance);
    for (CInstance* instance = m_pFirstInactive; instance; instance = instance->m_pNext)
        if (!(instance->m_instanceFlags & kSkipInactive)) cleanUp(instance);
}

// Copy on write. If a template and two live rooms share one record, its use count is 3; a call
// from one live room gives that room a private copy and leaves the other two sharing the old one.
// Sole ownership is returned as it is, without a copy.
CRoomData& CRoom::OwnData() {
    if (!m_pData)
        m_pData = std::make_shared<CRoomData>();
    else if (m_pData.use_count() > 1)
        m_pData = std::make_shared<CRoomData>(*m_pData);
    return *m_pData;
}

const CRoomData& CRoom::Data() const {
    return m_pData ? *m_pData : NoData();
}

// ---- Loading and copying ----------------------------------------------------------------

void CRoom::LoadFromData(const RoomRecord& record) {
    // Starting from the defaults matters for the slots: backgrounds and views the record does not
    // list keep what Clear gave them.
    Clear();
    // A std::string must not be built from a null pointer, so an absent caption becomes an empty
    // one.
    m_caption = record.caption ? record.caption : "";
    m_width = record.width;
    m_height = record.height;
    m_speed = record.speed;
    m_persistent = record.persistent;
    m_backgroundColour = record.colour;
    m_showColour = record.showColour;
    m_creationCode = record.creationCode;
    m_enableViews = record.flags & ROOM_FLAG_VIEWS_ENABLED;
    m_clearViewBackground = record.flags & ROOM_FLAG_CLEAR_VIEW_BACKGROUND;
    // The record's flag has the opposite sense: set means keep the display, so it is negated.
    m_clearDisplay = !(record.flags & ROOM_FLAG_KEEP_DISPLAY);

    // For a lower header version the record's physics fields are not read, and m_physicsWorld
    // stays false from Clear.
    if (g_GameHeader.version >= 6) {
        m_physicsWorld = record.physics;
        // The cast drops the fraction towards zero: 9.8 becomes 9 and -9.8 becomes -9.
        m_physicsGravityX = int32_t(record.gravityX);
        m_physicsGravityY = int32_t(record.gravityY);
        m_physicsPixelsToMetres = record.pixelsToMetres;
        if (m_physicsWorld)
            g_RoomServices.physicsCreateWorld(this, g_NewGameModel ? int32_t(g_HeaderGameSpeed) : m_speed);
    }

    // The layout refuses more than eight of either list.
    for (size_t i = 0; i < record.backgrounds.size() && i < 8; ++i) {
        const RoomBackgroundSource& from = record.backgrounds[i];
        RoomBackground& to = m_backgrounds[i];
        to.visible = from.visible;
        to.foreground = from.foreground;
        to.index = from.index;
        to.x = float(from.x);
        to.y = float(from.y);
        to.htiled = from.htiled;
        to.vtiled = from.vtiled;
        to.hspeed = float(from.hspeed);
        to.vspeed = float(from.vspeed);
        to.blend = 0xFFFFFF;
        to.alpha = 1;
        int32_t width = 0, height = 0;
        // Scales stay at 1 unless the slot stretches and the size is known. A room 1280 wide with
        // a background 256 wide gets xscale 5. The tests for a positive size keep the division
        // from meeting zero.
        if (from.stretch && g_RoomServices.backgroundSize(from.index, width, height)) {
            if (width > 0) to.xscale = float(m_width) / float(width);
            if (height > 0) to.yscale = float(m_height) / float(height);
        }
    }
    for (size_t i = 0; i < record.views.size() && i < 8; ++i) {
        const RoomViewSource& from = record.views[i];
        CView& to = m_views[i];
        to.visible = from.enabled;
        to.xview = float(from.xview);
        to.yview = float(from.yview);
        to.wview = float(from.wview);
        to.hview = float(from.hview);
        to.xport = from.xport;
        to.yport = from.yport;
        to.wport = from.wport;
        to.hport = from.hport;
        to.angle = 0;
        to.hborder = from.hborder;
        to.vborder = from.vborder;
        to.hspeed = from.hspeed;
        to.vspeed = from.vspeed;
        to.object = from.object;
        // Comes last because the camera is made from the view, whose fields must be filled by
        // then.
        if (g_NewGameModel) to.cameraId = g_RoomServices.cameraFromView(to);
    }

    m_pData = std::make_shared<CRoomData>();
    m_pData->instances = record.instances;
    m_pData->tiles = record.tiles;
    for (const RoomInstanceEntry& entry : record.instances) Instance_NoteDataId(entry.id);
    for (const RoomTileEntry& tile : record.tiles) Instance_NoteDataTileId(tile.id);

    // The steps build up by record version: version 2 loads layers without sequences, version 3
    // loads both, layers first.
    if (record.version > 1) g_RoomServices.loadLayers(this, record);
    if (record.version > 2) g_RoomServices.loadSequences(this, record);
}

// With clearFirst the source must be another room, since Clear would empty it before it is read.
// Without clearFirst, instances already in this room stay and the new ones are appended after
// them.
void CRoom::CopyFrom(const CRoom* source, bool clearFirst, bool createInstances) {
    if (clearFirst) Clear();
    m_caption = source->m_caption;
    m_width = source->m_width;
    m_height = source->m_height;
    m_speed = source->m_speed;
    m_persistent = source->m_persistent;
    m_backgroundColour = source->m_backgroundColour;
    m_showColour = source->m_showColour;
    m_creationCode = source->m_creationCode;
    m_physicsWorld = source->m_physicsWorld;
    m_physicsGravityX = source->m_physicsGravityX;
    m_physicsGravityY = source->m_physicsGravityY;
    m_physicsPixelsToMetres = source->m_physicsPixelsToMetres;
    for (int i = 0; i < 8; ++i) m_backgrounds[i] = source->m_backgrounds[i];
    m_enableViews = source->m_enableViews;
    m_clearViewBackground = source->m_clearViewBackground;
    m_clearDisplay = source->m_clearDisplay;
    for (int i = 0; i < 8; ++i) {
        // The surface id belongs to this room's view, not to the settings being copied, so it is
        // carried across the assignment. Clear does the same.
        int32_t surface = m_views[i].surfaceId;
        m_views[i] = source->m_views[i];
        m_views[i].surfaceId = surface;
        // The plain copy above also took the source's camera id. Replacing it with a clone's keeps
        // the two rooms from moving one camera between them; outside the new game model there is
        // none.
        m_views[i].cameraId = g_NewGameModel ? g_RoomServices.cloneCamera(source->m_views[i].cameraId) : -1;
    }
    if (source->m_pPhysicsWorld) g_RoomServices.physicsCopyWorld(this, source);
    // Layers are copied before the instances are made, so they are in place when addDataInstance
    // is called below.
    g_RoomServices.copyLayers(this, source);

    // An owning room takes a deep copy; otherwise the rooms share one record until OwnData splits
    // them.
    if (m_ownsRoomData)
        m_pData = std::make_shared<CRoomData>(source->Data());
    else
        m_pData = source->m_pData;

    if (createInstances) {
        for (const RoomInstanceEntry& entry : Data().instances) {
            // An entry without an object makes no instance and leaves nothing in m_created.
            if (entry.object < 0) continue;
            // A carried persistent instance takes the place of the room's own;
            // its id stays on the list so the room start clears its mark.
            if (entry.id > 0 && Run_FindCarried(entry.id)) {
                // The two -1 codes are never run: RunCreationEvents sees INSTANCE_CARRIED, clears
                // it and moves on.
                m_created.push_back({entry.id, -1, -1});
                continue;
            }
            CInstance* instance = MakeInstance(float(entry.x), float(entry.y), entry.object, entry.id);
            instance->SetImageXScale(entry.xscale);
            instance->SetImageYScale(entry.yscale);
            instance->m_imageSpeed = entry.imageSpeed;
            instance->m_imageIndex = float(entry.imageIndex);
            instance->m_sequencePlayhead = instance->m_sequencePlayheadPrevious = float(entry.imageIndex);
            instance->m_imageBlend = entry.colour & 0xFFFFFF;
            instance->m_imageAlpha = AlphaOf(entry.colour);
            instance->UpdateSimpleDrawFlag();
            instance->SetImageAngle(entry.rotation);
            {
                // Makes the instance's object the event object while its body is made; the scope
                // puts the former value back at the closing brace.
                ValueScope<int32_t> eventObject(g_EventObject, instance->m_objectIndex);
                g_RoomServices.createPhysicsBody(instance, this);
            }
            g_RoomServices.addDataInstance(this, instance);
            GCRoots_AddPermanent(instance);
            Active(this).Append(instance);
            Instance_AddToHash(instance);
            instance->CollisionMarkDirty();
            // Records the instance's own id rather than entry.id, because MakeInstance may have
            // replaced it. With entry.id, the creation events would go to whichever instance
            // already held that number.
            m_created.push_back({instance->m_id, entry.preCreateCode, entry.creationCode});
        }
    }

    m_tiles.clear();
    if (!Data().tiles.empty()) {
        for (const RoomTileEntry& entry : Data().tiles) {
            CRoomTile tile;
            tile.x = float(entry.x);
            tile.y = float(entry.y);
            tile.background = entry.background;
            tile.left = entry.left;
            tile.top = entry.top;
            tile.width = entry.width;
            tile.height = entry.height;
            tile.depth = float(entry.depth);
            tile.id = entry.id;
            tile.xscale = entry.xscale;
            tile.yscale = entry.yscale;
            tile.blend = entry.colour & 0xFFFFFF;
            tile.alpha = AlphaOf(entry.colour);
            m_tiles.push_back(tile);
        }
    } else if (!m_ownsRoomData) {
        // Reached when the shared data lists no tiles: the source's live tiles are taken instead.
        // An owning room without tile entries ends up with none.
        m_tiles = source->m_tiles;
    }

    // A room copied from a running room takes copies of its instances.
    for (CInstance* from = source->m_pFirstActive; from; from = from->m_pNext)
        CopyInstanceFrom(from, false);
    // A template filled by LoadFromData has made no instances, so both walks do nothing for it.
    for (CInstance* from = source->m_pFirstInactive; from; from = from->m_pNext)
        CopyInstanceFrom(from, true);
}

// The copy gets a fresh id so that it and the original can both be in the id table. It is not
// added to m_created, so no creation events run for it.
void CRoom::CopyInstanceFrom(CInstance* from, bool inactive) {
    auto* copy = new CInstance(from->m_x, from->m_y, Instance_TakeNextId(), from->m_objectIndex, !inactive);
    g_RoomServices.copyInstance(copy, from);
    GCRoots_AddPermanent(copy);
    // Follows copyInstance so that the list flag is set for the list the copy joins, whatever was
    // copied from the original.
    AppendInstance(copy, inactive);
    Instance_AddToHash(copy);
}

// ---- Instances ---------------------------------------------------------------------------

CInstance* CRoom::MakeInstance(float x, float y, int32_t object, int32_t id) {
    // Two live instances under one id would make the id table ambiguous, so a
    // room-data id already in use (or none) gives way to a new one.
    if (id <= 0 || Instance_FindById(id)) id = Instance_TakeNextId();
    return new CInstance(x, y, id, object, true);
}

// First half of making an instance at run time. The caller then places it on a layer in its own
// way and ends with FinishNew, so collision marking comes after the placement.
void CRoom::RegisterNew(CInstance* instance) {
    g_RoomServices.createPhysicsBody(instance, this);
    GCRoots_AddPermanent(instance);
    Active(this).Append(instance);
    Instance_AddToHash(instance);
}

void CRoom::FinishNew(CInstance* instance) {
    Instance_MarkCollidingThroughAncestor(instance);
    instance->CollisionMarkDirty();
}

// Has no managed-object check, unlike the two variants below, and so does not answer null.
CInstance* CRoom::CreateInstance(float x, float y, int32_t object) {
    CInstance* instance = new CInstance(x, y, Instance_TakeNextId(), object, true);
    RegisterNew(instance);
    g_RoomServices.addInstanceAtDepth(this, instance);
    FinishNew(instance);
    return instance;
}

namespace {

// A managed instance may not be made while the rollback code holds the lock;
// checked before anything is made, so a refused creation leaves nothing
// behind. Answers false when the creation must not go on.
bool ManagedCreationAllowed(int32_t object) {
    const char* reason = g_RoomServices.managedLockReason();
    // A null reason means that the lock is not held.
    if (!reason) return true;
    CObject* found = Object_FindByIndex(object);
    // An index that names no object passes as well, since there is no managed flag to refuse it
    // by.
    if (!found || !(found->m_flags & OBJECT_MANAGED)) return true;
    Error_Report(
        "Unable to create managed object during draw or destroy event and before the rollback start event. %s",
        reason);
    return true;  // errors are suppressed: the creation goes on
}

}  // namespace

CInstance* CRoom::CreateInstanceAtDepth(float x, float y, float depth, int32_t object) {
    if (!ManagedCreationAllowed(object)) return nullptr;
    CInstance* instance = new CInstance(x, y, Instance_TakeNextId(), object, true);
    // Must precede addInstanceAtDepth, which is given no depth of its own, just the instance.
    instance->m_depth = depth;
    RegisterNew(instance);
    g_RoomServices.addInstanceAtDepth(this, instance);
    FinishNew(instance);
    return instance;
}

CInstance* CRoom::CreateInstanceOnLayer(float x, float y, CLayer* layer, int32_t object) {
    if (!layer) return nullptr;
    if (!ManagedCreationAllowed(object)) return nullptr;
    CInstance* instance = new CInstance(x, y, Instance_TakeNextId(), object, true);
    // Keeps the instance's depth equal to that of the layer it is about to join.
    instance->m_depth = g_RoomServices.layerDepth(layer);
    RegisterNew(instance);
    g_RoomServices.addInstanceToLayer(this, layer, instance);
    FinishNew(instance);
    return instance;
}

// Unlike RegisterNew, this asks for no physics body. The instance must not be on a list yet, as
// Append overwrites its links.
void CRoom::AddInstanceCopy(CInstance* instance) {
    GCRoots_AddPermanent(instance);
    Active(this).Append(instance);
    Instance_AddToHash(instance);
    g_RoomServices.addInstanceAtDepth(this, instance);
    FinishNew(instance);
}

int32_t CRoom::AddInstanceRecord(float x, float y, int32_t object) {
    RoomInstanceEntry entry;
    // The room data keeps whole-pixel positions; one outside their range
    // (or not a number) is put at its edge rather than left undefined.
    auto whole = [](float v) { return v >= 2147483520.0f ? INT32_MAX : v > -2147483648.0f ? int32_t(v) : INT32_MIN; };
    // Within range the fraction is cut: 10.9 gives 10 and -10.9 gives -10. Not-a-number fails both
    // comparisons and so ends at INT32_MIN.
    entry.x = whole(x);
    entry.y = whole(y);
    entry.object = object;
    entry.id = Instance_TakeNextId();
    // An instance added at run time has no creation code of its own.
    entry.creationCode = entry.preCreateCode = -1;
    // Going through OwnData leaves the template, and other rooms sharing the record, unchanged.
    OwnData().instances.push_back(entry);
    return entry.id;
}

void CRoom::FreeInstanceRecords() {
    // Testing for entries first avoids splitting off a private copy with nothing to clear. The
    // tile entries stay.
    if (m_pData && !m_pData->instances.empty()) OwnData().instances.clear();
}

void CRoom::CreateEmptyRoomData() {
    m_pData = std::make_shared<CRoomData>();
    // Clear does not reset this flag, so a later CopyFrom into this room still takes a private
    // copy of the data.
    m_ownsRoomData = true;
    m_speed = 30;
}

// Flag and list change together because ListOf picks the list by the flag; a mismatch would make
// RemoveInstance look in the wrong one.
void CRoom::AppendInstance(CInstance* instance, bool inactive) {
    if (inactive)
        instance->m_instanceFlags |= INSTANCE_ON_INACTIVE_LIST;
    else
        instance->m_instanceFlags &= ~INSTANCE_ON_INACTIVE_LIST;
    (inactive ? Inactive(this) : Active(this)).Append(instance);
}

void CRoom::PrependInstance(CInstance* instance) {
    instance->m_instanceFlags &= ~INSTANCE_ON_INACTIVE_LIST;
    Active(this).Prepend(instance);
}

void CRoom::RunCreationEvents() {
    // The queue is moved to a local so that events which add to m_created cannot disturb this
    // loop.
    std::vector<Created> created = std::move(m_created);
    // A moved-from vector is valid but its contents are unspecified, so it is emptied explicitly.
    m_created.clear();
    for (const Created& entry : created) {
        CInstance* instance = Instance_FindById(entry.id);
        if (!instance) continue;
        // A carried instance was created in an earlier room, so its mark is cleared and its
        // creation events do not run again.
        if (instance->m_instanceFlags & INSTANCE_CARRIED) {
            instance->m_instanceFlags &= ~INSTANCE_CARRIED;
            continue;
        }
        // Each step runs only while the instance is still there: one destroyed
        // by its own event (or another's) is not touched again.
        auto still = [&] { return Instance_FindById(entry.id) == instance && !Gone(instance); };
        // The id lookup comes before Gone in the test, so the flags are read only if the id table
        // still names this same instance.
        if (!still()) continue;
        PerformEvent(instance, instance, instance->m_objectIndex, kEventPreCreate, 0);
        if (!still()) continue;
        RunCode(entry.preCreateCode, instance);
        if (!still()) continue;
        PerformEvent(instance, instance, instance->m_objectIndex, kEventCreate, 0);
        if (!still()) continue;
        RunCode(entry.creationCode, instance);
        if (!still()) continue;
        // Reached only when the instance has survived all four steps, so one destroyed on the way
        // stays without the flag.
        instance->m_instanceFlags |= INSTANCE_CREATED;
    }
}

bool CRoom::RunCreationCode(CInstance* self) {
    return RunCode(m_creationCode, self);
}

void CRoom::RemoveDestroyedInstancesIfAny() {
    // Managed instances are dealt with first, so any marked destroyed and noted here are swept in
    // the same call.
    g_RoomServices.destroyManagedDue(this, false);
    if (Instance_DestroyedSinceSweep()) SweepDestroyed();
}

void CRoom::RemoveDestroyedInstances(bool roomEnd) {
    g_RoomServices.destroyManagedDue(this, roomEnd);
    SweepDestroyed();
}

void CRoom::SweepDestroyed() {
    // Cleared before the work, so a destruction noted while the sweep runs is kept for the next
    // one.
    Instance_ClearDestroyedNote();
    int32_t destroyed = 0;
    for (CInstance* first : {m_pFirstActive, m_pFirstInactive})
        for (CInstance* instance = first; instance; instance = instance->m_pNext)
            destroyed += (instance->m_instanceFlags & INSTANCE_DESTROYED) != 0;
    if (destroyed == 0) return;
    // Exactly 250 are still taken out one by one; 251 switch to a rebuild.
    bool rebuild = destroyed > kRebuildTreeAbove;
    if (rebuild) g_RoomServices.collisionDeleteTree();
    for (bool inactive : {false, true}) {
        InstanceList list = inactive ? Inactive(this) : Active(this);
        for (CInstance* instance = *list.first; instance;) {
            CInstance* next = instance->m_pNext;
            if (instance->m_instanceFlags & INSTANCE_DESTROYED) {
                Unregister(this, instance, true, false);
                list.Unlink(instance);
            }
            instance = next;
        }
    }
    // Done after both lists are swept, so the room holds none of the removed instances when the
    // tree is built.
    if (rebuild) g_RoomServices.collisionRebuildTree(this);
}

void CRoom::UpdateActivation() {
    // Inactive instances go first. One moved to the active list here lacks the deactivated flag,
    // so the second walk leaves it alone; no instance moves twice in a call.
    for (CInstance* instance = m_pFirstInactive; instance;) {
        CInstance* next = instance->m_pNext;
        if (!(instance->m_instanceFlags & INSTANCE_DEACTIVATED)) {
            Inactive(this).Unlink(instance);
            Active(this).Append(instance);
            instance->m_instanceFlags &= ~INSTANCE_ON_INACTIVE_LIST;
            // The object's list follows activity: added here, removed in the second walk.
            if (instance->m_pObject) instance->m_pObject->AddInstance(instance);
            g_RoomServices.updateInstanceOrder(this, instance);
        }
        instance = next;
    }
    for (CInstance* instance = m_pFirstActive; instance;) {
        CInstance* next = instance->m_pNext;
        if (instance->m_instanceFlags & INSTANCE_DEACTIVATED) {
            Active(this).Unlink(instance);
            Inactive(this).Append(instance);
            if (instance->m_pObject) instance->m_pObject->RemoveInstance(instance);
            instance->m_instanceFlags |= INSTANCE_ON_INACTIVE_LIST;
            g_RoomServices.updateInstanceOrder(this, instance);
        }
        instance = next;
    }
}

void CRoom::RemoveInstance(CInstance* instance, bool dropRoot) {
    InstanceList list = ListOf(this, instance);
    // An instance of another room (or of none) leaves no list of this one.
    if (list.Holds(instance)) list.Unlink(instance);
    // Keeping the object is tied to keeping the root: with dropRoot false, Unregister drops
    // pending entries and leaves the object's list rather than calling the instance's Unlink.
    Unregister(this, instance, dropRoot, !dropRoot);
}

void CRoom::DetachInstance(CInstance* instance) {
    RemoveInstance(instance, false);
}

void CRoom::UnlinkInstance(CInstance* instance) {
    // Searches both lists instead of trusting the list flag, and does nothing if neither holds the
    // instance. Its layer, hash entry and object lists are left as they are.
    for (InstanceList list : {Active(this), Inactive(this)}) {
        if (!list.Holds(instance)) continue;
        list.Unlink(instance);
        GCRoots_RemovePermanent(instance);
        return;
    }
}

// ---- Clearing ----------------------------------------------------------------------------

void CRoom::DestroyList(bool inactive) {
    InstanceList list = inactive ? Inactive(this) : Active(this);
    // Takes the head afresh each time, so no saved pointer can go stale; Unlink advances the head
    // and so ends the loop. No flag is consulted, so persistent instances go too.
    while (CInstance* instance = *list.first) {
        list.Unlink(instance);
        Unregister(this, instance, true, false);
    }
}

void CRoom::DestroyActiveInstances() {
    DestroyList(false);
}

void CRoom::DestroyInactiveInstances() {
    DestroyList(true);
}

void CRoom::DestroyManagedInstances() {
    for (CInstance* instance = m_pFirstActive; instance;) {
        CInstance* next = instance->m_pNext;
        if (instance->m_instanceFlags & INSTANCE_MANAGED) {
            // The persistent flag is dropped first, so the instance no longer counts as persistent
            // while it is being unregistered.
            instance->m_instanceFlags &= ~INSTANCE_PERSISTENT;
            Active(this).Unlink(instance);
            Unregister(this, instance, true, false);
        }
        instance = next;
    }
}

void CRoom::Clear() {
    // Gives up this room's share only; other rooms holding the record keep it.
    m_pData.reset();
    m_caption.clear();
    m_width = 640;
    m_height = 480;
    m_speed = 30;
    m_persistent = false;
    m_backgroundColour = 0xC0C0C0;
    m_showColour = true;
    m_creationCode = -1;
    m_physicsWorld = false;
    for (RoomBackground& background : m_backgrounds) background = RoomBackground{};
    for (CView& view : m_views) {
        int32_t surface = view.surfaceId;
        view = CView{};
        view.surfaceId = surface;
    }
    m_enableViews = m_clearViewBackground = false;
    m_clearDisplay = true;
    // Instances go before clearLayers, because Unregister takes each one off its layer.
    DestroyActiveInstances();
    DestroyInactiveInstances();
    m_created.clear();
    m_tiles.clear();
    g_RoomServices.clearLayers(this);
    // The tree is remade after the lists are emptied, so nothing of the old contents remains in
    // it.
    g_RoomServices.collisionDeleteTree();
    g_RoomServices.collisionRebuildTree(this);
}

void CRoom::CleanUpPersistentInstances() {
    // Here too the next link is read after the event, which depends on events not unlinking the
    // instance.
    for (CInstance* instance = m_pFirstActive; instance; instance = instance->m_pNext)
        if (instance->m_instanceFlags & INSTANCE_PERSISTENT)
            PerformEvent(instance, instance, instance->m_objectIndex, kEventCleanUp, 0);
}

void CRoom::ScrollBackgrounds() {
    // Hidden slots scroll as well, and positions are not wrapped: from x 0 with hspeed 2, 60 calls
    // give 120.
    for (RoomBackground& background : m_backgrounds) {
        background.x += background.hspeed;
        background.y += background.vspeed;
    }
}

bool GameData_Contains(const void* pointer) {
    auto* at = static_cast<const uint8_t*>(pointer);
    // With no image loaded the answer is false for every pointer, null included.
    return g_pGameData && at >= g_pGameData && at <= g_pGameDataEnd;
}
