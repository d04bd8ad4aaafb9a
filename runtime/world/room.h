// The live room as the host's event passes and the instance iterator read it.
//
// This is the least form of the room record: its instance lists, size and
// persistence. The rooms subsystem owns the record and grows it (caption,
// speed, backgrounds, views, layers, physics world ...); code that reads the
// fields here keeps working when it does.
//
// Invariants: every instance of the room is on exactly one of its two lists,
// linked through the instance's own m_pNext/m_pPrevious; an instance on the
// inactive list carries INSTANCE_ON_INACTIVE_LIST.
#pragma once

#include <cstdint>
#include <string>

class CInstance;

// One of the room's eight background slots.
struct CBackground {
    bool visible = false;
    bool foreground = false;
    int32_t index = -1;
    float x = 0, y = 0;
    bool htiled = false;
    bool vtiled = false;
    float hspeed = 0, vspeed = 0;
    float xscale = 1, yscale = 1;
    int32_t blend = 0xFFFFFF;
    float alpha = 1;
};

// One of the room's eight views: a rectangle of the room shown in a port of
// the window.
struct CView {
    bool visible = false;
    float xview = 0, yview = 0, wview = 0, hview = 0;
    int32_t xport = 0, yport = 0, wport = 0, hport = 0;
    float angle = 0;
    int32_t hborder = 0, vborder = 0, hspeed = -1, vspeed = -1;
    int32_t object = -1;
    int32_t surfaceId = -1;
    int32_t cameraId = -1;
};

class CRoom {
public:
    CInstance* m_pFirstActive = nullptr;
    CInstance* m_pLastActive = nullptr;
    int32_t m_activeCount = 0;
    CInstance* m_pFirstInactive = nullptr;
    CInstance* m_pLastInactive = nullptr;
    int32_t m_inactiveCount = 0;
    int32_t m_width = 1024;
    int32_t m_height = 768;
    bool m_persistent = false;
    int32_t m_speed = 30;          // frames per second of the old game model
    int32_t m_creationCode = -1;   // code index of the room's creation code, -1 none
    bool m_ownsRoomData = false;   // made at run time: the room data is its own copy
    std::string m_caption;         // empty: no caption
    uint32_t m_backgroundColour = 0;  // blue x 65536 + green x 256 + red
    bool m_showColour = true;
    bool m_enableViews = false;
    bool m_clearDisplay = true;         // the frame is cleared before the room draws
    bool m_clearViewBackground = false;  // cleared again before the views draw
    CBackground m_backgrounds[8];
    CView m_views[8];
};
