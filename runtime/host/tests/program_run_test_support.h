// Shared by the whole-program run tests: a small game described in a few
// lines, packed into "<name>.win" in a run folder of its own data home, and
// run by the real start-up with a test's compiled code in place.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/host/runner.h"
#include "runtime/host/tests/host_test_support.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/compiled_code.h"
#include "runtime/world/run_world.h"
#include "tools/packgame/chunk_writers.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/png_pixels.h"

// A builtin called as compiled code calls it, by name, with self as both
// instances.
inline RValue Call(CInstance* self, const char* name, std::vector<RValue> args = {}) {
    RValue result;
    int index = Code_Function_FindBuiltin(name);
    EXPECT_GE(index, 0) << name;
    Builtin_Call(index, result, self, self, int(args.size()), args.data());
    return result;
}
inline RValue Text(const std::string& text) {
    RValue value;
    RValue_SetString(&value, text.c_str());
    return value;
}

// One event handler of an object: the event type it sits under (0 create,
// 3 step, 7 other, ...), its number within that type, and the compiled code
// entry it runs.
struct HandlerSpec {
    uint32_t type = 0;
    uint32_t number = 0;
    uint32_t codeIndex = 0;
};

struct ObjectSpec {
    const char* name = nullptr;
    std::vector<HandlerSpec> handlers;
    int32_t parent = -1;
    // Kept by a rollback session: saved with every frame and restored on a rollback.
    bool managed = false;
};

inline RoomInstanceEntry InstanceOf(int32_t object, int32_t id = 0) {
    RoomInstanceEntry instance;
    instance.object = object;
    instance.id = id;
    return instance;
}

// A game of one room: the header's small defaults but for the name and the
// window, the room's instances, the objects, and any chunks of the test's own
// (written after the globals, before the objects).
struct GameSpec {
    std::string name;
    const char* room = nullptr;
    std::vector<RoomInstanceEntry> instances{InstanceOf(0)};
    std::vector<ObjectSpec> objects;
    int32_t windowWidth = 640, windowHeight = 480;
    std::function<void(FormWriter&)> extraChunks;
    // Changes to the room's record (size, colour, views) before it is packed.
    std::function<void(RoomRecord&)> roomSetup;
    // Changes to the header (the game model) before it is packed.
    std::function<void(GameHeader&)> headerSetup;
};

// An event entry that runs the given compiled code.
inline EventSource Handler(uint32_t number, uint32_t codeIndex) {
    EventSource event;
    event.number = number;
    event.hasCode = true;
    event.codeIndex = codeIndex;
    return event;
}

inline ObjectSource ObjectFromSpec(const ObjectSpec& spec) {
    ObjectSource object;
    object.present = true;
    object.name = spec.name;
    object.parent = spec.parent;
    object.managed = spec.managed;
    // An object without handlers keeps no event lists at all.
    if (!spec.handlers.empty()) object.events.resize(8);
    for (const HandlerSpec& handler : spec.handlers) {
        if (handler.type >= object.events.size()) object.events.resize(handler.type + 1);
        object.events[handler.type].push_back(Handler(handler.number, handler.codeIndex));
    }
    return object;
}

// Each test starts in an empty run folder of a data home of its own, with its
// compiled code in place over a freshly wired program; all of that is put
// back afterwards.
// A room's assets layer, empty, for elements the game adds at run time.
inline RoomLayerSource AssetsLayer(int32_t id, int32_t depth) {
    RoomLayerSource assets;
    assets.name = "Assets";
    assets.id = id;
    assets.kind = int32_t(RoomLayerKind::Assets);
    assets.depth = depth;
    return assets;
}

// Starts a manifest pack in `folder` with the game's header, objects and
// rooms written, for a test that adds its own chunks from the manifest's
// forms after them.
inline void BeginPack(ManifestPack& pack, const std::filesystem::path& folder, GameHeader& header,
                      std::vector<ObjectSource>& objects, std::vector<RoomRecord>& rooms) {
    pack.folder = folder.string();
    pack.header = header;
    Pack_GEN8(pack.writer, header);
    Pack_OBJT(pack.writer, objects, header.version);
    Pack_ROOM(pack.writer, rooms);
}

// Pixels of a frame read back (four bytes a pixel, red first), given as
// blue << 16 | green << 8 | red.
inline uint32_t FramePixel(const std::vector<uint8_t>& frame, int32_t width, int32_t x, int32_t y) {
    const uint8_t* p = &frame[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}
inline bool NearColour(uint32_t seen, uint32_t expected, int tolerance = 8) {
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(int((seen >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > tolerance) return false;
    return true;
}
// A pixel a test expects: where, its colour and what it shows.
// An opaque image of one colour (0xBBGGRR), for sprites the test packs.
inline PngPixels SolidPng(uint32_t width, uint32_t height, uint32_t colour) {
    PngPixels png;
    png.width = width;
    png.height = height;
    png.rgba.assign(size_t(width) * height * 4, 255);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        uint8_t* p = &png.rgba[i * 4];
        p[0] = uint8_t(colour), p[1] = uint8_t(colour >> 8), p[2] = uint8_t(colour >> 16);
    }
    return png;
}

struct PixelExpect {
    int32_t x, y;
    uint32_t colour;
    const char* what;
};
inline void CheckPixels(const std::vector<uint8_t>& frame, int32_t width, int32_t height,
                        const std::vector<PixelExpect>& expectations) {
    ASSERT_EQ(frame.size(), size_t(width) * size_t(height) * 4) << "the window's frame could not be read";
    for (const PixelExpect& e : expectations) {
        const uint32_t seen = FramePixel(frame, width, e.x, e.y);
        EXPECT_TRUE(NearColour(seen, e.colour))
            << e.what << " at " << e.x << "," << e.y << ": " << std::hex << seen << " not " << e.colour;
    }
}

class ProgramRunTest : public HostTest {
protected:
    ProgramRunTest(const std::string& dataName, const CompiledCodeInfo* program)
        : m_data(dataName), m_program(program) {}

    void SetUp() override {
        HostTest::SetUp();
        Code_SetCompiledCode(m_program);
        m_saved = std::filesystem::current_path();
        std::filesystem::create_directories(RunDir());
        std::filesystem::current_path(RunDir());
    }
    void TearDown() override {
        std::filesystem::current_path(m_saved);
        Code_SetCompiledCode(nullptr);
        g_RunWorld = {};
        HostTest::TearDown();
    }

    std::filesystem::path RunDir() const { return m_data.Dir() / "run"; }

    // The header's small defaults with the game's name and window size.
    static GameHeader WindowHeader(const char* gameName, int32_t width, int32_t height) {
        GameHeader header = SmallHeader();
        header.gameName = gameName;
        header.windowWidth = width;
        header.windowHeight = height;
        return header;
    }
    // A room without a caption, cleared to its colour, of the given size.
    static RoomRecord PlainRoom(const char* name, int32_t width, int32_t height, uint32_t colour) {
        RoomRecord room;
        room.present = true;
        room.name = name;
        room.caption = "";
        room.width = width;
        room.height = height;
        room.colour = colour;
        room.showColour = true;
        return room;
    }

    // Packs the game into the run folder; answers the path to pass as -game.
    std::string PackOneRoomGame(const GameSpec& spec) const {
        GameHeader header = WindowHeader(spec.name.c_str(), spec.windowWidth, spec.windowHeight);
        if (spec.headerSetup) spec.headerSetup(header);
        RoomRecord room;
        room.present = true;
        room.name = spec.room;
        room.caption = "";
        room.instances = spec.instances;
        if (spec.roomSetup) spec.roomSetup(room);
        std::vector<RoomRecord> rooms{room};
        std::vector<ObjectSource> objects;
        for (const ObjectSpec& object : spec.objects) objects.push_back(ObjectFromSpec(object));
        std::vector<uint32_t> globals;
        FormWriter writer;
        Pack_GEN8(writer, header);
        Pack_GLOB(writer, globals);
        if (spec.extraChunks) spec.extraChunks(writer);
        Pack_OBJT(writer, objects, header.version);
        Pack_ROOM(writer, rooms);
        return WriteGame(writer.Finish(), spec.name + ".win");
    }

    // Writes an image packed by the test itself into the run folder; answers
    // its path.
    std::string WriteGame(const std::vector<uint8_t>& image, const std::string& fileName) const {
        std::filesystem::path path = RunDir() / fileName;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
        return path.string();
    }

    // Writes a PNG of the test's own into the run folder, for the packer to read.
    void PutPng(const std::string& fileName, const PngPixels& png) const { WriteGame(Png_Encode(png), fileName); }

    // The program run as a user starts it with these arguments; answers its
    // exit code.
    static int RunArguments(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "orvena");
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        return Runner_Main(int(argv.size()), argv.data());
    }
    static int RunGame(const std::string& game) { return RunArguments({"-game", game}); }

    ScopedDataHome m_data;

private:
    const CompiledCodeInfo* m_program;
    std::filesystem::path m_saved;
};
