// Test helper: a small room (active list, objects with parents and instance
// lists, this step's change lists) installed as the script runtime's world
// services, and instances made in it. Everything is undone afterwards.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/script/script_world.h"

class FakeWorld {
public:
    bool room = true;
    std::vector<CInstance*> active;
    std::map<int, std::vector<CInstance*>> objects;  // index -> its instance list (children included)
    std::map<int, int> parents;                      // object -> parent object
    std::map<int, std::string> names;
    std::vector<CInstance*> changed;
    std::vector<CInstance*> activation;
    std::vector<int> managedObjects;

    FakeWorld() : m_saved(g_ScriptWorld), m_savedHash(g_InstanceHash) {
        Current() = this;
        g_InstanceHash = new CHash(64);
        g_ScriptWorld = {};
        g_ScriptWorld.hasRoom = [] { return Current()->room; };
        g_ScriptWorld.forEachRoomActive = [](ScriptWorldVisit visit, void* context) {
            Walk(Current()->active, visit, context);
        };
        g_ScriptWorld.objectExists = [](int32_t index) { return Current()->names.count(index) != 0; };
        g_ScriptWorld.forEachObjectInstance = [](int32_t index, ScriptWorldVisit visit, void* context) {
            Walk(Current()->objects[index], visit, context);
        };
        g_ScriptWorld.forEachChangedObject = [](ScriptWorldVisit visit, void* context) {
            Walk(Current()->changed, visit, context);
        };
        g_ScriptWorld.forEachActivationChanged = [](ScriptWorldVisit visit, void* context) {
            Walk(Current()->activation, visit, context);
        };
        g_ScriptWorld.instanceIsA = [](CInstance* instance, int32_t index) {
            for (int object = instance->m_objectIndex; object >= 0;) {
                if (object == index) return true;
                auto parent = Current()->parents.find(object);
                object = parent == Current()->parents.end() ? -1 : parent->second;
            }
            return false;
        };
        g_ScriptWorld.objectName = [](int32_t index) -> const char* {
            auto found = Current()->names.find(index);
            return found == Current()->names.end() ? nullptr : found->second.c_str();
        };
        g_ScriptWorld.instanceIsManaged = [](CInstance* instance) {
            for (int object : Current()->managedObjects)
                if (object == instance->m_objectIndex) return true;
            return false;
        };
    }
    ~FakeWorld() {
        for (CInstance* instance : m_made) {
            g_InstanceHash->Delete(instance->m_id);
            delete instance;
        }
        delete g_InstanceHash;
        g_InstanceHash = m_savedHash;
        g_ScriptWorld = m_saved;
        g_ManagedWriteCheck = ManagedWriteCheck{};
        Current() = nullptr;
    }
    FakeWorld(const FakeWorld&) = delete;
    FakeWorld& operator=(const FakeWorld&) = delete;

    // An object, with its parent (or -1).
    void Object(int index, const char* name, int parent = -1) {
        names[index] = name;
        if (parent >= 0) parents[index] = parent;
    }
    // An instance of an object: in the instance table, the room's active list
    // and the instance lists of its object and of the object's ancestors.
    CInstance* Instance(int id, int objectIndex, uint32_t flags = 0) {
        auto* instance = new CInstance(0, 0, id, objectIndex, false);
        instance->m_instanceFlags |= flags;
        g_InstanceHash->Insert(id, instance);
        active.push_back(instance);
        for (int object = objectIndex; object >= 0;) {
            objects[object].push_back(instance);
            auto parent = parents.find(object);
            object = parent == parents.end() ? -1 : parent->second;
        }
        m_made.push_back(instance);
        return instance;
    }
    // An instance known only by id and on none of the lists.
    CInstance* Loose(int id, int objectIndex, uint32_t flags = 0) {
        auto* instance = new CInstance(0, 0, id, objectIndex, false);
        instance->m_instanceFlags |= flags;
        g_InstanceHash->Insert(id, instance);
        m_made.push_back(instance);
        return instance;
    }

private:
    static FakeWorld*& Current() {
        static FakeWorld* current = nullptr;
        return current;
    }
    static void Walk(const std::vector<CInstance*>& list, ScriptWorldVisit visit, void* context) {
        for (CInstance* instance : list)
            if (!visit(instance, context)) return;
    }

    ScriptWorldServices m_saved;
    CHash* m_savedHash;
    std::vector<CInstance*> m_made;
};
