// Rooms: one room of the game with its settings, eight legacy backgrounds,
// eight views, its room data (the instances and legacy tiles it makes when it
// is entered), its physics settings and, while it runs, its instances.
//
// Every room of the game data is loaded once into a template room
// (LoadFromData); entering a room makes a live copy of its template
// (CopyFrom), which creates the room data's instances without running any
// event: the room start runs them afterwards, in creation order, through the
// created ids (RunCreationEvents), so the first create event already sees
// every instance of the room.
//
// Invariants:
//  - Every instance of the room is on exactly one of its two lists, linked
//    through the instance's own m_pNext/m_pPrevious, and is a permanent
//    collector root while it is there; an instance on the inactive list
//    carries INSTANCE_ON_INACTIVE_LIST.
//  - Destruction only marks an instance; the end-of-phase removal
//    (RemoveDestroyedInstances) unlinks and releases it. So an instance
//    reached during an event is still readable when the event returns.
//  - Instance ids are never handed out twice within a game: new ones come
//    from g_NextInstanceId, which only grows and is never below the highest
//    id of any room's data (instance_registry.h).
//  - Layers, cameras, the collision tree and physics worlds are reached only
//    through g_RoomServices (room_services.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CInstance;
class CLayer;
struct CRoomLayers;
struct RoomRecord;

// One of the room's eight legacy background slots.
struct RoomBackground {
    bool visible = false;
    bool foreground = false;
    int32_t index = -1;
    float x = 0, y = 0;
    bool htiled = true;
    bool vtiled = true;
    float hspeed = 0, vspeed = 0;
    float xscale = 1, yscale = 1;
    int32_t blend = 0xFFFFFF;
    float alpha = 1;
};

// One of the room's eight views: a rectangle of the room shown in a port of
// the window.
struct CView {
    bool visible = false;
    float xview = 0, yview = 0, wview = 640, hview = 480;
    int32_t xport = 0, yport = 0, wport = 640, hport = 480;
    float angle = 0;
    int32_t hborder = 32, vborder = 32, hspeed = -1, vspeed = -1;
    int32_t object = -1;
    int32_t surfaceId = -1;
    int32_t cameraId = -1;
};

// A legacy tile of a live room.
struct CRoomTile {
    float x = 0, y = 0;
    int32_t background = -1;
    int32_t left = 0, top = 0, width = 0, height = 0;
    float depth = 0;
    int32_t id = 0;
    float xscale = 1, yscale = 1;
    uint32_t blend = 0xFFFFFF;
    float alpha = 1;
    bool visible = true;
};

// The room data: the instances and legacy tiles a room makes when entered
// (room_data.h). Template rooms and the live rooms copied from them share
// one; a room made at run time owns its own, and a shared one is copied
// before it changes.
struct CRoomData;

// Numbers every change of any room's instance lists.
uint64_t Room_NextListVersion();

class CRoom {
public:
    CRoom();
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    // Fills a template room from its decoded ROOM record.
    void LoadFromData(const RoomRecord& record);
    // Fills this room from the source: settings, slots, room data and, with
    // createInstances, the instances of the room data (no event runs).
    void CopyFrom(const CRoom* source, bool clearFirst, bool createInstances);

    // A new instance with the next id, registered in the room; the caller runs
    // its events. OnLayer answers null, making nothing, without a layer.
    CInstance* CreateInstance(float x, float y, int32_t object);
    CInstance* CreateInstanceAtDepth(float x, float y, float depth, int32_t object);
    CInstance* CreateInstanceOnLayer(float x, float y, CLayer* layer, int32_t object);
    // Registers an instance made by copying another.
    void AddInstanceCopy(CInstance* instance);
    // Appends an instance entry to the room data; the new id. The instance is
    // made when the room is next entered.
    int32_t AddInstanceRecord(float x, float y, int32_t object);
    // Forgets the room data's instance entries.
    void FreeInstanceRecords();
    // Owned, empty room data and speed 30, for a room made at run time.
    void CreateEmptyRoomData();

    // The room start's creation events: for each created id in order, the
    // pre-create event and code, the create event and code, then the created
    // flag. The list is used up.
    void RunCreationEvents();

    // Runs the room's creation code with self (and other) the object given;
    // false when the room has none.
    bool RunCreationCode(CInstance* self);

    // End-of-phase removal of destroyed instances (and of managed ones whose
    // frame has passed).
    void RemoveDestroyedInstances(bool roomEnd);
    // The frame's removal: the same, but the walk over the lists only when
    // an instance was destroyed since the last one (Instance_NoteDestroyed).
    void RemoveDestroyedInstancesIfAny();
    // Moves instances between the lists as their deactivated flags say.
    void UpdateActivation();
    // Takes the instance out of the room, the id table and its object's
    // lists; dropRoot also drops its collector root, so the collector frees it.
    void RemoveInstance(CInstance* instance, bool dropRoot);
    // RemoveInstance keeping the root and the object (a travelling instance).
    void DetachInstance(CInstance* instance);
    // Out of whichever list holds it and out of the roots.
    void UnlinkInstance(CInstance* instance);
    // The instance joins the end of a list (or the head of the active list),
    // in no table yet; the caller keeps it rooted.
    void AppendInstance(CInstance* instance, bool inactive);
    void PrependInstance(CInstance* instance);
    // A new instance for the room data: the id given when it is positive and
    // no live instance has it, else the next id. Not yet in the room.
    static CInstance* MakeInstance(float x, float y, int32_t object, int32_t id);

    void Clear();
    void DestroyActiveInstances();
    void DestroyInactiveInstances();
    void DestroyManagedInstances();
    // The clean-up event of every active persistent instance (game end).
    void CleanUpPersistentInstances();
    // Each legacy background moves by its speeds (once per frame).
    void ScrollBackgrounds();

    // The room data (empty when the room has none).
    const CRoomData& Data() const;
    // The clean-up events of a room about to be deleted: in the layer game
    // model every instance that neither is destroyed, deactivated (when
    // active) nor persistent. Run before the deletion, not by it, so an error
    // a clean-up event raises unwinds like any other.
    void RunCleanUpEvents();

    std::string m_caption;
    int32_t m_speed = 30;
    int32_t m_width = 640;
    int32_t m_height = 480;
    bool m_persistent = false;
    uint32_t m_backgroundColour = 0xC0C0C0;  // blue x 65536 + green x 256 + red
    bool m_showColour = true;
    RoomBackground m_backgrounds[8];
    bool m_enableViews = false;
    bool m_clearViewBackground = false;  // cleared again before the views draw
    bool m_clearDisplay = true;          // the frame is cleared before the room draws
    CView m_views[8];
    int32_t m_creationCode = -1;  // code index of the room's creation code, -1 none
    bool m_physicsWorld = false;
    int32_t m_physicsGravityX = 0, m_physicsGravityY = 0;
    float m_physicsPixelsToMetres = 0.1f;
    void* m_pPhysicsWorld = nullptr;  // the physics step's world, null without one

    CInstance* m_pFirstActive = nullptr;
    CInstance* m_pLastActive = nullptr;
    int32_t m_activeCount = 0;
    CInstance* m_pFirstInactive = nullptr;
    CInstance* m_pLastInactive = nullptr;
    int32_t m_inactiveCount = 0;
    // Change with every link made or broken in the list, and no two lists
    // ever share one (Room_NextListVersion): a copy of the active list's
    // order made at one version is the list while the version stands.
    uint64_t m_activeVersion = Room_NextListVersion();
    uint64_t m_inactiveVersion = Room_NextListVersion();
    // The instances the last copy made from the room data (or left to a
    // carried instance), in creation order, with their code indices; the
    // room start uses them up.
    struct Created {
        int32_t id;
        int32_t preCreateCode, creationCode;
    };
    std::vector<Created> m_created;
    std::vector<CRoomTile> m_tiles;
    bool m_ownsRoomData = false;
    // The room's layers (layer_room.h); made by the layers on first use and
    // freed when they clear the room's layers.
    CRoomLayers* m_pLayers = nullptr;

private:
    // Room data this room may change: a shared one is copied first.
    CRoomData& OwnData();
    void RegisterNew(CInstance* instance);
    void FinishNew(CInstance* instance);
    void CopyInstanceFrom(CInstance* from, bool inactive);
    void DestroyList(bool inactive);
    // Unlinks and releases every instance flagged destroyed, on both lists.
    void SweepDestroyed();

    std::shared_ptr<CRoomData> m_pData;
};

// True when the pointer lies inside the loaded game data image (its end
// included): what points there is never freed.
bool GameData_Contains(const void* pointer);
