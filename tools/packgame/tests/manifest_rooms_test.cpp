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

}  // namespace
