// Where two snapshots of the same frame part: the sync test's report after a
// checksum mismatch. Both snapshots are read back into stand-alone instances
// and compared field by field and value by value; every difference is one
// line on the debug console, the base value first.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

class CInstance;
class QVObjectBase;
struct RValue;

class RollbackStateDiff {
public:
    void Diff(const uint8_t* base, int32_t baseSize, const uint8_t* rolled, int32_t rolledSize);

private:
    void CompareInstances(int32_t index, CInstance* a, CInstance* b);
    void CompareVarMaps(int32_t index, const char* object, const std::string& path, QVObjectBase* a, QVObjectBase* b);
    void CompareValues(int32_t index, const char* object, const std::string& path, const RValue* a, const RValue* b);
    void CompareArrays(int32_t index, const char* object, const std::string& path, const RValue* a, const RValue* b);
    void CompareStructs(int32_t index, const char* object, const std::string& path, const RValue* a, const RValue* b);
    std::unordered_set<const void*> m_visited;
};
