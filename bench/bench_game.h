// What the benchmarks that pack a small game of their own share: the game's
// header and an event handler entry. Only the figures differ between them.
#pragma once

#include <cstdint>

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
