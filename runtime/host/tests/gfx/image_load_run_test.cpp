// A whole run of a packed game that loads images while it runs: a PNG in the
// save area, the same PNG from a server on 127.0.0.1, and an address the
// server answers with 404. Each load is an image request of the texture
// loader, advanced by the program's frames; its end reaches the object's
// Image Loaded event (Other 60), whose async_load map the event reads.
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/memory_manager.h"
#include "runtime/core/value.h"
#include "runtime/gfx/image_request.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runner.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/io/load_save.h"
#include "runtime/io/tests/loopback_http_server.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"
#include "runtime/world/run_world.h"
#include "tools/packgame/png_pixels.h"

namespace {

struct Loaded {
    std::string filename;
    double id = 0, httpStatus = 0, status = 0;
};

std::string g_server;
std::vector<uint8_t> g_png;
std::map<std::string, Loaded> g_loaded;  // by file name
int32_t g_width = 0, g_height = 0;
bool g_started[3] = {};
int g_frames = 0;

// What the sprite code would do with the decoded image: here, note its size.
bool NoteImage(TextureLoadManager::ImageRequest* request) {
    g_width = request->width;
    g_height = request->height;
    return request->pixels != nullptr;
}

void LoaderCreate(CInstance*, CInstance*, CCode*, RValue*) {
    // The requests name sprites the game does not have: once the program has
    // installed the sprite code's services, these stand in for them.
    g_ImageRequestServices.spriteExists = [](int32_t) { return true; };
    g_ImageRequestServices.complete = NoteImage;
    LoadSave_WriteSaveFile("pictures/dot.png", g_png.data(), int64_t(g_png.size()));
    const std::string names[3] = {"pictures/dot.png", g_server + "/dot.png", g_server + "/missing.png"};
    for (int i = 0; i < 3; ++i) {
        int32_t id = TextureLoadManager::AddImageRequest(names[i].c_str(), 10 + i, 1, 0, 0, 0);
        g_started[i] = TextureLoadManager::StartImageLoad(id);
    }
}

RValue Find(CInstance* self, const RValue& map, const char* key) {
    return Call(self, "ds_map_find_value", {map, Text(key)});
}

void LoaderImageLoaded(CInstance* self, CInstance*, CCode*, RValue*) {
    RValue load;
    Variable_BuiltIn_Get(self, Variable_BuiltIn_Find("async_load"), INT32_MIN, &load);
    Loaded seen;
    seen.filename = Find(self, load, "filename").CStrOrEmpty();
    seen.id = double(Find(self, load, "id"));
    seen.httpStatus = double(Find(self, load, "http_status"));
    seen.status = double(Find(self, load, "status"));
    g_loaded[seen.filename] = seen;
    if (g_loaded.size() == 3) g_NewRoom = ROOM_CHANGE_END_GAME;
}

void LoaderStep(CInstance*, CInstance*, CCode*, RValue*) {
    // A game that never hears back still ends, however fast its frames run.
    static std::chrono::steady_clock::time_point deadline;
    if (++g_frames == 1) deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    if (std::chrono::steady_clock::now() > deadline) g_NewRoom = ROOM_CHANGE_END_GAME;
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_loader_Create_0", Code_EventAsEntry(LoaderCreate), nullptr},
    {"kxl_Object_obj_loader_Other_60", Code_EventAsEntry(LoaderImageLoaded), nullptr},
    {"kxl_Object_obj_loader_Step_0", Code_EventAsEntry(LoaderStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 3, kNoRecords, kNoRecords, kEntries, nullptr};

class ImageLoadRunTest : public ProgramRunTest {
protected:
    ImageLoadRunTest() : ProgramRunTest("image_load_run", &kProgram) {}

    void SetUp() override {
        ProgramRunTest::SetUp();
        g_loaded.clear();
        g_width = g_height = 0;
        g_frames = 0;
        for (bool& started : g_started) started = false;
        PngPixels image;
        image.width = 5;
        image.height = 3;
        image.rgba.assign(5 * 3 * 4, 0xC0);
        g_png = Png_Encode(image);
        m_services = g_ImageRequestServices;
    }
    void TearDown() override {
        g_ImageRequestServices = m_services;
        ProgramRunTest::TearDown();
    }

    std::string PackGame() {
        GameSpec game;
        game.name = "loader";
        game.room = "rm_load";
        game.objects = {{"obj_loader", {{0, 0, 0}, {7, 60, 1}, {3, 0, 2}}}};
        return PackOneRoomGame(game);
    }

    ImageRequestServices m_services;
};

TEST_F(ImageLoadRunTest, ImagesFromTheSaveAreaAndTheWebRaiseImageLoadedWithTheirMaps) {
    LoopbackHttpServer server([](LoopbackHttpServer& self, int socket, const LoopbackHttpServer::Request& request) {
        if (request.path == "/dot.png")
            self.Send(socket, self.Response(200, std::string(g_png.begin(), g_png.end()), ""));
        else
            self.Send(socket, self.Response(404, "not here", ""));
    });
    g_server = server.Url("");
    std::string game = PackGame();
    EXPECT_EQ(RunGame(game), 0);

    EXPECT_TRUE(g_started[0] && g_started[1] && g_started[2]);
    ASSERT_EQ(g_loaded.size(), 3u) << "after " << g_frames << " frames";
    const Loaded& file = g_loaded["pictures/dot.png"];
    EXPECT_EQ(file.id, 10);
    EXPECT_EQ(file.httpStatus, 200);
    EXPECT_EQ(file.status, 0);
    const Loaded& web = g_loaded[g_server + "/dot.png"];
    EXPECT_EQ(web.id, 11);
    EXPECT_EQ(web.httpStatus, 200);
    EXPECT_EQ(web.status, 0);
    const Loaded& missing = g_loaded[g_server + "/missing.png"];
    EXPECT_EQ(missing.id, 12);
    EXPECT_EQ(missing.httpStatus, 404);
    EXPECT_EQ(missing.status, -4);
    EXPECT_EQ(g_width, 5);
    EXPECT_EQ(g_height, 3);
    EXPECT_EQ(TextureLoadManager::ImageRequestCount(), 0) << "every request ended and went";
}

}  // namespace
