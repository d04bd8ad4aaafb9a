// The snapshot of a rollback frame: the instance section (every managed
// instance with its built-in variables and everything reachable from its own
// variables) in one flat little-endian block, its writer and its readers.
//
// The sync test compares checksums of the same frame written twice, so the
// writer fixes every order: instances in the room's iteration order,
// variables by ascending slot id, objects numbered by first occurrence.
// Equal states give equal bytes.
//
// An array or non-instance object is written once per snapshot and referred
// to by its RefID afterwards, which keeps shared and cyclic structures
// shared (and finite). Instances inside values are never written in full:
// with instance mapping on, a reference names the instance's position in the
// snapshot's instance list.
//
// The reader is the writer's mirror. It reads nothing past its bytes (a short
// block fails the read) and sets members only on objects it has.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/rollback/rollback_bytes.h"

class CInstance;
class QVObjectBase;

// The first byte of an array or object occurrence.
enum class ReferenceKind : uint8_t { New = 0, Seen = 1, Record = 2, NoArray = 3 };

// The instance-id list returned beside a snapshot: s32 N, then N ids.
std::vector<uint8_t> Rollback_InstanceIdList(const std::vector<int32_t>& ids);
std::vector<int32_t> Rollback_InstanceIds(const uint8_t* list, int32_t size);

class RollbackSerializer {
public:
    // Instance mapping is on when the list is not empty.
    explicit RollbackSerializer(const std::vector<int32_t>& instanceIds);

    bool WriteInstance(RollbackByteWriter& out, CInstance* instance);
    // record: the instance whose record is being written (null for a value alone).
    bool WriteValue(RollbackByteWriter& out, CInstance* record, const RValue& value);
    bool WriteStruct(RollbackByteWriter& out, CInstance* record, QVObjectBase* object);
    // True when nothing more follows (seen before, or the record instance).
    bool WriteObjectRef(RollbackByteWriter& out, CInstance* record, const void* identity);
    bool WriteVariables(RollbackByteWriter& out, CInstance* record, QVObjectBase* object);

private:
    int32_t m_nextRefId = 0;
    std::unordered_map<const void*, int32_t> m_written;
    std::map<int32_t, int32_t> m_instancePositions;
};

// The set members of an object (slot array and member map), by ascending slot id.
std::vector<std::pair<int32_t, const RValue*>> Rollback_SortedMembers(const QVObjectBase* object);

// Writes fields 3 and 4 of a snapshot (s32 N and N records) of the current
// room's live managed instances; ids gets their ids in record order.
bool Rollback_WriteInstances(RollbackByteWriter& out, std::vector<int32_t>* ids);

class RollbackReader {
public:
    explicit RollbackReader(const std::vector<int32_t>& instanceIds);

    // One value into the slot (whose old content is released).
    bool ReadValue(RollbackByteReader& in, QVObjectBase* root, QVObjectBase* owner, RValue* slot);
    // One instance record; applyObject makes the instance one of the record's object.
    bool ReadInstance(RollbackByteReader& in, CInstance* instance, bool applyObject);
    void ResolvePendingInstances();

private:
    // False when the caller reads no body.
    bool ReadReference(RollbackByteReader& in, int32_t kind, RValue* slot, QVObjectBase* owner, QVObjectBase* root);
    QVObjectBase* CreateObject(int32_t kind, RValue* slot, QVObjectBase* owner);
    void ReadObject(RollbackByteReader& in, RValue* slot, QVObjectBase* owner, QVObjectBase* root);
    void ReadMembers(RollbackByteReader& in, QVObjectBase* object, QVObjectBase* root);
    bool Broken(RollbackByteReader& in);

    // A struct value naming an instance that did not exist yet. The slot is
    // a member cell or an array element that stays where it is for the
    // read: members are read straight into their cells.
    struct Pending {
        RValue* slot;
        QVObjectBase* holder;
        int32_t id;
        int32_t object;
    };
    std::vector<int32_t> m_mapping;
    std::unordered_map<int32_t, RValue> m_objects;
    std::vector<Pending> m_pending;
};

// Restores the instance section into the current room; ids: the list saved
// with the snapshot (empty: none). currentFrame decides which instances
// awaiting managed destruction are left alone.
bool Rollback_ReadInstances(RollbackByteReader& in, const std::vector<int32_t>& ids, int64_t currentFrame);
// Stand-alone copies of the section's instances, outside any room; the
// caller deletes them (Rollback_DeleteDetached).
bool Rollback_ReadDetachedInstances(RollbackByteReader& in, std::vector<CInstance*>* out);
void Rollback_DeleteDetached(std::vector<CInstance*>& instances);

// Warns about references from persistent managed instances to instances the
// snapshot will not hold. One check per run: shared arrays and structs are
// walked once.
class RollbackReferenceCheck {
public:
    explicit RollbackReferenceCheck(const std::vector<CInstance*>& instances);
    void CheckInstance(CInstance* instance);

private:
    void CheckValue(const RValue& value, int32_t slot);
    std::unordered_set<const void*> m_visited;
    std::unordered_set<int32_t> m_ids;
};

// The managed instances a snapshot holds: live, managed and not awaiting
// managed destruction, in the room's iteration order.
std::vector<CInstance*> Rollback_ManagedInstances();

// One value in the snapshot value encoding, and back (player preferences).
std::vector<uint8_t> Rollback_SerializeValue(const RValue& value);
RValue Rollback_DeserializeValue(const uint8_t* bytes, size_t size);
