/*
 * Checks the table of rooms and the change from one room to another against a fake world that logs
 * the calls made to it. Table tests fill the table from a packed image or with MakeRooms, then
 * query it by index, name and order. Change tests usually call Run_Start to enter a first room,
 * put a request in g_NewRoom and let Run_HandleRoomChange act on it. The order of steps is then
 * read from g_worldLog, which some tests clear first so that the start's own calls do not mix with
 * those of the change.
 */
#include <cstring>

#include "runtime/host/tests/run_world_fake.h"

namespace {

// ---- The room table ---------------------------------------------------------------------

std::vector<uint8_t> PackRooms(std::vector<RoomRecord> rooms, std::vector<uint32_t> order) {
    // The play order goes into the header chunk and the records into the ROOM chunk, so the two
    // are independent: order entries are positions in the rooms vector.
    GameHeader header;
    header.version = 15;
    header.configName = "Default";
    header.gameName = "rooms";
    header.windowWidth = 640;
    header.windowHeight = 480;
    header.roomOrder = order;
    FormWriter writer;
    Pack_GEN8(writer, header);
    Pack_ROOM(writer, rooms);
    return writer.Finish();
}

// Setting present is what makes the slot a room; a default RoomRecord packs as a gap that still
// takes up an index.
RoomRecord Record(const char* name, int32_t speed = 30) {
    RoomRecord record;
    record.present = true;
    record.name = name;
    record.caption = "";
    record.speed = speed;
    return record;
}

using RoomTableTest = RoomWorldTest;

TEST_F(RoomTableTest, PackedRoomsAreLoadedWithTheirNamesAndTheOrder) {
    // Slot 1 is a gap, so three slots hold two rooms and rm_play keeps index 2. The order {2, 0}
    // makes room 2 the first and room 0 the last, whatever their positions in the table.
    ASSERT_TRUE(Load(PackRooms({Record("rm_title"), RoomRecord{}, Record("rm_play")}, {2, 0})));
    EXPECT_EQ(Room_Count(), 3);
    EXPECT_EQ(Room_CountExisting(), 2);
    EXPECT_TRUE(Room_Exists(0));
    EXPECT_FALSE(Room_Exists(1));
    EXPECT_FALSE(Room_Exists(3));
    EXPECT_FALSE(Room_Exists(-1));
    EXPECT_EQ(Room_GetByIndex(1), nullptr);
    EXPECT_STREQ(Room_GetName(2), "rm_play");
    EXPECT_STREQ(Room_GetName(1), "<undefined>");
    EXPECT_STREQ(Room_GetName(7), "<undefined>");
    EXPECT_EQ(Room_FindByName("rm_play"), 2);
    EXPECT_EQ(Room_FindByName("RM_PLAY"), -1);
    // The placeholder that Room_GetName returns for a gap must not be found as a name, or a lookup
    // would yield an index without a room.
    EXPECT_EQ(Room_FindByName("<undefined>"), -1);
    EXPECT_EQ(Room_First(), 2);
    EXPECT_EQ(Room_Last(), 0);
}

TEST_F(RoomTableTest, RoomRecordOutsideTheImageFailsTheLoad) {
    std::vector<uint8_t> image = PackRooms({Record("rm_a")}, {0});
    // The ROOM chunk is the last one before the strings; its first offset follows the count.
    for (size_t at = 8; at + 8 <= image.size(); at += 8 + Image_ReadU32(image.data() + at + 4)) {
        // A chunk is a four-byte tag, a four-byte length and the body, so the walk moves on by 8
        // plus the length, starting after the 8 bytes of the outer header.
        if (Image_ReadU32(image.data() + at) != ChunkTag("ROOM")) continue;
        // The offset itself still lies in the image, but only four bytes remain there, too few for
        // a record. A check of the start alone would let it through.
        uint32_t outside = uint32_t(image.size() - 4);
        // The count is at 8 from the chunk's start and the first offset at 12. Only this value
        // changes, so chunk lengths stay valid and the walk can continue.
        std::memcpy(image.data() + at + 12, &outside, 4);
    }
    EXPECT_FALSE(Load(image));
    EXPECT_TRUE(ErrorContains("ROOM chunk: a record"));
}

TEST_F(RoomTableTest, NextAndPreviousFollowTheOrder) {
    struct Case {
        std::vector<uint32_t> order;
        int room, next, previous;
    } cases[] = {
        {{0, 2, 1}, 2, 1, 0},
        {{0, 2, 1}, 1, -1, 2},  // the last: nothing after it
        {{0, 2, 1}, 0, 2, -1},  // the first: nothing before it
        {{0, 1, 0, 2}, 0, 2, 1},  // next from the last occurrence, previous from the first
        {{0, 1}, 3, -1, -1},      // not in the order
        {{4}, 4, -1, -1},         // fewer than two entries
    };
    // All five rooms exist throughout, so a result of -1 comes from the order and not from a
    // missing room.
    MakeRooms(5, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        Room_LoadOrder(c.order);
        EXPECT_EQ(Room_Next(c.room), c.next);
        EXPECT_EQ(Room_Previous(c.room), c.previous);
    }
    Room_LoadOrder({});
    EXPECT_EQ(Room_First(), -1);
    EXPECT_EQ(Room_Last(), -1);
}

TEST_F(RoomTableTest, AddDuplicateAndAssign) {
    MakeRooms(5, {0, 1, 2, 3, 4});
    EXPECT_EQ(Room_Add(), 5);
    EXPECT_TRUE(Room_Exists(5));
    EXPECT_STREQ(Room_GetName(5), "__newroom5");
    // Room 4 ends the order; had the new room been appended to it, the answer would be 5.
    EXPECT_EQ(Room_Next(4), -1);  // the order is unchanged

    EXPECT_EQ(Room_Duplicate(9), -1);
    // A failed duplicate must not leave an empty slot behind: five rooms and the added one make
    // six.
    EXPECT_EQ(Room_Count(), 6);
    EXPECT_EQ(Room_Duplicate(2), 6);
    EXPECT_STREQ(Room_GetName(6), "__newroom6");
    EXPECT_NE(Room_GetByIndex(6), Room_GetByIndex(2));

    // The table now holds seven rooms, so 7 is the first index out of range, tried as the target
    // and then as the source.
    EXPECT_FALSE(Room_Assign(7, 0));
    EXPECT_FALSE(Room_Assign(0, 7));
    CRoom* before = Room_GetByIndex(1);
    EXPECT_TRUE(Room_Assign(1, 3));
    // Assigning puts another object in the slot, so a CRoom pointer fetched earlier no longer
    // stands for room 1. The new room is named after its own index, not after its source.
    EXPECT_NE(Room_GetByIndex(1), before);
    EXPECT_STREQ(Room_GetName(1), "__newroom1");
}

// ---- Room changes -------------------------------------------------------------------------

using RoomChangeTest = RoomWorldTest;

TEST_F(RoomChangeTest, FirstRoomStartsWithGameStartThenCreationCodeThenRoomStart) {
    MakeRooms(3, {2, 0});
    Run_Start();
    EXPECT_TRUE(g_Running);
    EXPECT_EQ(g_CurrentRoomIndex, 2);
    EXPECT_NE(g_pCurrentRoom, nullptr);
    // The whole log is compared here, so an additional call fails the test as surely as a wrong
    // order.
    EXPECT_EQ(g_worldLog, (std::vector<std::string>{"object lists", "clear input", "instantiate layers",
                                                     "create instances", "event 7.2 code -1", "creation code -1,-2,-1",
                                                     "event 7.4 code -1", "room_start"}));
    // The event context is back as it was after the creation code.
    EXPECT_EQ(g_eventType, -1);
    EXPECT_TRUE(Logged(HostConsole::Runner, "About to startroom\n"));
    EXPECT_TRUE(Logged(HostConsole::Runner, "Entering main loop.\n"));
}

TEST_F(RoomChangeTest, SwitchEndsTheRoomWithItsEventsHeldAndDeletesANonPersistentCopy) {
    MakeRooms(2, {0, 1});
    Run_Start();
    g_worldLog.clear();
    g_NewRoom = 1;
    EXPECT_FALSE(Run_HandleRoomChange());
    EXPECT_EQ(g_CurrentRoomIndex, 1);
    EXPECT_NE(g_pCurrentRoom, nullptr);
    EXPECT_EQ(g_NewRoom, ROOM_CHANGE_NONE);
    // Room end events see no pending change, and still the room's cameras;
    // no game start in a later room.
    EXPECT_EQ(Only({"cameras end", "room_end", "event 7.5 code -1", "release layers", "delete room",
                    "create instances", "event 7.2 code -1", "event 7.4 code -1"}),
              (std::vector<std::string>{"room_end", "event 7.5 code -1", "cameras end", "release layers",
                                        "delete room", "create instances", "event 7.4 code -1"}));
}

TEST_F(RoomChangeTest, PersistentRoomIsKeptAndReenteredWithoutCreateEvents) {
    MakeRooms(2, {0, 1});
    Run_Start();
    CRoom* kept = g_pCurrentRoom;
    // The room has to be marked before the change, because keeping or deleting it is decided while
    // it is being left.
    g_persistentRooms.insert(kept);
    g_NewRoom = 1;
    Run_HandleRoomChange();
    EXPECT_TRUE(WorldLogged("keep room"));
    EXPECT_FALSE(WorldLogged("delete room"));
    g_worldLog.clear();
    g_NewRoom = 0;
    Run_HandleRoomChange();
    EXPECT_EQ(g_pCurrentRoom, kept);
    // Names given to Only but absent from the expected list prove that those steps did not run:
    // here, instance creation and the room's creation code.
    EXPECT_EQ(Only({"reenter", "create instances", "creation code -1,-2,-1", "event 7.4 code -1"}),
              (std::vector<std::string>{"reenter", "event 7.4 code -1"}));
}

TEST_F(RoomChangeTest, PersistentInstancesAreCarriedToTheNextRoomWithTheirLayerName) {
    MakeRooms(2, {0, 1});
    Run_Start();
    g_persistentRooms.insert(g_pCurrentRoom);
    g_toCarry = {kCarriedA};
    g_worldLog.clear();
    g_NewRoom = 1;
    Run_HandleRoomChange();
    // A kept room's layers are undone as any other's; the next room's are set
    // up once the carried instance is in.
    EXPECT_EQ(Only({"detach carried", "release layers", "keep room", "take carried A on Instances",
                    "instantiate layers", "create instances"}),
              (std::vector<std::string>{"detach carried", "release layers", "keep room",
                                        "take carried A on Instances", "instantiate layers", "create instances"}));
    // The carried list must be empty after the handover, or the next change would find the same
    // instance in it again.
    EXPECT_EQ(Run_CarriedCount(), 0);
}

TEST_F(RoomChangeTest, RestartEndsTheGameAndStartsTheFirstRoomAgainWithoutOldCarriedInstances) {
    MakeRooms(2, {1, 0});
    Run_Start();
    g_worldLog.clear();
    g_toCarry = {kCarriedA};
    g_NewRoom = ROOM_CHANGE_RESTART;
    EXPECT_FALSE(Run_HandleRoomChange());
    EXPECT_TRUE(g_Running);
    EXPECT_EQ(g_CurrentRoomIndex, 1);
    // Room end (7.5) comes before game end (7.3), and the clean-up and reset are complete before
    // the new run's game start (7.2).
    EXPECT_EQ(Only({"event 7.5 code -1", "event 7.3 code -1", "clean up persistent", "extensions finalise",
                    "reset after game", "event 7.2 code -1", "event 7.4 code -1"}),
              (std::vector<std::string>{"event 7.5 code -1", "event 7.3 code -1", "clean up persistent",
                                        "extensions finalise", "reset after game", "event 7.2 code -1",
                                        "event 7.4 code -1"}));
    EXPECT_FALSE(WorldLogged("take carried A on Instances"));
    EXPECT_TRUE(Logged(HostConsole::Runner, "Doing Persistent Instances\n"));
}

TEST_F(RoomChangeTest, CodesThatStopTheLoop) {
    struct Case {
        int code;
        bool stops;
    } cases[] = {{ROOM_CHANGE_END_GAME, true}, {ROOM_CHANGE_QUIT, true}, {ROOM_CHANGE_NONE, false}};
    MakeRooms(1, {0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Set afresh for each case, since a stopping code clears it and the last case expects it
        // still to be true.
        g_Running = true;
        g_NewRoom = c.code;
        EXPECT_EQ(Run_HandleRoomChange(), c.stops);
        EXPECT_EQ(g_Running, !c.stops);
    }
}

TEST_F(RoomChangeTest, GameEndedBeforeTheFirstRoom) {
    MakeRooms(1, {0});
    // The request is made before the start, which must honour it and not overwrite it.
    g_NewRoom = ROOM_CHANGE_END_GAME;
    Run_Start();
    EXPECT_FALSE(g_Running);
    EXPECT_EQ(g_pCurrentRoom, nullptr);
    EXPECT_TRUE(Logged(HostConsole::Debug, "Game ended before loading first room\n"));
    EXPECT_FALSE(WorldLogged("create instances"));
}

TEST_F(RoomChangeTest, ChangeRequestedDuringTheFirstRoomsStartHappensAtOnce) {
    MakeRooms(2, {0, 1});
    // The check for room 0 limits the request to the first room; without it, room 1's own room
    // start would ask for a change again.
    g_onEvent = [](int32_t type, int32_t number) {
        if (type == 7 && number == 4 && g_CurrentRoomIndex == 0) g_NewRoom = 1;
    };
    Run_Start();
    EXPECT_EQ(g_CurrentRoomIndex, 1);
    EXPECT_EQ(g_NewRoom, ROOM_CHANGE_NONE);
}

TEST_F(RoomChangeTest, FailingExtensionsStartNoRoomAndAMissingRoomQuits) {
    MakeRooms(1, {0});
    g_RunWorld.extensionsInitialise = [] { return false; };
    Run_Start();
    EXPECT_EQ(g_pCurrentRoom, nullptr);
    EXPECT_FALSE(WorldLogged("create instances"));

    g_RunWorld.extensionsInitialise = RunWorld{}.extensionsInitialise;
    // Only room 0 exists, so the order now leads to a missing room.
    Room_LoadOrder({3});
    g_Running = false;
    Run_Start();
    EXPECT_EQ(g_pCurrentRoom, nullptr);
    // The failed start leaves a quit request pending, and the loop learns of it from the next
    // Run_HandleRoomChange, which returns true.
    EXPECT_EQ(g_NewRoom, ROOM_CHANGE_QUIT);
    EXPECT_TRUE(Logged(HostConsole::Debug, "Unexisting room number: 3\n"));
    EXPECT_TRUE(Run_HandleRoomChange());
}

TEST_F(RoomChangeTest, RoomEndRestoresThePendingCodeWhenAnEventThrows) {
    MakeRooms(1, {0});
    Run_Start();
    g_NewRoom = ROOM_CHANGE_END_GAME;
    g_onEvent = [](int32_t, int32_t number) {
        if (number == 5) throw 1;
    };
    // The pending code is hidden while room end events run, so it has to be put back even when an
    // exception leaves the function early; otherwise the request to end the game would be lost.
    EXPECT_THROW(Run_EndRoom(false), int);
    EXPECT_EQ(g_NewRoom, ROOM_CHANGE_END_GAME);
}

}  // namespace
