#include <gtest/gtest.h>

#include <json-c/json.h>

#include "tools/packgame/chunk_writers.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_json.h"
#include "tools/packgame/manifest_rooms.h"

namespace {

// The room read from the JSON text, or the error's text. The room's texts
// live in the JSON value, which is kept while the test needs them.
std::string ReadRoom(const char* json, RoomRecord& room, json_object** keep = nullptr) {
    json_object* value = json_tokener_parse(json);
    std::string error;
    try {
        Manifest_ReadRoom(value, "rooms/test.json", room);
    } catch (const ManifestError& e) {
        error = e.what();
    }
    if (keep)
        *keep = value;
    else
        json_object_put(value);
    return error;
}

TEST(ManifestRooms, RoomFileFieldsAndMistakes) {
    RoomRecord room;
    EXPECT_EQ(ReadRoom(R"({"index": 2, "name": "room_b", "width": 320, "height": 200, "speed": 15,
                           "persistent": true, "colour": 255, "showColour": false, "creationCode": null})",
                       room),
              "");
    EXPECT_TRUE(room.present);
    EXPECT_EQ(room.width, 320);
    EXPECT_EQ(room.speed, 15);
    EXPECT_TRUE(room.persistent);
    EXPECT_EQ(room.colour, 255u);
    EXPECT_FALSE(room.showColour);
    EXPECT_EQ(room.creationCode, -1);

    struct Case {
        const char* json;
        const char* error;
    } mistakes[] = {
        {R"({"index": 0})", "needs an index and a name"},
        {R"({"index": 0, "name": ""})", "must not be empty"},
        {R"({"index": 0, "name": "r", "creationCode": "kxl_Script_x"})", "must name a kxl_Room_ entry"},
        {R"({"index": 0, "name": "r", "sped": 3})", "sped"},
    };
    for (const Case& c : mistakes) {
        RoomRecord ignored;
        EXPECT_NE(ReadRoom(c.json, ignored).find(c.error), std::string::npos) << c.json;
    }
}


TEST(ManifestRooms, SlotsInstancesAndTheirCodeReachTheRecordAndBackThroughTheLayout) {
    RoomRecord room;
    json_object* keep = nullptr;
    ASSERT_EQ(ReadRoom(R"({"index": 0, "name": "room_a", "enableViews": true, "clearDisplay": false,
                           "backgrounds": [{"visible": true, "index": 2, "hspeed": -1, "stretch": true}],
                           "views": [{"enabled": true, "wview": 320, "hview": 240, "object": 3}],
                           "instances": [{"id": 100001, "object": 0, "x": 8, "y": 9},
                                         {"id": 100002, "object": 1, "rotation": 90, "colour": 2147483903,
                                          "creationCode": null}]})",
                       room, &keep),
              "");
    EXPECT_EQ(room.flags, ROOM_FLAG_VIEWS_ENABLED | ROOM_FLAG_KEEP_DISPLAY);
    // Written and read back through the one layout.
    FormWriter writer;
    std::vector<RoomRecord> rooms{room};
    Pack_ROOM(writer, rooms);
    std::vector<uint8_t> image = writer.Finish();
    json_object_put(keep);
    std::vector<RoomRecord> back;
    for (size_t at = 8; at + 8 <= image.size(); at += 8 + Image_ReadU32(image.data() + at + 4)) {
        if (Image_ReadU32(image.data() + at) != ChunkTag("ROOM")) continue;
        ChunkIn in(image.data(), uint32_t(image.size()), uint32_t(at + 8), Image_ReadU32(image.data() + at + 4),
                   ChunkTag("ROOM"));
        ROOM_Layout(in, back);
        ASSERT_TRUE(in.Ok()) << in.Error();
    }
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].flags, ROOM_FLAG_VIEWS_ENABLED | ROOM_FLAG_KEEP_DISPLAY);
    ASSERT_EQ(back[0].backgrounds.size(), 1u);
    EXPECT_EQ(back[0].backgrounds[0].index, 2);
    EXPECT_EQ(back[0].backgrounds[0].hspeed, -1);
    EXPECT_TRUE(back[0].backgrounds[0].stretch);
    ASSERT_EQ(back[0].views.size(), 1u);
    EXPECT_EQ(back[0].views[0].wview, 320);
    EXPECT_EQ(back[0].views[0].object, 3);
    ASSERT_EQ(back[0].instances.size(), 2u);
    EXPECT_EQ(back[0].instances[0].x, 8);
    EXPECT_EQ(back[0].instances[1].id, 100002);
    EXPECT_EQ(back[0].instances[1].rotation, 90.0f);
    EXPECT_EQ(back[0].instances[1].colour, 2147483903u);
    EXPECT_EQ(back[0].instances[1].creationCode, -1);

    struct Case {
        const char* json;
        const char* error;
    } mistakes[] = {
        {R"({"index": 0, "name": "r", "instances": [{"object": 0}]})", "needs an id and an object"},
        {R"({"index": 0, "name": "r", "instances": [{"id": 0, "object": 0}]})", "must be above 0"},
        {R"({"index": 0, "name": "r", "instances": [{"id": 5, "object": 0, "creationCode": "kxl_Object_x"}]})",
         "instances[0].creationCode: must name a kxl_Room_ entry"},
        {R"({"index": 0, "name": "r", "views": [{}, {}, {}, {}, {}, {}, {}, {}, {}]})", "at most eight"},
        {R"({"index": 0, "name": "r", "backgrounds": [{"visble": true}]})", "visble"},
    };
    for (const Case& c : mistakes) {
        RoomRecord ignored;
        EXPECT_NE(ReadRoom(c.json, ignored).find(c.error), std::string::npos) << c.json;
    }
}

}  // namespace
