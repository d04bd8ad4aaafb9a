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

class CInstance;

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
};
