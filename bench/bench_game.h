// What the benchmarks that pack a small game of their own share: the game's
// header, its one room and an event handler entry. Only the figures differ.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/packgame/chunk_writers.h"
#include "tools/packgame/manifest.h"

// An event of an object that runs compiled-code entry `code`.
inline EventSource Bench_Handler(uint32_t number, uint32_t code) {
    EventSource event;
    event.number = number;
    event.hasCode = true;
    event.codeIndex = code;
    return event;
}

// A one-room game's header: the room order holds room 0 only. `name` is
// a literal: the header keeps the pointer.
inline GameHeader Bench_Header(const char* name, int width, int height, int speed) {
    GameHeader header;
    header.version = 15;
    header.configName = "Default";
    header.gameName = name;
    header.displayName = name;
    header.windowWidth = width;
    header.windowHeight = height;
    header.roomOrder = {0};
    header.gameSpeed = speed;
    return header;
}

// The game's one room: `width` x `height` at `speed`, cleared to `colour`,
// holding one instance of `object`.
inline RoomRecord Bench_Room(const char* name, int width, int height, int speed, uint32_t colour, int32_t object) {
    RoomRecord room;
    room.present = true;
    room.name = name;
    room.caption = "";
    room.width = width;
    room.height = height;
    room.speed = speed;
    room.colour = colour;
    RoomInstanceEntry instance;
    instance.object = object;
    instance.id = 100001;
    room.instances = {instance};
    return room;
}

// Packs the game (header, no globals, its objects and rooms) into
// `folder`/`file` and answers the file's path.
inline std::string Bench_WriteGame(const std::filesystem::path& folder, const char* file, GameHeader& header,
                                   std::vector<ObjectSource>& objects, std::vector<RoomRecord>& rooms) {
    FormWriter writer;
    Pack_GEN8(writer, header);
    std::vector<uint32_t> globals;
    Pack_GLOB(writer, globals);
    Pack_OBJT(writer, objects, header.version);
    Pack_ROOM(writer, rooms);
    std::vector<uint8_t> image = writer.Finish();
    const std::filesystem::path game = folder / file;
    std::ofstream(game, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    return game.string();
}
