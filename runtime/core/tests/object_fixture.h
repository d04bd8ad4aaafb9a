// Test helper: a small variable-name registry installed as the object model's
// name services, restored afterwards.
#pragma once

#include <map>
#include <string>

#include "runtime/core/object.h"

// Names are shared by the whole process, so the constructor clears them and ids start again at
// 100000 for each scope.
class ObjectServicesScope {
public:
    ObjectServicesScope() : m_saved(g_QVObjectServices) {
        Names().clear();
        // Empties the whole table: a test that needs further services sets them after this scope
        // is built, and the destructor drops them again.
        g_QVObjectServices = {};
        g_QVObjectServices.findAllocSlot = FindAlloc;
        g_QVObjectServices.findSlot = Find;
        g_QVObjectServices.findSlotForObject = [](const void*, const char* name) { return Find(name); };
    }
    ~ObjectServicesScope() { g_QVObjectServices = m_saved; }
    ObjectServicesScope(const ObjectServicesScope&) = delete;
    ObjectServicesScope& operator=(const ObjectServicesScope&) = delete;

    static int Slot(const char* name) { return FindAlloc(name); }

private:
    static std::map<std::string, int>& Names() {
        static std::map<std::string, int> names;
        return names;
    }
    static int FindAlloc(const char* name) {
        // emplace leaves a known name alone, so it keeps its id; the first new name gets 100000,
        // the second 100001.
        auto [it, added] = Names().emplace(name, 100000 + (int)Names().size());
        return it->second;
    }
    // A lookup adds nothing.
    static int Find(const char* name) {
        auto it = Names().find(name);
        return it == Names().end() ? -1 : it->second;
    }

    QVObjectServices m_saved;
};

inline QVObjectBase* NewStruct() { return QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false); }
