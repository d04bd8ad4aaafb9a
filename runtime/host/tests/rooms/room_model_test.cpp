// The room record on its own: ROOM records checked before they are used,
// live copies made from a template, creation events, end-of-phase removal
// and instance ids.
#include <cstring>

#include "runtime/host/room_table.h"
#include "runtime/host/tests/events_test_support.h"
#include "runtime/world/room_data.h"
#include "runtime/world/room_services.h"
#include "runtime/world/value_scope.h"

using namespace events_test;

namespace {

// ---- ROOM records -----------------------------------------------------------------------

std::vector<uint8_t> PackRoom(const RoomRecord& room) {
    // The image holds a GEN8 and a ROOM chunk with a single room, so the tests below find its
    // record through the first offset in the ROOM data.
    FormWriter writer;
    GameHeader header;
    header.configName = "Default";
    header.gameName = "rooms";
    header.roomOrder = {0};
    Pack_GEN8(writer, header);
    std::vector<RoomRecord> rooms{room};
    Pack_ROOM(writer, rooms);
    return writer.Finish();
}

RoomRecord Record(std::vector<RoomInstanceEntry> instances) {
    RoomRecord room;
    room.present = true;
    room.name = "rm";
    room.caption = "";
    room.instances = std::move(instances);
    return room;
}

RoomInstanceEntry Entry(int32_t object, int32_t id, int32_t x = 0) {
    RoomInstanceEntry entry;
    entry.object = object;
    entry.id = id;
    entry.x = x;
    return entry;
}

// The file offset of the ROOM chunk's data in the image.
size_t RoomChunk(const std::vector<uint8_t>& image) {
    // Chunks follow the 8-byte FORM header, each with a 4-byte tag and a 4-byte data size, so the
    // step is 8 plus that size: from a chunk at 8 with 100 bytes of data to the next at 116. The
    // loop condition keeps both header reads inside the image.
    for (size_t at = 8; at + 8 <= image.size(); at += 8 + Image_ReadU32(image.data() + at + 4))
        if (Image_ReadU32(image.data() + at) == ChunkTag("ROOM")) return at + 8;
    // Chunk data cannot start before offset 16, so 0 is free to mean that no ROOM chunk was found.
    return 0;
}
uint32_t ReadU32(const std::vector<uint8_t>& image, size_t at) {
    return Image_ReadU32(image.data() + at);
}
void WriteU32(std::vector<uint8_t>& image, size_t at, uint32_t value) {
    // memcpy writes at any offset, aligned or not. The caller must leave four bytes of the image
    // from that offset on.
    std::memcpy(image.data() + at, &value, 4);
}

class RoomRecordTest : public HostTest {
protected:
    void TearDown() override {
        Room_Free();
        HostTest::TearDown();
    }
};

TEST_F(RoomRecordTest, AWholeRecordIsReadIntoTheTemplate) {
    RoomRecord record = Record({Entry(0, 100007, 5), Entry(-1, 100008)});
    record.width = 1024;
    record.flags = ROOM_FLAG_VIEWS_ENABLED | ROOM_FLAG_KEEP_DISPLAY;
    RoomBackgroundSource background;
    background.visible = true;
    background.index = 3;
    background.hspeed = 2;
    // The filled background goes second, behind a default one, so the checks also show that list
    // position decides the slot.
    record.backgrounds = {RoomBackgroundSource{}, background};
    RoomViewSource view;
    view.enabled = true;
    view.wview = 320;
    view.object = 4;
    record.views = {view};
    ASSERT_TRUE(Load(PackRoom(record)));
    const CRoom* room = Room_GetByIndex(0);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->m_width, 1024);
    EXPECT_TRUE(room->m_enableViews);
    // The record's flag says keep and the field says clear, so a set flag is stored as false.
    EXPECT_FALSE(room->m_clearDisplay);
    EXPECT_FALSE(room->m_clearViewBackground);
    EXPECT_TRUE(room->m_backgrounds[1].visible);
    EXPECT_EQ(room->m_backgrounds[1].index, 3);
    EXPECT_EQ(room->m_backgrounds[1].hspeed, 2.0f);
    EXPECT_EQ(room->m_backgrounds[2].index, -1) << "slots past the list keep their cleared values";
    EXPECT_TRUE(room->m_views[0].visible);
    EXPECT_EQ(room->m_views[0].wview, 320.0f);
    EXPECT_EQ(room->m_views[0].object, 4);
    // The entry of object -1 stays in the data; it is passed over only when live instances are
    // made from it.
    ASSERT_EQ(room->Data().instances.size(), 2u);
    EXPECT_EQ(room->Data().instances[0].x, 5);
    EXPECT_GE(g_NextInstanceId, 100008) << "new ids number on above the room data's";
}

TEST_F(RoomRecordTest, MalformedRecordsAreRefusedWithoutReadingPastTheImage) {
    // spoil receives the whole image and the file offset of the room's record, and damages one
    // value in it; error is a part of the message the load must then report.
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&, size_t record)> spoil;
        const char* error;
    } cases[] = {
        {"an instance count larger than the image holds",
         [](std::vector<uint8_t>& image, size_t record) {
             // The word 48 bytes into the record is the file offset of the instance list, and the
             // list opens with its count. This follows the offset and overwrites the count,
             // leaving the offset itself good.
             WriteU32(image, ReadU32(image, record + 48), 0x10000000);
         },
         "ROOM chunk: a table"},
        {"the last instance cut off at the image's end",
         [](std::vector<uint8_t>& image, size_t record) {
             size_t list = ReadU32(image, record + 48);
             // After the count come the entries' offsets, so list + 8 belongs to the second
             // instance. Its record now starts 20 bytes before the image's end, too near for a
             // whole one.
             WriteU32(image, list + 8, uint32_t(image.size() - 20));
         },
         "ROOM chunk: a record"},
        {"an instance list outside the image",
         [](std::vector<uint8_t>& image, size_t record) { WriteU32(image, record + 48, uint32_t(image.size())); },
         "ROOM chunk: a record"},
        {"nine backgrounds",
         [](std::vector<uint8_t>& image, size_t record) {
             // The offset of the background list is 40 bytes into the record. Its count goes from
             // the eight really packed to nine, one more than a room has slots for.
             WriteU32(image, ReadU32(image, record + 40), 9);
         },
         "more than eight backgrounds or views"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoomRecord record = Record({Entry(0, 100001), Entry(0, 100002)});
        record.backgrounds.resize(8);
        // The image is packed anew for each case, so the damage of one does not reach the next.
        std::vector<uint8_t> image = PackRoom(record);
        size_t chunk = RoomChunk(image);
        ASSERT_NE(chunk, 0u);
        // The ROOM data starts with the number of rooms, followed by their offsets, so chunk + 4
        // holds the offset of the only record.
        c.spoil(image, ReadU32(image, chunk + 4));
        g_capturedErrors.clear();
        EXPECT_FALSE(Load(image));
        EXPECT_TRUE(ErrorContains(c.error));
        EXPECT_EQ(Room_Count(), 0) << "no room of a refused table is made";
    }
}

// A record of version 3 hands its sequence list to the sequences; a list
// whose count or offset leaves the image ends the load with the reader's
// message.
TEST_F(RoomRecordTest, TheSequenceListReachesTheSequencesAndABadOneIsRefused) {
    // Being static, the list can be filled by a lambda without captures. It also outlives the test
    // body, which is why it is cleared before use.
    static std::vector<int32_t> seen;
    seen.clear();
    g_RoomServices.loadSequences = [](CRoom*, const RoomRecord& record) { seen = record.sequences; };
    RoomRecord record = Record({});
    record.version = 3;
    record.sequences = {2, -1, 7};
    ASSERT_TRUE(Load(PackRoom(record)));
    EXPECT_EQ(seen, (std::vector<int32_t>{2, -1, 7}));

    const struct {
        const char* what;
        bool count;  // spoil the count, else the offset
        uint32_t value;
        const char* error;
    } kCases[] = {
        {"a count far past the image", true, 0x40000000u, "a room's sequence list runs past the data"},
        {"a negative count", true, 0xffffffffu, "a room's sequence list runs past the data"},
        {"an offset past the image", false, 0x7ffffff0u, "a record"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> image = PackRoom(record);
        const size_t room = ReadU32(image, RoomChunk(image) + 4);
        // The word at record + 92 is the offset of the sequence list. To spoil the count, that
        // offset is followed to the list's first word; to spoil the offset, the word itself is
        // replaced.
        if (c.count)
            WriteU32(image, ReadU32(image, room + 92), c.value);
        else
            WriteU32(image, room + 92, c.value);
        g_capturedErrors.clear();
        // The good load above filled the list. Emptied here, it shows after the refusal that no
        // sequence was handed over.
        seen.clear();
        EXPECT_FALSE(Load(image));
        EXPECT_TRUE(ErrorContains(c.error));
        EXPECT_TRUE(seen.empty());
    }
}

TEST_F(RoomRecordTest, TheLayerListReachesTheLayersAndABadOneIsRefused) {
    static std::vector<std::string> seen;
    seen.clear();
    g_RoomServices.loadLayers = [](CRoom*, const RoomRecord& record) {
        for (const RoomLayerSource& layer : record.layers) seen.push_back(layer.name);
    };
    RoomRecord record = Record({});
    RoomLayerSource tiles;
    tiles.name = "Tiles";
    tiles.kind = int32_t(RoomLayerKind::Tilemap);
    tiles.width = tiles.height = 2;
    // A 2 by 2 tilemap needs four tile words, one for each cell.
    tiles.tileWords = {1, 2, 3, 4};
    RoomLayerSource instances;
    instances.name = "Instances";
    instances.kind = int32_t(RoomLayerKind::Instances);
    record.layers = {tiles, instances};
    ASSERT_TRUE(Load(PackRoom(record)));
    EXPECT_EQ(seen, (std::vector<std::string>{"Tiles", "Instances"}));

    // A tilemap far larger than the image, and many layers pointed at one
    // record: both refused before anything is sized from them.
    std::vector<uint8_t> image = PackRoom(record);
    size_t room = ReadU32(image, RoomChunk(image) + 4);
    // At record + 88 lies the offset of the layer list, which is a count followed by one offset
    // for each layer; list + 4 is thus the first layer's.
    size_t list = ReadU32(image, room + 88);
    size_t layer = ReadU32(image, list + 4);
    WriteU32(image, layer + 48 + 4, 0x7fffffff);
    g_capturedErrors.clear();
    EXPECT_FALSE(Load(image));
    EXPECT_TRUE(ErrorContains("a tilemap runs past the data"));

    tiles.width = tiles.height = 64;
    tiles.tileWords.assign(64 * 64, 7);
    record.layers.assign(16, RoomLayerSource{});
    record.layers[0] = tiles;
    image = PackRoom(record);
    room = ReadU32(image, RoomChunk(image) + 4);
    list = ReadU32(image, room + 88);
    // Layers 1 to 15 now point at layer 0's record. Its 64 by 64 tilemap has 4096 words, so
    // reading each layer separately would ask for 65536 words from an image that stores them once.
    for (uint32_t i = 1; i < 16; ++i) WriteU32(image, list + 4 + 4 * i, ReadU32(image, list + 4));
    g_capturedErrors.clear();
    EXPECT_FALSE(Load(image));
    EXPECT_TRUE(ErrorContains("room layer records share their tables"));
    // The service table is global, so it is emptied here to keep this test's lambda from being
    // called by later loads.
    g_RoomServices = {};
}

TEST_F(RoomRecordTest, AStretchedBackgroundIsScaledToTheRoom) {
    g_RoomServices.backgroundSize = [](int32_t index, int32_t& width, int32_t& height) {
        // Answering false stands for an index with no background behind it, as with the second
        // entry's 5.
        if (index != 0) return false;
        width = 256;
        height = 0;  // no height: that scale stays
        return true;
    };
    RoomRecord record = Record({});
    record.width = 1024;
    RoomBackgroundSource stretched;
    stretched.index = 0;
    stretched.stretch = true;
    RoomBackgroundSource missing = stretched;
    missing.index = 5;
    record.backgrounds = {stretched, missing};
    ASSERT_TRUE(Load(PackRoom(record)));
    const CRoom* room = Room_GetByIndex(0);
    // The room's width over the background's gives the scale: 1024 / 256 = 4. With a height of 0
    // there is nothing to divide by, so yscale keeps its 1.
    EXPECT_EQ(room->m_backgrounds[0].xscale, 4.0f);
    EXPECT_EQ(room->m_backgrounds[0].yscale, 1.0f);
    EXPECT_EQ(room->m_backgrounds[1].xscale, 1.0f) << "an index naming no background keeps its scale";
    g_RoomServices = {};
}

// A plain TEST under a suite name of its own, since googletest does not allow TEST and TEST_F to
// share one. No image is loaded: the refusal is read from the writer's error text.
TEST(RoomRecordLayout, ThePackerRefusesNineViews) {
    RoomRecord record = Record({});
    record.views.resize(9);
    FormWriter writer;
    std::vector<RoomRecord> rooms{record};
    Pack_ROOM(writer, rooms);
    EXPECT_NE(writer.Error().find("more than eight"), std::string::npos);
}

// ---- Live rooms ---------------------------------------------------------------------------

class LiveRoomTest : public RoomEventsTest {
protected:
    void SetUp() override {
        RoomEventsTest::SetUp();
        // The carried list is global. It is emptied before and after each test because CopyFrom
        // leaves out entries whose id a carried instance holds.
        Run_ClearCarried();
        // Objects 0 and 1: pre-create a, create b; object 0 also clean-up c.
        ASSERT_TRUE(LoadObjects(
            {Obj("P", -1, {{14, 0, A}, {0, 0, B}, {12, 0, C}}), Obj("Q", -1, {{14, 0, A}, {0, 0, B}})}));
    }
    void TearDown() override {
        Run_ClearCarried();
        RoomEventsTest::TearDown();
    }
    // A template of these entries, copied into the test's room.
    void Enter(std::vector<RoomInstanceEntry> entries) {
        m_template.LoadFromData(Record(std::move(entries)));
        // This makes the live instances but runs none of their events; a test that wants those
        // calls RunCreationEvents afterwards.
        m_room.CopyFrom(&m_template, false, true);
    }
    static std::vector<int32_t> Ids(CInstance* first) {
        std::vector<int32_t> ids;
        for (CInstance* i = first; i; i = i->m_pNext) ids.push_back(i->m_id);
        return ids;
    }
    CRoom m_template;
};

TEST_F(LiveRoomTest, ACopyMakesEveryInstanceBeforeAnyEventAndTheFirstCreateSeesThemAll) {
    std::vector<int32_t> seen;
    g_onCall = [&](const char* name, CInstance*) {
        // Notes how many instances are active at each create event. Making and creating them one
        // at a time would give 1, 2, 3 instead of 3, 3, 3.
        if (std::strcmp(name, "kxl_Object_b") == 0) seen.push_back(m_room.m_activeCount);
    };
    Enter({Entry(0, 100001), Entry(-1, 100002), Entry(1, 100003), Entry(0, 100004)});
    EXPECT_TRUE(g_calls.empty()) << "copying runs no event";
    EXPECT_EQ(Ids(m_room.m_pFirstActive), (std::vector<int32_t>{100001, 100003, 100004}))
        << "an entry of object -1 makes nothing";
    m_room.RunCreationEvents();
    // Each instance gets its pre-create and create together before the next one's turn, in list
    // order, rather than all pre-creates first.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"a:100001", "b:100001", "a:100003", "b:100003", "a:100004",
                                                  "b:100004"}));
    EXPECT_EQ(seen, (std::vector<int32_t>{3, 3, 3}));
    for (CInstance* i = m_room.m_pFirstActive; i; i = i->m_pNext) EXPECT_TRUE(i->m_instanceFlags & INSTANCE_CREATED);
    g_calls.clear();
    m_room.RunCreationEvents();
    EXPECT_TRUE(g_calls.empty()) << "the created list is used up";
}

TEST_F(LiveRoomTest, ARoomWithoutEntriesMakesNothing) {
    Enter({});
    EXPECT_EQ(m_room.m_activeCount, 0);
    EXPECT_TRUE(m_room.Data().instances.empty());
    m_room.RunCreationEvents();
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(LiveRoomTest, AnEntryUnderACarriedInstancesIdMakesWayForIt) {
    CRoom other;
    CInstance* traveller = Room_CreateInstance(&other, 1, 2, 1, 100002);
    traveller->m_instanceFlags |= INSTANCE_PERSISTENT;
    other.DetachInstance(traveller);
    // This has to come before Enter: the copy checks the carried list while it makes instances,
    // and so skips the entry with id 100002.
    Run_AddCarriedInstance(traveller, nullptr);

    Enter({Entry(0, 100001), Entry(0, 100002)});
    EXPECT_EQ(Ids(m_room.m_pFirstActive), (std::vector<int32_t>{100001}));
    Room_TakeCarried(&m_room, traveller, nullptr);
    Run_ClearCarried();
    // The traveller goes in at the head, although the room's own instance was made first.
    EXPECT_EQ(Ids(m_room.m_pFirstActive), (std::vector<int32_t>{100002, 100001}));
    EXPECT_EQ(Instance_FindById(100002), traveller);
    m_room.RunCreationEvents();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"a:100001", "b:100001"})) << "the traveller is not created again";
    EXPECT_FALSE(traveller->m_instanceFlags & INSTANCE_CARRIED);
}

TEST_F(LiveRoomTest, AnInstanceDestroyedInItsOwnEventIsNotTouchedAfterIt) {
    // The instance is marked destroyed during its pre-create event, so its create event must not
    // run, while the instance after it still gets both.
    g_onCall = [](const char* name, CInstance* self) {
        if (std::strcmp(name, "kxl_Object_a") == 0 && self->m_id == 100001)
            self->m_instanceFlags |= INSTANCE_DESTROYED;
    };
    Enter({Entry(0, 100001), Entry(0, 100002)});
    m_room.RunCreationEvents();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"a:100001", "a:100002", "b:100002"}));
    // The flag is only a mark. The instance can still be found by id until
    // RemoveDestroyedInstances takes it out, so code running in between can still meet it.
    CInstance* gone = Instance_FindById(100001);
    ASSERT_NE(gone, nullptr);
    EXPECT_FALSE(gone->m_instanceFlags & INSTANCE_CREATED);
    m_room.RemoveDestroyedInstances(false);
    EXPECT_EQ(Instance_FindById(100001), nullptr);
    EXPECT_EQ(Ids(m_room.m_pFirstActive), (std::vector<int32_t>{100002}));
}

TEST_F(LiveRoomTest, EndOfPhaseRemovalTakesOutDestroyedInstancesOfBothListsAndKeepsTheOrder) {
    std::vector<CInstance*> made;
    // Even positions are of object 0 and odd ones of object 1. With 3 and 4 deactivated, the
    // active list is 0, 1, 2, 5 and the inactive one 3, 4.
    for (int i = 0; i < 6; ++i) made.push_back(Make(i % 2));
    made[3]->m_instanceFlags |= INSTANCE_DEACTIVATED;
    made[4]->m_instanceFlags |= INSTANCE_DEACTIVATED;
    m_room.UpdateActivation();
    // Destroyed: the active list's head and tail, the middle, and one inactive.
    for (int i : {0, 2, 5, 4}) made[size_t(i)]->m_instanceFlags |= INSTANCE_DESTROYED;
    PointerList_AddUnique(&g_PendingActivation, made[2]);
    m_room.RemoveDestroyedInstances(false);
    EXPECT_EQ(Ids(m_room.m_pFirstActive), (std::vector<int32_t>{made[1]->m_id}));
    EXPECT_EQ(Ids(m_room.m_pFirstInactive), (std::vector<int32_t>{made[3]->m_id}));
    EXPECT_EQ(m_room.m_activeCount, 1);
    EXPECT_EQ(m_room.m_inactiveCount, 1);
    // Position 5 was the active tail and 4 the inactive one, so both tail pointers have to step
    // back to a survivor; a stale one would point at an instance deleted below.
    EXPECT_EQ(m_room.m_pLastActive, made[1]);
    EXPECT_EQ(m_room.m_pLastInactive, made[3]);
    for (int i : {0, 2, 5, 4}) EXPECT_EQ(Instance_FindById(made[size_t(i)]->m_id), nullptr);
    // The pending list holds bare pointers, so the removed instance must leave it before it is
    // deleted.
    EXPECT_EQ(g_PendingActivation.count, 0);
    EXPECT_EQ(Object_FindByIndex(0)->m_allInstances.m_count, 0);
    // Only position 1 counts: 3 survives too, but as an inactive instance it is on no object list.
    EXPECT_EQ(Object_FindByIndex(1)->m_allInstances.m_count, 1);
    for (int i : {0, 2, 5, 4}) delete made[size_t(i)];
}

TEST_F(LiveRoomTest, AnInstanceDeactivatedAndReactivatedInOneStepStaysWhereItWas) {
    CInstance* a = Make(0);
    CInstance* b = Make(0);
    b->m_instanceFlags |= INSTANCE_DEACTIVATED;
    b->m_instanceFlags &= ~INSTANCE_DEACTIVATED;
    // UpdateActivation goes by the flag as it stands now. It is clear again, so b is never
    // unlinked and does not count as reactivated.
    m_room.UpdateActivation();
    EXPECT_EQ(Ids(m_room.m_pFirstActive), (std::vector<int32_t>{a->m_id, b->m_id}));
    EXPECT_EQ(m_room.m_inactiveCount, 0);
}

TEST_F(LiveRoomTest, ManyDestroyedAtOnceRebuildTheCollisionTreeInsteadOfTakingEachOut) {
    static int rebuilds = 0;
    rebuilds = 0;
    const RoomServices saved = g_RoomServices;
    g_RoomServices.collisionRebuildTree = [](CRoom*) { ++rebuilds; };
    // The two counts sit on either side of the limit: 250 destroyed instances cause no rebuild,
    // and 251 cause exactly one for the whole batch.
    for (int count : {250, 251}) {
        SCOPED_TRACE(count);
        rebuilds = 0;
        std::vector<CInstance*> made;
        for (int i = 0; i < count; ++i) made.push_back(Make(0));
        for (CInstance* instance : made) instance->m_instanceFlags |= INSTANCE_DESTROYED;
        m_room.RemoveDestroyedInstances(false);
        EXPECT_EQ(rebuilds, count > 250 ? 1 : 0);
        EXPECT_EQ(m_room.m_activeCount, 0);
        for (CInstance* instance : made) delete instance;
    }
    // Put back, not emptied: the room's layers still go through the layer services.
    g_RoomServices = saved;
}

TEST_F(LiveRoomTest, ARoomLeftBehindCleansUpWhatNeitherTravelsNorIsGone) {
    ValueScope<bool> model(g_NewGameModel, true);
    CInstance* plain = Make(0);
    // No pointers are kept to this instance and the next, because neither may show up in the
    // trace: one travels on and the other is already destroyed.
    Make(0)->m_instanceFlags |= INSTANCE_PERSISTENT;
    Make(0)->m_instanceFlags |= INSTANCE_DESTROYED;
    CInstance* asleep = Make(0);
    asleep->m_instanceFlags |= INSTANCE_DEACTIVATED;
    m_room.UpdateActivation();
    m_room.RunCleanUpEvents();
    // The active instance comes before the inactive one, so being deactivated does not spare an
    // instance its clean-up event.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"c:" + std::to_string(plain->m_id),
                                                  "c:" + std::to_string(asleep->m_id)}));
}

TEST_F(LiveRoomTest, IdsHandedOutNeverMeetRoomDataIds) {
    // The header (or a saved game) may carry a counter behind the room data.
    m_template.LoadFromData(Record({Entry(0, 100050)}));
    // Sets the counter 50 below the id the template already holds; it must come out at 100050 or
    // above, or the fiftieth new instance would get that same id.
    Instance_SetIdCounters(100000, 0);
    EXPECT_GE(g_NextInstanceId, 100050);
    CInstance* made = Make(0);
    EXPECT_GT(made->m_id, 100050);
    // A run-time entry takes its id now, so the room's later instance keeps it.
    int32_t added = m_template.AddInstanceRecord(3.9f, -1e20f, 0);
    EXPECT_EQ(added, made->m_id + 1);
    // Positions are cut to whole numbers, 3.9 to 3. A value below the int32_t range ends at its
    // lowest value, since converting such a float directly is undefined in C++.
    EXPECT_EQ(m_template.Data().instances.back().x, 3);
    EXPECT_EQ(m_template.Data().instances.back().y, INT32_MIN);
    m_room.CopyFrom(&m_template, false, true);
    // The instance made earlier stays at the front, because CopyFrom adds to what the room already
    // holds. The two entries follow in record order, each under its recorded id.
    EXPECT_EQ(Ids(m_room.m_pFirstActive), (std::vector<int32_t>{made->m_id, 100050, added}));
    // The template's data is shared until one of them changes it.
    m_template.FreeInstanceRecords();
    EXPECT_TRUE(m_template.Data().instances.empty());
    // The live room still has both records, 100050 and the one added at run time. The instance
    // from Make was never a record, so it is not counted.
    EXPECT_EQ(m_room.Data().instances.size(), 2u);
}

}  // namespace
