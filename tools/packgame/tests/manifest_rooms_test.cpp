/*
 * Reads room JSON into RoomRecord values and checks both the fields and the error texts, then
 * packs records into a ROOM chunk and reads them back through ROOM_Layout. ReadRoom turns a thrown
 * ManifestError into a string, where an empty string means success. A record's texts are pointers,
 * first into the JSON value and after reading back into the image, so the tests hold the JSON
 * until packing is done and PackAndRead holds the images.
 */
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
    // A ManifestError becomes the returned text, so a test can compare it with an empty string or
    // search it.
    try {
        Manifest_ReadRoom(value, "rooms/test.json", room);
    } catch (const ManifestError& e) {
        error = e.what();
    }
    // With keep the caller owns the JSON value and must release it with json_object_put. Without
    // it the value goes here, and after that the room's numbers are still good but its texts are
    // not.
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
    // A null creationCode reads as -1 and is not a mistake.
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
    // A room read without error returns an empty string, in which find gives npos, so a mistake
    // that slips through fails here too.
    for (const Case& c : mistakes) {
        RoomRecord ignored;
        EXPECT_NE(ReadRoom(c.json, ignored).find(c.error), std::string::npos) << c.json;
    }
}


// A room's sequences make its record version 3; without any it stays 2.
TEST(ManifestRooms, ARoomsSequencesRaiseItsRecordVersion) {
    RoomRecord plain, placed;
    ASSERT_EQ(ReadRoom(R"({"index": 0, "name": "r"})", plain), "");
    EXPECT_EQ(plain.version, 2);
    ASSERT_EQ(ReadRoom(R"({"index": 0, "name": "r", "sequences": [3, 0]})", placed), "");
    EXPECT_EQ(placed.version, 3);
    // The order of the JSON list is kept: 3 stays before 0.
    EXPECT_EQ(placed.sequences, (std::vector<int32_t>{3, 0}));
    RoomRecord bad;
    EXPECT_NE(ReadRoom(R"({"index": 0, "name": "r", "sequences": ["x"]})", bad), "");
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
    // clearDisplay has the opposite sense of its flag: false in the JSON sets
    // ROOM_FLAG_KEEP_DISPLAY.
    EXPECT_EQ(room.flags, ROOM_FLAG_VIEWS_ENABLED | ROOM_FLAG_KEEP_DISPLAY);
    // Written and read back through the one layout.
    FormWriter writer;
    std::vector<RoomRecord> rooms{room};
    Pack_ROOM(writer, rooms);
    std::vector<uint8_t> image = writer.Finish();
    // The JSON can go now: the writer has finished the image, and what follows reads from the
    // image alone.
    json_object_put(keep);
    std::vector<RoomRecord> back;
    // Steps from chunk header to chunk header: 8 bytes of tag and size, then the data, whose
    // length is the second word. The outer header fills the first 8 bytes of the image.
    for (size_t at = 8; at + 8 <= image.size(); at += 8 + Image_ReadU32(image.data() + at + 4)) {
        if (Image_ReadU32(image.data() + at) != ChunkTag("ROOM")) continue;
        ChunkIn in(image.data(), uint32_t(image.size()), uint32_t(at + 8), Image_ReadU32(image.data() + at + 4),
                   ChunkTag("ROOM"));
        ROOM_Layout(in, back);
        ASSERT_TRUE(in.Ok()) << in.Error();
    }
    // Also catches a missing ROOM chunk, since then the loop above would leave back empty.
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
    // 2147483903 is 0x800000FF, above the largest int32_t, so the colour must stay unsigned the
    // whole way.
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
    // Each entry breaks one rule, such as nine empty views where eight is the limit, or the
    // misspelt key visble, whose own spelling must appear in the error.
    for (const Case& c : mistakes) {
        RoomRecord ignored;
        EXPECT_NE(ReadRoom(c.json, ignored).find(c.error), std::string::npos) << c.json;
    }
}


// The room of the JSON written through the layout and read back.
std::vector<RoomRecord> PackAndRead(const RoomRecord& room) {
    FormWriter writer;
    std::vector<RoomRecord> rooms{room};
    Pack_ROOM(writer, rooms);
    EXPECT_EQ(writer.Error(), "");
    std::vector<uint8_t> image = writer.Finish();
    std::vector<RoomRecord> back;
    for (size_t at = 8; at + 8 <= image.size(); at += 8 + Image_ReadU32(image.data() + at + 4)) {
        if (Image_ReadU32(image.data() + at) != ChunkTag("ROOM")) continue;
        ChunkIn in(image.data(), uint32_t(image.size()), uint32_t(at + 8), Image_ReadU32(image.data() + at + 4),
                   ChunkTag("ROOM"));
        ROOM_Layout(in, back);
        EXPECT_TRUE(in.Ok()) << in.Error();
    }
    // The texts point into the image: keep it for the test's life.
    static std::vector<std::vector<uint8_t>> images;
    // Moving the vector hands over its buffer without copying the bytes, so the pointers in back
    // stay good. They also survive growth of images, which moves the inner vectors and leaves
    // their buffers where they are.
    images.push_back(std::move(image));
    return back;
}

TEST(ManifestRooms, APhysicsRoomPacksItsWorldGravityAndScale) {
    RoomRecord room;
    json_object* keep = nullptr;
    ASSERT_EQ(ReadRoom(R"({"index": 0, "name": "r", "physics": {"world": true, "gravityX": -2, "gravityY": 9.5,
                           "pixelsToMetres": 0.05}})",
                       room, &keep),
              "");
    std::vector<RoomRecord> back = PackAndRead(room);
    json_object_put(keep);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_TRUE(back[0].physics);
    EXPECT_EQ(back[0].gravityX, -2.0f);
    EXPECT_EQ(back[0].gravityY, 9.5f);
    // 0.05 has no exact binary form; the test passes when the value is rounded to the same float
    // as the literal, while -2 and 9.5 are exact.
    EXPECT_EQ(back[0].pixelsToMetres, 0.05f);
    // The record's texts point into the JSON: it lives until the record is packed.
    RoomRecord plain;
    // The first JSON value was released above, so keep can be used again; the missing physics
    // object then reads as false.
    ASSERT_EQ(ReadRoom(R"({"index": 0, "name": "r"})", plain, &keep), "");
    EXPECT_FALSE(PackAndRead(plain)[0].physics);
    json_object_put(keep);
    RoomRecord ignored;
    EXPECT_NE(ReadRoom(R"({"index": 0, "name": "r", "physics": {"wrld": true}})", ignored).find("wrld"),
              std::string::npos);
}

TEST(ManifestRooms, LayersOfEveryKindReachTheRecordAndBack) {
    RoomRecord room;
    json_object* keep = nullptr;
    ASSERT_EQ(ReadRoom(R"({"index": 0, "name": "room_l", "layers": [
        {"name": "Back", "kind": "background", "id": 3, "depth": 100, "hspeed": 0.5,
         "background": {"sprite": 2, "htiled": true, "colour": 2164260863, "imageSpeed": 2}},
        {"name": "Instances", "kind": "instances", "id": 4, "instances": [100001, 100002]},
        {"name": "Assets", "kind": "assets", "id": 5,
         "tiles": [{"x": 16, "sprite": 1, "width": 8, "height": 8}],
         "sprites": [{"name": "s1", "index": 0}, {"name": "s2", "index": 1, "angle": 45}]},
        {"name": "Tiles", "kind": "tilemap", "id": 6, "tileset": 0, "width": 2, "height": 2, "tiles": [1, 2, 3, 4]},
        {"name": "Fx", "kind": "effect", "id": 7, "effectEnabled": true, "effectType": "_filter_tint",
         "properties": [{"kind": 0, "name": "g_Strength", "value": "0.5"},
                        {"kind": 1, "name": "g_Tint", "value": "#FF00FF80"}]}]})",
                       room, &keep),
              "");
    std::vector<RoomRecord> back = PackAndRead(room);
    json_object_put(keep);
    ASSERT_EQ(back.size(), 1u);
    // A reference into back, so back must live as long as layers is used.
    const std::vector<RoomLayerSource>& layers = back[0].layers;
    ASSERT_EQ(layers.size(), 5u);
    EXPECT_STREQ(layers[0].name, "Back");
    EXPECT_EQ(layers[0].kind, int32_t(RoomLayerKind::Background));
    EXPECT_EQ(layers[0].depth, 100);
    EXPECT_EQ(layers[0].hspeed, 0.5f);
    EXPECT_EQ(layers[0].background.sprite, 2);
    EXPECT_TRUE(layers[0].background.htiled);
    // 2164260863 is 0x80FFFFFF: the top bit is set, so a signed colour would come out negative.
    EXPECT_EQ(layers[0].background.colour, 2164260863u);
    EXPECT_EQ(layers[0].background.imageSpeed, 2.0f);
    EXPECT_EQ(layers[1].instances, (std::vector<int32_t>{100001, 100002}));
    ASSERT_EQ(layers[2].tiles.size(), 1u);
    EXPECT_EQ(layers[2].tiles[0].x, 16);
    EXPECT_EQ(layers[2].tiles[0].width, 8);
    ASSERT_EQ(layers[2].sprites.size(), 2u);
    EXPECT_STREQ(layers[2].sprites[1].name, "s2");
    EXPECT_EQ(layers[2].sprites[1].angle, 45.0f);
    // The assets layer gives no sequences key, which reads as an empty list.
    EXPECT_TRUE(layers[2].sequences.empty());
    EXPECT_EQ(layers[3].width, 2);
    // Width 2 times height 2 asks for four tile words; the case below with one word for the same
    // size is refused.
    EXPECT_EQ(layers[3].tileWords, (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_TRUE(layers[4].effectEnabled);
    EXPECT_STREQ(layers[4].effectType, "_filter_tint");
    ASSERT_EQ(layers[4].properties.size(), 2u);
    EXPECT_EQ(layers[4].properties[1].kind, 1);
    // Property values stay text, whether they look like a number or a colour.
    EXPECT_STREQ(layers[4].properties[1].value, "#FF00FF80");

    struct Case {
        const char* json;
        const char* error;
    } mistakes[] = {
        {R"({"index": 0, "name": "r", "layers": [{"name": "a"}]})", "needs a name and a kind"},
        {R"({"index": 0, "name": "r", "layers": [{"name": "a", "kind": "paths"}]})", "must be one of"},
        {R"({"index": 0, "name": "r", "layers": [{"name": "a", "kind": "tilemap", "width": 2, "height": 2,
             "tiles": [1]}]})",
         "width x height"},
    };
    for (const Case& c : mistakes) {
        RoomRecord ignored;
        EXPECT_NE(ReadRoom(c.json, ignored).find(c.error), std::string::npos) << c.json;
    }
}

}  // namespace
