// The room table and the room order.
#include "runtime/host/room_table.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "runtime/host/game_data.h"
#include "runtime/host/room_change.h"
#include "runtime/world/instance_registry.h"
#include "runtime/world/run_world.h"

namespace {

std::vector<CRoom*> g_rooms;
std::vector<std::unique_ptr<std::string>> g_names;
std::vector<int32_t> g_order;
// Definitions replaced by room_assign: a live room or a script may still be
// reading one, so they go with the table, not when replaced.
std::vector<CRoom*> g_replaced;

bool InTable(int index) {
    return index >= 0 && size_t(index) < g_rooms.size();
}

void FreeDefinitions() {
    for (CRoom* room : g_rooms)
        if (room) g_RunWorld.roomDelete(room);
    for (CRoom* room : g_replaced) g_RunWorld.roomDelete(room);
    g_rooms.clear();
    g_replaced.clear();
    g_names.clear();
}

// A new slot at the end of both tables, named from its index.
int AppendSlot(CRoom* room) {
    int index = int(g_names.size());
    char name[128];
    std::snprintf(name, sizeof name, "__newroom%d", index);
    g_names.push_back(std::make_unique<std::string>(name));
    g_rooms.resize(g_names.size(), nullptr);
    g_rooms[size_t(index)] = room;
    return index;
}

}  // namespace

void Room_Init() {
    FreeDefinitions();
    g_order.clear();
}

bool ROOM_Load(const GameChunk& chunk) {
    // The whole table is read and checked before any room is made, so a bad
    // record leaves no half-loaded table behind.
    ChunkIn in = chunk.In();
    std::vector<RoomRecord> records;
    ROOM_Layout(in, records);
    if (!in.Ok()) {
        GameData_Reject(in.Error());
        return false;
    }
    FreeDefinitions();
    Instance_ForgetDataIds();
    g_rooms.assign(records.size(), nullptr);
    g_names.resize(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        if (!records[i].present) continue;  // offset 0: no room at this index
        CRoom* room = g_RunWorld.roomNew();
        g_rooms[i] = room;
        if (records[i].name) g_names[i] = std::make_unique<std::string>(records[i].name);
        g_RunWorld.roomLoad(room, records[i]);
    }
    g_RunWorld.camerasRoomDataLoaded();
    return true;
}

void Room_LoadOrder(const std::vector<uint32_t>& order) {
    g_order.assign(order.begin(), order.end());
}

void Room_Free() {
    Run_FreeLiveRooms();
    FreeDefinitions();
    g_order.clear();
}

CRoom* Room_GetByIndex(int index) {
    return InTable(index) ? g_rooms[size_t(index)] : nullptr;
}

bool Room_Exists(int index) {
    return Room_GetByIndex(index) != nullptr;
}

int Room_Count() {
    return int(g_rooms.size());
}

int Room_CountExisting() {
    int count = 0;
    for (CRoom* room : g_rooms) count += room != nullptr;
    return count;
}

const char* Room_GetName(int index) {
    if (!Room_Exists(index) || !g_names[size_t(index)]) return "<undefined>";
    return g_names[size_t(index)]->c_str();
}

int Room_FindByName(const char* name) {
    if (!name) return -1;
    for (size_t i = 0; i < g_rooms.size(); ++i)
        if (g_rooms[i] && g_names[i] && *g_names[i] == name) return int(i);
    return -1;
}

int Room_First() {
    return g_order.empty() ? -1 : g_order.front();
}

int Room_Last() {
    return g_order.empty() ? -1 : g_order.back();
}

int Room_Next(int index) {
    if (g_order.size() < 2) return -1;
    for (size_t i = g_order.size() - 1; i-- > 0;)
        if (g_order[i] == index) return g_order[i + 1];
    return -1;
}

int Room_Previous(int index) {
    if (g_order.size() < 2) return -1;
    for (size_t i = 1; i < g_order.size(); ++i)
        if (g_order[i] == index) return g_order[i - 1];
    return -1;
}

int Room_Add() {
    CRoom* room = g_RunWorld.roomNew();
    g_RunWorld.roomCreateEmptyData(room);
    return AppendSlot(room);
}

bool Room_Assign(int index, int source) {
    if (!Room_Exists(index) || !Room_Exists(source)) return false;
    // The earlier definition is left alone until the table goes: a live room
    // or a script may still be reading it.
    CRoom* room = g_RunWorld.roomNew();
    CRoom* from = g_rooms[size_t(source)];
    g_replaced.push_back(g_rooms[size_t(index)]);
    g_rooms[size_t(index)] = room;
    g_RunWorld.roomCopyFrom(room, from, false, true);
    return true;
}

int Room_Duplicate(int index) {
    if (!Room_Exists(index)) return -1;
    CRoom* source = g_rooms[size_t(index)];
    CRoom* room = g_RunWorld.roomNew();
    int added = AppendSlot(room);
    g_RunWorld.roomSetOwnsData(room);
    g_RunWorld.roomCopyFrom(room, source, false, false);
    g_RunWorld.roomKeepViewCameras(room);
    return added;
}
