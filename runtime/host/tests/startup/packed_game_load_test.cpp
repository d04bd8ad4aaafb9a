// The whole path from the packer to the runtime: a game packed in memory,
// pre-scanned and walked, its header, options and rooms landing where the
// runtime keeps them.
#include <gtest/gtest.h>

#include <json-c/json.h>

#include <string>
#include <vector>

#include "runtime/host/game_data.h"
#include "runtime/host/options.h"
#include "runtime/host/room_table.h"
#include "tools/packgame/chunk_writers.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_rooms.h"

namespace {

// The values are picked to show order and repetition: rooms out of sequence, constants not sorted
// by name, and a feature listed twice. The mask is written as text because it is larger than a
// signed 64-bit integer can hold.
const char* kManifest = R"({
  "header": {"version": 15, "name": "demo", "displayName": "Demo", "config": "Default",
             "windowWidth": 320, "windowHeight": 200, "windowFlags": 32,
             "featureMask": "0x8000000000000004", "roomOrder": [2, 0, 1], "gameSpeed": 30},
  "options": {"layout": "old", "showCursor": false, "optionE": 5,
              "constants": {"@@SleepMargin": "3", "z": "last", "a": "first"}},
  "features": ["one", "two", "one"]
})";

TEST(PackgameTest, PackedManifestLoadsInTheRuntime) {
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(Manifest_PackGameJson(kManifest, ".", image, error)) << error;
    // The image has to be in place before Code_Load scans it, and LoadGameData then walks its
    // chunks.
    GameData_SetImage(image);
    ASSERT_TRUE(Code_Load(g_pGameData, g_GameDataSize));
    ASSERT_TRUE(LoadGameData());
    EXPECT_EQ(g_GameName, "demo");
    EXPECT_EQ(g_DisplayName, "Demo");
    EXPECT_EQ(g_GameHeader.roomOrder, (std::vector<uint32_t>{2, 0, 1}));
    EXPECT_DOUBLE_EQ(g_HeaderGameSpeed, 30);
    EXPECT_FALSE(g_Options.showCursor);
    EXPECT_EQ(g_Options.optionE, 5);
    EXPECT_EQ(g_Options.sleepMargin, 3);
    // The @@SleepMargin constant went into sleepMargin above; the other two keep the manifest's
    // order.
    EXPECT_EQ(g_Options.constantNames, (std::vector<std::string>{"z", "a"}));
    // The repeated name is not merged, so index 2 is valid.
    ASSERT_EQ(g_GameImage.features.size(), 3u);
    EXPECT_STREQ(g_GameImage.features[2], "one");
    // There is no fixture here, so the globals are cleared by hand.
    GameData_Reset();
}

TEST(ManifestRooms, PackedRoomsLoadInTheRuntime) {
    // The room's texts live in the JSON value, kept until the last check.
    json_object* json = json_tokener_parse(R"({"index": 1, "name": "room_one", "speed": 20})");
    ASSERT_NE(json, nullptr);
    // Slot 0 stays a default record, which makes a gap: the table counts 2 rooms, yet room 0 does
    // not exist.
    std::vector<RoomRecord> rooms(2);
    Manifest_ReadRoom(json, "rooms/test.json", rooms[1]);
    GameHeader header;
    header.configName = "Default";
    header.gameName = "rooms";
    // The order names index 1 only, so that is the first room, not the empty slot 0.
    header.roomOrder = {1};
    FormWriter writer;
    Pack_GEN8(writer, header);
    Pack_ROOM(writer, rooms);
    GameData_SetImage(writer.Finish());
    ASSERT_TRUE(Code_Load(g_pGameData, g_GameDataSize));
    ASSERT_TRUE(LoadGameData());
    EXPECT_EQ(Room_Count(), 2);
    EXPECT_FALSE(Room_Exists(0));
    EXPECT_STREQ(Room_GetName(1), "room_one");
    EXPECT_EQ(Room_First(), 1);
    Room_Free();
    GameData_Reset();
    json_object_put(json);
}

}  // namespace
