// A recording world for the run-cycle tests: the services the host calls are
// written into a log, over the world's own rooms.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "runtime/host/room_change.h"
#include "runtime/host/room_table.h"
#include "runtime/host/run_frame.h"
#include "runtime/host/tests/host_test_support.h"
#include "runtime/script/script.h"
#include "runtime/world/run_world.h"

inline std::vector<std::string> g_worldLog;
inline std::set<const CRoom*> g_persistentRooms;
inline std::vector<CInstance*> g_toCarry;  // handed over by every room's end
inline int32_t g_eventObject = -1, g_eventType = -1, g_eventNumber = -1;
// Called for every event raised to all instances (may set the room-change code).
inline void (*g_onEvent)(int32_t type, int32_t number) = nullptr;
inline void (*g_worldDelete)(CRoom*) = nullptr;
inline CInstance* const kCarriedA = reinterpret_cast<CInstance*>(uintptr_t(0x1000));

inline void WorldLog(const std::string& entry) {
    g_worldLog.push_back(entry);
}

// The entries of the log that are among the given ones, in log order.
inline std::vector<std::string> LogOnly(std::initializer_list<const char*> wanted) {
    std::vector<std::string> seen;
    for (const std::string& entry : g_worldLog)
        for (const char* w : wanted)
            if (entry == w) seen.push_back(entry);
    return seen;
}

// Puts the recording entries into the run-world table over what is installed.
inline void InstallRecordingWorld() {
    RunWorld& w = g_RunWorld;
    w.roomPersistent = [](const CRoom* room) { return g_persistentRooms.count(room) > 0; };
    w.roomDelete = [](CRoom* room) {
        WorldLog("delete room");
        g_persistentRooms.erase(room);
        g_worldDelete(room);
    };
    w.roomRunCreationCode = [](CRoom*, CInstance*) {
        WorldLog("creation code " + std::to_string(g_eventObject) + "," + std::to_string(g_eventType) + "," +
                 std::to_string(g_eventNumber));
        return true;
    };
    w.swapEventContext = [](int32_t& object, int32_t& type, int32_t& number) {
        std::swap(object, g_eventObject);
        std::swap(type, g_eventType);
        std::swap(number, g_eventNumber);
    };
    w.performEventAll = [](int32_t type, int32_t number) {
        WorldLog("event " + std::to_string(type) + "." + std::to_string(number) + " code " +
                 std::to_string(g_NewRoom));
        if (g_onEvent) g_onEvent(type, number);
    };
    w.layerEffectsEvent = [](CRoom*, const char* event) { WorldLog(event); };
    w.roomEndCameras = [](CRoom*) { WorldLog("cameras end"); };
    w.roomCleanUpPersistent = [](CRoom*) { WorldLog("clean up persistent"); };
    w.roomCollectCarried = [](CRoom*) {
        for (CInstance* instance : g_toCarry) Run_AddCarriedInstance(instance, "Instances");
    };
    w.roomDetachInstance = [](CRoom*, CInstance*) { WorldLog("detach carried"); };
    w.roomKeepForNextVisit = [](CRoom*) { WorldLog("keep room"); };
    w.roomReleaseLayers = [](CRoom*) { WorldLog("release layers"); };
    w.clearInputState = [] { WorldLog("clear input"); };
    w.roomReenter = [](CRoom*) { WorldLog("reenter"); };
    w.releaseInstance = [](CInstance*) { WorldLog("release carried"); };
    w.roomTakeCarried = [](CRoom*, CInstance* instance, const char* layer) {
        WorldLog(std::string("take carried ") + (instance == kCarriedA ? "A" : "?") + " on " + (layer ? layer : "-"));
    };
    w.roomCreateInstances = [](CRoom*) { WorldLog("create instances"); };
    w.roomInstantiateLayers = [](CRoom*) { WorldLog("instantiate layers"); };
    w.buildObjectLists = [] { WorldLog("object lists"); };
    w.extensionsFinalise = [] {
        WorldLog("extensions finalise");
        return true;
    };
    w.resetAfterGame = [] { WorldLog("reset after game"); };
    // No window: a quit left by an earlier run's window stays out of the log.
    w.pumpMessages = [] { return false; };
}

// Rooms 0 .. count-1 in the table (the world's rooms), the order as given,
// and the recording world installed.
class RoomWorldTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        g_worldDelete = g_RunWorld.roomDelete;
        InstallRecordingWorld();
        g_worldLog.clear();
        g_persistentRooms.clear();
        g_toCarry.clear();
        g_onEvent = nullptr;
        g_eventObject = g_eventType = g_eventNumber = -1;
        g_NewRoom = ROOM_CHANGE_NONE;
        g_Running = false;
        Room_Init();
    }
    void TearDown() override {
        Room_Free();
        // The recording world's room end keeps the cameras and the instance
        // camera scripts run in: they go here as at a game's end, or that
        // instance, held only while a room is current, is collected and the
        // next test's room starts on it.
        if (g_RunWorld.camerasRelease) g_RunWorld.camerasRelease();
        Run_FreeRoomLists();
        g_RunWorld = {};
        g_NewRoom = ROOM_CHANGE_NONE;
        g_Running = false;
        HostTest::TearDown();
    }
    static void MakeRooms(int count, std::vector<uint32_t> order) {
        for (int i = 0; i < count; ++i) Room_Add();
        Room_LoadOrder(order);
    }
    static bool WorldLogged(const std::string& entry) {
        return std::find(g_worldLog.begin(), g_worldLog.end(), entry) != g_worldLog.end();
    }
    static std::vector<std::string> Only(std::initializer_list<const char*> wanted) { return LogOnly(wanted); }
};
