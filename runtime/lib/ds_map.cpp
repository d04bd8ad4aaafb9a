// Maps and the C entry points that other modules and extensions use.
#include "runtime/lib/ds_map.h"

#include <cstdarg>
#include <cstring>

#include "runtime/core/error_report.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/support.h"
#include "runtime/io/async_request.h"
#include "runtime/lib/ds_list.h"
#include "runtime/script/arg_getters.h"

namespace {

// Stores key/value pairs in hash buckets and hands out maps by slot index. A lookup hashes the
// key, walks that one bucket and accepts a node when both the hash and Ds_Compare agree.
// AppendEntry makes new entries and does not look for duplicates, so Add and Set search first.
// Ordered access and bulk work go through the buckets from first to last. Whole maps are built
// before they get a slot, and the slot table is what DsMutex guards in the entry points.
uint32_t HashBytes(const void* bytes) { return crc32_buffer(bytes, 8); }

// The hash is compared first because it is cheap and rules out most other keys sharing the bucket.
// The cast brings the node's key back to the unsigned form DsMap_HashKey returns.
bool Matches(const CHashNode* node, uint32_t hash, const RValue* key) {
    return (uint32_t)node->key == hash && Ds_Compare(&static_cast<DsMapEntry*>(node->value)->key, key) == 0;
}

// Expects a kind without its mark bits; Set masks them off before asking.
bool IllegalKey(uint32_t kind) {
    return kind == VALUE_VEC3 || kind == VALUE_VEC4 || kind == VALUE_VEC44 || kind == VALUE_ACCESSOR ||
           kind == VALUE_NULL || kind == VALUE_ITERATOR || kind > VALUE_REF;
}

}  // namespace

uint32_t DsMap_HashKey(const RValue* key) {
    switch (key->kind & KIND_MASK) {
        case VALUE_NUMBER: return HashBytes(&key->val);
        case VALUE_STRING: return crc32_string(key->CStrOrNull());
        case VALUE_ARRAY:
        case VALUE_PTR:
        case VALUE_VEC3:
        case VALUE_STRUCT:
        case VALUE_VEC4:
        case VALUE_VEC44:
        // These kinds hash the raw 64 bits of the value, not the contents behind it, so an array
        // or struct is found again by identity.
        case VALUE_ACCESSOR: return HashBytes(&key->v64);
        case VALUE_UNDEFINED:
        case VALUE_UNSET: return 0;
        default: {
            // Other kinds are hashed as the real number they convert to, so the 64-bit integer 5
            // lands in the same bucket as the number 5.0. The copy leaves out the mark bits, so
            // they cannot affect the conversion.
            RValue plain;
            plain.v64 = key->v64;
            plain.flags = key->flags;
            plain.kind = key->kind & KIND_MASK;
            double number = RValue_ToReal(&plain);
            return HashBytes(&number);
        }
    }
}

CDS_Map::CDS_Map() : m_pHash(nullptr) {
    // The hash functions behind DsMap_HashKey work from this table, so it is set up before the map
    // can take a key.
    crc32_init_table();
    m_pHash = new CHash(256);
}

CDS_Map::CDS_Map(int32_t buckets) : m_pHash(new CHash(buckets)) {}

CDS_Map::~CDS_Map() {
    // Clear walks the buckets, so it has to run while the hash table still exists.
    Clear();
    delete m_pHash;
    m_pHash = nullptr;
}

bool CDS_Map::Empty() const { return m_pHash->m_count == 0; }
int32_t CDS_Map::Size() const { return m_pHash->m_count; }

DsMapEntry* CDS_Map::Find(const RValue* key) {
    uint32_t hash = DsMap_HashKey(key);
    for (CHashNode* node = m_pHash->BucketOf((int32_t)hash).first; node; node = node->next)
        if (Matches(node, hash, key)) return static_cast<DsMapEntry*>(node->value);
    return nullptr;
}

// The caller must know that the key is absent: a second entry with an equal key would sit behind
// the first in the bucket, where Find does not reach it.
void CDS_Map::AppendEntry(const RValue* key, const RValue* value) {
    DsProxy_MakeFor(m_pProxy, DS_KIND_MAP, this, key);
    DsProxy_MakeFor(m_pProxy, DS_KIND_MAP, this, value);
    DsMapEntry* entry = new DsMapEntry();
    Ds_Store(m_pProxy, &entry->key, key);
    Ds_Store(m_pProxy, &entry->value, value);
    m_pHash->Insert((int32_t)DsMap_HashKey(key), entry);
}

bool CDS_Map::Add(const RValue* key, const RValue* value) {
    if (Find(key)) return false;
    AppendEntry(key, value);
    return true;
}

bool CDS_Map::AddCStr(const char* name, double number, const char* text) {
    RValue key;
    RValue_SetString(&key, name);
    RValue value(number);
    // A text takes precedence over the number: ("id", 5, null) stores 5, while ("status", 0, "ok")
    // stores "ok".
    if (text) RValue_SetString(&value, text);
    return Add(&key, &value);
}

// Takes the head of the lowest bucket in use, so "first" means first in bucket order, not the
// oldest entry. An empty map gives null after all buckets were looked at.
DsMapEntry* CDS_Map::FindFirst() {
    for (int32_t b = 0; b <= m_pHash->m_mask; ++b)
        if (CHashNode* node = m_pHash->m_buckets[b].first) return static_cast<DsMapEntry*>(node->value);
    return nullptr;
}

DsMapEntry* CDS_Map::FindLast() {
    for (int32_t b = m_pHash->m_mask; b >= 0; --b)
        if (CHashNode* node = m_pHash->m_buckets[b].last) return static_cast<DsMapEntry*>(node->value);
    return nullptr;
}

DsMapEntry* CDS_Map::FindNext(const RValue* key) {
    uint32_t hash = DsMap_HashKey(key);
    bool found = false;
    DsMapEntry* next = nullptr;
    // ForEach cannot be stopped, so the visitor ignores what follows once it has its answer. With
    // entries A, B, C and key B, B sets found and C becomes the result. The last key and an absent
    // key both give null.
    ForEach([&](DsMapEntry* entry) {
        if (next) return;
        if (found) {
            next = entry;
            return;
        }
        if (Ds_Compare(&entry->key, key) == 0 && DsMap_HashKey(&entry->key) == hash) found = true;
    });
    return next;
}

DsMapEntry* CDS_Map::FindPrevious(const RValue* key) {
    DsMapEntry* previous = nullptr;
    DsMapEntry* result = nullptr;
    // A separate flag is needed because null is also the proper result for the first entry, so
    // result alone cannot tell that the search is over.
    bool done = false;
    ForEach([&](DsMapEntry* entry) {
        if (done) return;
        if (Ds_Compare(&entry->key, key) == 0) {
            result = previous;
            done = true;
            return;
        }
        previous = entry;
    });
    return result;
}

void CDS_Map::Set(const RValue* key, const RValue* value, RValue* out) {
    if (IllegalKey(key->kind & KIND_MASK)) {
        Error_Report("Illegal key type for ds_map");
        return;
    }
    DsProxy_MakeFor(m_pProxy, DS_KIND_MAP, this, key);
    DsProxy_MakeFor(m_pProxy, DS_KIND_MAP, this, value);
    if (DsMapEntry* entry = Find(key)) {
        // For an existing key out receives the old value, so the copy must precede the store. For
        // a new key, further down, it receives the value being added.
        if (out) RValue_Copy(out, &entry->value);
        // The stored key is replaced as well. Find matched its hash, so the entry still belongs in
        // the same bucket.
        Ds_Store(m_pProxy, &entry->key, key);
        Ds_Store(m_pProxy, &entry->value, value);
        return;
    }
    if (out) RValue_Copy(out, value);
    AppendEntry(key, value);
}

bool CDS_Map::Replace(const RValue* key, const RValue* value) {
    DsMapEntry* entry = Find(key);
    if (!entry) {
        Add(key, value);
        return false;
    }
    DsProxy_MakeFor(m_pProxy, DS_KIND_MAP, this, value);
    // Only the value changes; the entry keeps the key it was first stored with, unlike in Set.
    Ds_Store(m_pProxy, &entry->value, value);
    return true;
}

void CDS_Map::Delete(const RValue* key) {
    uint32_t hash = DsMap_HashKey(key);
    for (CHashNode* node = m_pHash->BucketOf((int32_t)hash).first; node; node = node->next)
        if (Matches(node, hash, key)) {
            // The entry is reached through the node, so it goes first. Returning at once keeps the
            // loop from reading next from a removed node. A structure the value owns through a
            // mark is not destroyed here.
            delete static_cast<DsMapEntry*>(node->value);
            m_pHash->DeleteNode(node);
            return;
        }
}

// Deletes the entries without following marks, which is why Clear destroys the owned structures
// before calling it.
void CDS_Map::FreeEntries() {
    m_pHash->Clear([](void* entry) { delete static_cast<DsMapEntry*>(entry); });
}

void CDS_Map::Clear() {
    DsMutexLock lock;
    DsVisitScope visit;
    // The stamp is in place before any value is destroyed, so nested destruction already finds it
    // set.
    m_stamp = DsVisitScope::Stamp();
    ForEach([](DsMapEntry* entry) {
        Ds_DestroyOwned(&entry->value);
        entry->key.SetUndefined();
        entry->value.SetUndefined();
    });
    FreeEntries();
    DsProxy_Release(m_pProxy);
}

void CDS_Map::CopyFrom(CDS_Map* source) {
    // Without this test a map copied onto itself would lose its entries before they could be read.
    if (source == this) return;
    FreeEntries();
    if (source->m_pProxy) DsProxy_Make(m_pProxy, DS_KIND_MAP, this);
    // Keys in the source are already distinct, so the search for duplicates is skipped. Between
    // maps with equal bucket counts the copy also iterates in the source's order.
    source->ForEach([&](DsMapEntry* entry) { AppendEntry(&entry->key, &entry->value); });
}

void CDS_Map::MarkValues() {
    ForEach([](DsMapEntry* entry) {
        RValue_PushGrey(&entry->key);
        RValue_PushGrey(&entry->value);
    });
}

// ---- slots and C entry points ----

CDS_Map* DsMap_Get(int32_t index) {
    // Covers the table lookup only; the lock is gone by the time the caller uses the map.
    DsMutexLock lock;
    DsTable& table = Ds_Table(DS_KIND_MAP);
    return (index >= 0 && index < table.m_capacity) ? static_cast<CDS_Map*>(table.m_items[index]) : nullptr;
}

// The lock ends on return with the slot still empty. A caller about to fill it must hold DsMutex
// around both steps, as StoreNewMap does.
int32_t DsMap_AllocIndex() {
    DsMutexLock lock;
    return DsTable_AllocIndex(Ds_Table(DS_KIND_MAP));
}

void DsMap_Destroy(int32_t index) {
    // Held across lookup, deletion and emptying of the slot. The destructor's Clear locks again on
    // the same thread, so DsMutex has to allow nested locking.
    DsMutexLock lock;
    DsTable& table = Ds_Table(DS_KIND_MAP);
    CDS_Map* map = static_cast<CDS_Map*>(DsTable_Get(table, index));
    if (!map) return;
    delete map;
    table.m_items[index] = nullptr;
}

namespace {
// The slot is filled before the lock is left: an empty slot would be handed
// out again, and the table may move when another thread grows it.
int32_t StoreNewMap(CDS_Map* map) {
    DsMutexLock lock;
    int32_t index = DsTable_AllocIndex(Ds_Table(DS_KIND_MAP));
    Ds_Table(DS_KIND_MAP).m_items[index] = map;
    return index;
}
}  // namespace

int32_t DsMap_CreateFromPairs(int n, ...) {
    CDS_Map* map = new CDS_Map();
    va_list args;
    va_start(args, n);
    for (int i = 0; i < n; ++i) {
        const char* key = va_arg(args, const char*);
        // Variable arguments are not converted to the type read here, so the number must be passed
        // as a double: 7.0 works where 7 would be misread. A missing text must be passed as a null
        // pointer.
        double number = va_arg(args, double);
        const char* text = va_arg(args, const char*);
        map->AddCStr(key, number, text);
    }
    va_end(args);
    return StoreNewMap(map);
}

int32_t DsMap_CreateFromEntries(const AsyncMapEntry* entries, int32_t count) {
    CDS_Map* map = new CDS_Map();
    for (int32_t i = 0; i < count; ++i) map->AddCStr(entries[i].key, entries[i].number, entries[i].text);
    // The map is complete before it gets a slot, so no other thread can find it half filled.
    return StoreNewMap(map);
}

namespace {

bool AddLocked(int32_t index, const char* key, const RValue* value) {
    DsMutexLock lock;
    // The index is used as it stands, without a range or null test, so it must name a live map.
    CDS_Map* map = static_cast<CDS_Map*>(Ds_Table(DS_KIND_MAP).m_items[index]);
    RValue name;
    RValue_SetString(&name, key);
    return map->Add(&name, value);
}

bool AddUnlocked(int32_t index, const char* key, const RValue* value) {
    CDS_Map* map = key ? DsMap_Get(index) : nullptr;
    if (!map) return false;
    RValue name;
    RValue_SetString(&name, key);
    // The result of Add is dropped: true means that the map was found, even when the key already
    // existed and kept its old value. AddLocked returns false in that case.
    map->Add(&name, value);
    return true;
}

CDS_Map* ExtMap(RValue* map) {
    DsTable& table = Ds_Table(DS_KIND_MAP);
    return static_cast<CDS_Map*>(
        DsTable_Get(table, QVGetRefIndex(map, 0, REFTYPE_DS_MAP, table.m_count, table.m_items, false)));
}

}  // namespace

bool DsMap_AddReal(int32_t index, const char* key, double number) {
    RValue value(number);
    return AddUnlocked(index, key, &value);
}

bool DsMap_AddBool(int32_t index, const char* key, bool flag) {
    RValue value(flag);
    return AddUnlocked(index, key, &value);
}

bool DsMap_AddRealLocked(int32_t index, const char* key, double number) {
    RValue value(number);
    return AddLocked(index, key, &value);
}

bool DsMap_AddStringLocked(int32_t index, const char* key, const char* text) {
    RValue value;
    RValue_SetString(&value, text);
    return AddLocked(index, key, &value);
}

bool DsMap_AddInt64Locked(int32_t index, const char* key, int64_t value) {
    RValue number(value);
    return AddLocked(index, key, &number);
}

bool DsMap_AddListExt(RValue* map, const char* key, RValue* list) {
    DsMutexLock lock;
    CDS_Map* m = ExtMap(map);
    DsTable& lists = Ds_Table(DS_KIND_LIST);
    int32_t listIndex = QVGetRefIndex(list, 0, REFTYPE_DS_LIST, lists.m_count, lists.m_items, false);
    // The list must exist before a value marked as owning it is made. The lock taken above keeps
    // both handles valid until the entry is stored.
    if (!m || !DsTable_Get(lists, listIndex)) return false;
    RValue name;
    RValue_SetString(&name, key);
    RValue value((double)listIndex);
    value.kind |= DS_MARK_LIST;
    // An existing key gives false and the marked value is discarded, so the map does not become
    // the list's owner.
    return m->Add(&name, &value);
}

void DsMap_ClearExt(RValue* map) {
    // Taken before the handle is resolved, so the map cannot be destroyed under DsMutex between
    // the lookup and Clear.
    DsMutexLock lock;
    if (CDS_Map* m = ExtMap(map)) m->Clear();
}
