// Data-structure builtins: the shared ones, lists and maps, and the one
// registration function of the module. Bindings only convert and call.
#include "runtime/lib/ds_builtins.h"

#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/mutex.h"
#include "runtime/io/async_request.h"
#include "runtime/lib/ds_list.h"
#include "runtime/lib/ds_map.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/console.h"

// ---- shared pieces ----

void* DsArg_Structure(RValue* args, int pos, int kind) {
    // DsArg_Index does the checking and reporting, and DsTable_Get then turns the index into the
    // pointer. Callers still have to test for null, because control comes back here after a
    // suppressed report.
    return DsTable_Get(Ds_Table(kind), DsArg_Index(args, pos, kind));
}

int32_t DsArg_Index(RValue* args, int pos, int kind) {
    DsTable& table = Ds_Table(kind);
    // The getter is handed the type code of the kind together with the slot count and slot array
    // of its table, so it can check the handle against the live table and not only read a number.
    return QVGetRefIndex(args, pos, Ds_TypeCode(kind), table.m_count, table.m_items, false);
}

// The copy comes first and the mask second, because RValue_Copy brings over the kind word with its
// ownership marks. Only result is masked; the item inside the list or map keeps its marks.
void DsResult_Plain(RValue& result, const RValue* value) {
    RValue_Copy(&result, value);
    result.kind &= KIND_MASK;
}

// Unlike PlainOrUndefined below, this does not mask the kind word after copying.
void DsResult_CopyOrUndefined(RValue& result, const RValue* value) {
    if (value)
        RValue_Copy(&result, value);
    else
        result.SetUndefined();
}

// The text must come from MemoryManager, so a literal or a new[] buffer must not be passed. It is
// freed straight after the string is set, so result must not depend on that buffer afterwards.
void DsResult_Text(RValue& result, char* text) {
    RValue_SetString(&result, text);
    MemoryManager::Free(text);
}

namespace {

// The cast from void* is unchecked. It relies on the table of a kind holding nothing but
// structures of that class, so whatever is stored in a slot must match the kind of its table.
CDS_List* ListArg(RValue* args, int pos = 0) { return static_cast<CDS_List*>(DsArg_Structure(args, pos, DS_KIND_LIST)); }
CDS_Map* MapArg(RValue* args, int pos = 0) { return static_cast<CDS_Map*>(DsArg_Structure(args, pos, DS_KIND_MAP)); }

// ---- common ----

BUILTIN_ROUTINE(F_DsSetPrecision) { Ds_SetPrecision(QVGetReal(args, 0)); }

// Answers false for a kind outside the known range and for a handle that cannot be read, so
// scripts can probe a stale or foreign value without raising an error.
BUILTIN_ROUTINE(F_DsExists) {
    DsMutexLock lock;
    int kind = QVGetInt32(args, 1);
    bool exists = false;
    // The range test runs before Ds_TypeCode and Ds_Table are asked about the kind, so a number
    // from the script that is no kind never reaches them. It relies on the kind constants running
    // without gaps from map to priority.
    if (kind >= DS_KIND_MAP && kind <= DS_KIND_PRIORITY) {
        // Never raises: a handle the getter cannot read names nothing.
        ErrorSuppressScope quiet;
        int32_t index = QVGetRef(args, 0, Ds_TypeCode(kind), true);
        // Pending has to be asked while the suppress scope is still open. A failed read may still
        // have returned a number, so the index is forced to -1 to keep it from matching a real
        // slot by chance.
        if (quiet.Pending()) index = -1;
        exists = DsTable_Get(Ds_Table(kind), index) != nullptr;
    }
    result = exists;
}

// ---- lists ----

BUILTIN_ROUTINE(F_DsListCreate) {
    DsMutexLock lock;
    Ds_SetReference(&result, DS_KIND_LIST, DsList_Create());
}

// Destruction goes by slot index and not by pointer, since DsList_Destroy is given the index that
// DsArg_Index has validated.
BUILTIN_ROUTINE(F_DsListDestroy) {
    int32_t index = DsArg_Index(args, 0, DS_KIND_LIST);
    DsList_Destroy(index);
}

BUILTIN_ROUTINE(F_DsListClear) {
    DsMutexLock lock;
    if (CDS_List* list = ListArg(args)) list->Clear();
}

BUILTIN_ROUTINE(F_DsListInsert) {
    if (CDS_List* list = ListArg(args)) list->Insert(QVGetInt32(args, 1), &args[2]);
}

BUILTIN_ROUTINE(F_DsListReplace) {
    if (CDS_List* list = ListArg(args)) list->Replace(QVGetInt32(args, 1), &args[2]);
}

BUILTIN_ROUTINE(F_DsListDelete) {
    if (CDS_List* list = ListArg(args)) list->Delete(QVGetInt32(args, 1));
}

// The position is widened to a double because script numbers are doubles. With no list, result
// keeps what it held on entry, as in the other builtins here that only act inside the null test.
BUILTIN_ROUTINE(F_DsListFindIndex) {
    if (CDS_List* list = ListArg(args)) result = (double)list->FindIndex(&args[1]);
}

// The item of the list of argument 0 at the position of argument 1; null when
// there is no list or no such item.
RValue* ListItemArg(RValue* args) {
    // The position is converted only when there is a list, so a bad handle does not lead to a
    // second complaint about argument 1. The returned pointer refers to the item itself and not to
    // a copy, which F_DsListMarkAs needs.
    CDS_List* list = ListArg(args);
    return list ? list->GetValue(QVGetInt32(args, 1)) : nullptr;
}

// A plain copy of the value, or undefined when there is none.
void PlainOrUndefined(RValue& result, const RValue* value) {
    if (value)
        DsResult_Plain(result, value);
    else
        result.SetUndefined();
}

BUILTIN_ROUTINE(F_DsListFindValue) { PlainOrUndefined(result, ListItemArg(args)); }

// Tests the mark bits of the stored item directly. It cannot go through F_DsListFindValue, whose
// result has the marks stripped. A missing item gives undefined, which a script can tell apart
// from false.
template <uint32_t Mark>
BUILTIN_ROUTINE(F_DsListIsMarked) {
    RValue* item = ListItemArg(args);
    if (item)
        result = (item->kind & Mark) != 0;
    else
        result.SetUndefined();
}

// Changes the item in place, so the mark stays in the list after the call. The script gets back
// the plain value, and -1 when the item does not exist, where the is_map and is_list tests give
// undefined.
template <uint32_t Mark>
BUILTIN_ROUTINE(F_DsListMarkAs) {
    RValue* item = ListItemArg(args);
    if (!item) {
        result = -1.0;
        return;
    }
    // The mark is OR-ed in, so the base kind and the marks already set remain.
    item->kind |= Mark;
    DsResult_Plain(result, item);
}

BUILTIN_ROUTINE(F_DsListSort) {
    if (CDS_List* list = ListArg(args)) list->Sort(QVGetBool(args, 1));
}

BUILTIN_ROUTINE(F_DsListShuffle) {
    if (CDS_List* list = ListArg(args)) list->Shuffle();
}

// Negative positions are refused here with a console line and no write: position -2 on list 4
// prints "LIST 4 index is negative (-2)". Positions at or past the end are passed on to
// CDS_List::Set.
BUILTIN_ROUTINE(F_DsListSet) {
    CDS_List* list = ListArg(args);
    int32_t pos = QVGetInt32(args, 1);
    if (!list) return;
    if (pos < 0) {
        // ListArg gave only the pointer, so the handle is resolved a second time to get the number
        // for the message.
        g_pRunnerConsole->Output("LIST %d index is negative (%d)\n", DsArg_Index(args, 0, DS_KIND_LIST), pos);
        return;
    }
    list->Set(pos, &args[2], nullptr);
}

// Passes result into Set, which fills in what the script receives. F_DsListSetPre passes null
// instead and returns the value just written.
BUILTIN_ROUTINE(F_DsListSetPost) {
    if (CDS_List* list = ListArg(args)) list->Set(QVGetInt32(args, 1), &args[2], &result);
}

BUILTIN_ROUTINE(F_DsListSetPre) {
    if (CDS_List* list = ListArg(args)) {
        list->Set(QVGetInt32(args, 1), &args[2], nullptr);
        RValue_Copy(&result, &args[2]);
    }
}

// ---- maps (every one holds DsMutex for its whole run) ----

BUILTIN_ROUTINE(F_DsMapCreate) {
    DsMutexLock lock;
    // The 256 only stands in when no argument was given, and the choice of constructor below then
    // ignores it: without an argument the map is built by the default constructor.
    int32_t buckets = argc >= 1 ? QVGetInt32(args, 0) : 256;
    // The bucket mask is n - 1, so the count must be a power of two; anything
    // else would leave buckets unreachable or index past the array.
    bool power = buckets >= 1 && (buckets & (buckets - 1)) == 0;
    CDS_Map* map = (argc >= 1 && power) ? new CDS_Map(buckets) : new CDS_Map();
    // The slot is reserved and filled under one lock, so no other holder of the mutex sees it
    // reserved but still empty. The slot array is read from the table only after AllocIndex
    // returns, so the store uses the current array.
    int32_t index = DsMap_AllocIndex();
    Ds_Table(DS_KIND_MAP).m_items[index] = map;
    Ds_SetReference(&result, DS_KIND_MAP, index);
}

BUILTIN_ROUTINE(F_DsMapDestroy) {
    DsMutexLock lock;
    DsTable& table = Ds_Table(DS_KIND_MAP);
    int32_t index = QVGetRefIndex(args, 0, REFTYPE_DS_MAP, table.m_count, nullptr, false);
    DsMap_Destroy(index);
}

BUILTIN_ROUTINE(F_DsMapClear) {
    DsMutexLock lock;
    if (CDS_Map* map = MapArg(args)) map->Clear();
}

// Both handles are resolved before anything is changed, so a bad source leaves the destination as
// it was.
BUILTIN_ROUTINE(F_DsMapCopy) {
    DsMutexLock lock;
    CDS_Map* destination = MapArg(args, 0);
    CDS_Map* source = MapArg(args, 1);
    if (destination && source) destination->CopyFrom(source);
}

BUILTIN_ROUTINE(F_DsMapSize) {
    DsMutexLock lock;
    if (CDS_Map* map = MapArg(args)) result = (double)map->Size();
}

BUILTIN_ROUTINE(F_DsMapEmpty) {
    DsMutexLock lock;
    if (CDS_Map* map = MapArg(args)) result = map->Empty() ? 1.0 : 0.0;
}

BUILTIN_ROUTINE(F_DsMapAdd) {
    DsMutexLock lock;
    if (CDS_Map* map = MapArg(args)) result = map->Add(&args[1], &args[2]) ? 1.0 : 0.0;
}

BUILTIN_ROUTINE(F_DsMapSet) {
    DsMutexLock lock;
    if (CDS_Map* map = MapArg(args)) map->Set(&args[1], &args[2], nullptr);
}

BUILTIN_ROUTINE(F_DsMapSetPre) {
    DsMutexLock lock;
    if (CDS_Map* map = MapArg(args)) {
        // The result is copied from the argument and not read back from the map, so the script
        // gets the value it passed in.
        RValue_Copy(&result, &args[2]);
        map->Set(&args[1], &args[2], nullptr);
    }
}

BUILTIN_ROUTINE(F_DsMapSetPost) {
    DsMutexLock lock;
    if (CDS_Map* map = MapArg(args)) map->Set(&args[1], &args[2], &result);
}

// A handle argument as a number value carrying an owned-structure mark.
RValue MarkedIndex(int32_t index, uint32_t mark) {
    RValue value((double)index);
    value.kind = (value.kind & 0x0fffffff) | mark;
    return value;
}

template <int Kind, uint32_t Mark>
BUILTIN_ROUTINE(F_DsMapAddOwned) {
    DsMutexLock lock;
    CDS_Map* map = MapArg(args);
    // Argument 2 is read as a handle of the kind given by the template, so a wrong type is
    // reported by the getter. The slot is looked up again on the next line because a suppressed
    // report still returns here; nothing is added then.
    int32_t index = DsArg_Index(args, 2, Kind);
    if (!map || !DsTable_Get(Ds_Table(Kind), index)) return;
    RValue value = MarkedIndex(index, Mark);
    result = map->Add(&args[1], &value) ? 1.0 : 0.0;
}

BUILTIN_ROUTINE(F_DsMapReplace) {
    DsMutexLock lock;
    if (CDS_Map* map = MapArg(args)) result = map->Replace(&args[1], &args[2]) ? 1.0 : 0.0;
}

// Replaces the value of key args[1] with the structure at index, marked as
// owned by the map; an index naming no structure is reported instead.
template <int Kind, uint32_t Mark>
void ReplaceOwned(RValue& result, CDS_Map* map, RValue* args, int32_t index, const char* invalid) {
    // The structure must exist before the map is told it owns it, otherwise the entry would name
    // an empty slot. On failure the map and result are left alone.
    if (!DsTable_Get(Ds_Table(Kind), index)) {
        Error_Report("%s", invalid);
        return;
    }
    RValue value = MarkedIndex(index, Mark);
    result = map->Replace(&args[1], &value) ? 1.0 : 0.0;
}

BUILTIN_ROUTINE(F_DsMapReplaceList) {
    DsMutexLock lock;
    CDS_Map* map = MapArg(args);
    if (!map) return;
    // Argument 2 is read as a plain integer and not through DsArg_Index, so an index without a
    // list is reported by ReplaceOwned with this message.
    ReplaceOwned<DS_KIND_LIST, DS_MARK_LIST>(result, map, args, QVGetInt32(args, 2), "Invalid list index for value");
}

BUILTIN_ROUTINE(F_DsMapReplaceMap) {
    DsMutexLock lock;
    // The map's own index is kept, and not just its pointer, because it is compared with argument
    // 2 below.
    int32_t own = DsArg_Index(args, 0, DS_KIND_MAP);
    CDS_Map* map = static_cast<CDS_Map*>(DsTable_Get(Ds_Table(DS_KIND_MAP), own));
    if (!map) return;
    int32_t index = QVGetInt32(args, 2);
    // A map must not become the owner of itself. With map 3 and value 3, the call reports the
    // error and the old entry stays.
    if (index == own) {
        Error_Report("Unable to use same map for replace");
        return;
    }
    ReplaceOwned<DS_KIND_MAP, DS_MARK_MAP>(result, map, args, index, "Invalid map index for value");
}

BUILTIN_ROUTINE(F_DsMapDelete) {
    DsMutexLock lock;
    if (CDS_Map* map = MapArg(args)) map->Delete(&args[1]);
}

BUILTIN_ROUTINE(F_DsMapExists) {
    DsMutexLock lock;
    if (CDS_Map* map = MapArg(args)) result = map->Exists(&args[1]) ? 1.0 : 0.0;
}

// One body serves both builtins; Keys picks the field of the entry to store. Without an array
// argument a new array is built, and with one the entries are appended to its contents.
template <bool Keys>
BUILTIN_ROUTINE(F_DsMapToArray) {
    DsMutexLock lock;
    CDS_Map* map = MapArg(args);
    if (!map) return;
    // Set before the argument check, so a wrong second argument and an empty map without an array
    // both leave undefined.
    result.SetUndefined();
    int32_t i = 0;
    if (argc >= 2) {
        if ((args[1].kind & KIND_MASK) != VALUE_ARRAY) {
            Error_Report("expected array got %s\n", RValue_KindName(&args[1]));
            return;
        }
        RValue_Copy(&result, &args[1]);
        // Writing starts behind the existing elements: with an array of length 3, the first entry
        // goes to index 3 and the next to 4. An array value with no storage counts as length 0.
        i = result.pArray ? result.pArray->m_length : 0;
    }
    map->ForEach([&](DsMapEntry* entry) {
        RValue_SetArrayElement(&result, Keys ? &entry->key : &entry->value, nullptr, i);
        ++i;
    });
}

BUILTIN_ROUTINE(F_DsMapFindValue) {
    DsMutexLock lock;
    CDS_Map* map = MapArg(args);
    // The entry pointer leads into the map, so it is only good while the lock is held. The value
    // is copied into result before the lock is released at the end of the routine.
    DsMapEntry* entry = map ? map->Find(&args[1]) : nullptr;
    PlainOrUndefined(result, entry ? &entry->value : nullptr);
}

// Reads the mark from the stored entry, as F_DsListIsMarked does for lists. A missing key gives
// undefined and not false.
template <uint32_t Mark>
BUILTIN_ROUTINE(F_DsMapIsMarked) {
    DsMutexLock lock;
    CDS_Map* map = MapArg(args);
    DsMapEntry* entry = map ? map->Find(&args[1]) : nullptr;
    if (entry)
        result = (entry->value.kind & Mark) != 0;
    else
        result.SetUndefined();
}

// The four find builtins below return a key and never its value. Undefined marks the end of the
// walk, so a script can loop from find_first through find_next until it gets undefined.
void KeyResult(RValue& result, DsMapEntry* entry) { PlainOrUndefined(result, entry ? &entry->key : nullptr); }

BUILTIN_ROUTINE(F_DsMapFindPrevious) {
    DsMutexLock lock;
    CDS_Map* map = MapArg(args);
    KeyResult(result, map ? map->FindPrevious(&args[1]) : nullptr);
}

BUILTIN_ROUTINE(F_DsMapFindNext) {
    DsMutexLock lock;
    CDS_Map* map = MapArg(args);
    KeyResult(result, map ? map->FindNext(&args[1]) : nullptr);
}

BUILTIN_ROUTINE(F_DsMapFindFirst) {
    DsMutexLock lock;
    CDS_Map* map = MapArg(args);
    KeyResult(result, map ? map->FindFirst() : nullptr);
}

BUILTIN_ROUTINE(F_DsMapFindLast) {
    DsMutexLock lock;
    CDS_Map* map = MapArg(args);
    KeyResult(result, map ? map->FindLast() : nullptr);
}

BUILTIN_ROUTINE(F_DsMapWrite) {
    DsMutexLock lock;
    if (CDS_Map* map = MapArg(args)) DsResult_Text(result, map->WriteText());
}

BUILTIN_ROUTINE(F_DsMapRead) {
    DsMutexLock lock;
    CDS_Map* map = MapArg(args);
    // The text is fetched before the map is tested, so argument 1 is converted even when the
    // handle names no map.
    const char* text = QVGetString(args, 1);
    if (argc > 2) QVGetInt32(args, 2);
    if (map) map->ReadText(text);
}

}  // namespace

// Secure map files (in their own file).
BUILTIN_ROUTINE(F_DsMapSecureSave);
BUILTIN_ROUTINE(F_DsMapSecureLoad);
BUILTIN_ROUTINE(F_DsMapSecureLoadBuffer);
BUILTIN_ROUTINE(F_DsMapSecureSaveBuffer);

// The names are what scripts call, and the number after the routine is its argument count. It is
// -1 for the builtins that take a varying number and work it out from argc, such as ds_list_add.
// The calls to the other Register functions stand where their groups belong in the table order.
void DsFunctions_Register() {
    Code_Function_Add("ds_set_precision", F_DsSetPrecision, 1, 1);
    Code_Function_Add("ds_exists", F_DsExists, 2, 1);
    DsBuiltins_RegisterStacks();
    DsBuiltins_RegisterQueues();
    Code_Function_Add("ds_list_create", F_DsListCreate, 0, 1);
    Code_Function_Add("ds_list_destroy", F_DsListDestroy, 1, 1);
    Code_Function_Add("ds_list_clear", F_DsListClear, 1, 1);
    Code_Function_Add("ds_list_copy", DsBuiltin_Copy<CDS_List, DS_KIND_LIST>, 2, 1);
    Code_Function_Add("ds_list_size", DsBuiltin_Size<CDS_List, DS_KIND_LIST>, 1, 1);
    Code_Function_Add("ds_list_empty", DsBuiltin_Empty<CDS_List, DS_KIND_LIST>, 1, 1);
    Code_Function_Add("ds_list_add", DsBuiltin_AddEach<CDS_List, DS_KIND_LIST, &CDS_List::Add>, -1, 1);
    Code_Function_Add("ds_list_insert", F_DsListInsert, 3, 1);
    Code_Function_Add("ds_list_replace", F_DsListReplace, 3, 1);
    Code_Function_Add("ds_list_delete", F_DsListDelete, 2, 1);
    Code_Function_Add("ds_list_find_index", F_DsListFindIndex, 2, 1);
    Code_Function_Add("ds_list_find_value", F_DsListFindValue, 2, 1);
    Code_Function_Add("ds_list_is_map", F_DsListIsMarked<DS_MARK_MAP>, 2, 1);
    Code_Function_Add("ds_list_is_list", F_DsListIsMarked<DS_MARK_LIST>, 2, 1);
    Code_Function_Add("ds_list_mark_as_list", F_DsListMarkAs<DS_MARK_LIST>, 2, 1);
    Code_Function_Add("ds_list_mark_as_map", F_DsListMarkAs<DS_MARK_MAP>, 2, 1);
    Code_Function_Add("ds_list_sort", F_DsListSort, 2, 1);
    Code_Function_Add("ds_list_shuffle", F_DsListShuffle, 1, 1);
    Code_Function_Add("ds_list_write", DsBuiltin_Write<CDS_List, DS_KIND_LIST>, 1, 1);
    Code_Function_Add("ds_list_read", DsBuiltin_Read<CDS_List, DS_KIND_LIST>, 2, 1);
    Code_Function_Add("ds_list_set", F_DsListSet, 3, 1);
    Code_Function_Add("ds_list_set_post", F_DsListSetPost, 3, 1);
    Code_Function_Add("ds_list_set_pre", F_DsListSetPre, 3, 1);
    Code_Function_Add("ds_map_create", F_DsMapCreate, 0, 1);
    Code_Function_Add("ds_map_destroy", F_DsMapDestroy, 1, 1);
    Code_Function_Add("ds_map_clear", F_DsMapClear, 1, 1);
    Code_Function_Add("ds_map_copy", F_DsMapCopy, 2, 1);
    Code_Function_Add("ds_map_size", F_DsMapSize, 1, 1);
    Code_Function_Add("ds_map_empty", F_DsMapEmpty, 1, 1);
    Code_Function_Add("ds_map_add", F_DsMapAdd, 3, 1);
    Code_Function_Add("ds_map_set", F_DsMapSet, 3, 1);
    Code_Function_Add("ds_map_set_pre", F_DsMapSetPre, 3, 1);
    Code_Function_Add("ds_map_set_post", F_DsMapSetPost, 3, 1);
    Code_Function_Add("ds_map_add_list", F_DsMapAddOwned<DS_KIND_LIST, DS_MARK_LIST>, 3, 1);
    Code_Function_Add("ds_map_add_map", F_DsMapAddOwned<DS_KIND_MAP, DS_MARK_MAP>, 3, 1);
    Code_Function_Add("ds_map_replace", F_DsMapReplace, 3, 1);
    Code_Function_Add("ds_map_replace_list", F_DsMapReplaceList, 3, 1);
    Code_Function_Add("ds_map_replace_map", F_DsMapReplaceMap, 3, 1);
    Code_Function_Add("ds_map_delete", F_DsMapDelete, 2, 1);
    Code_Function_Add("ds_map_exists", F_DsMapExists, 2, 1);
    Code_Function_Add("ds_map_keys_to_array", F_DsMapToArray<true>, -1, 1);
    Code_Function_Add("ds_map_values_to_array", F_DsMapToArray<false>, -1, 1);
    Code_Function_Add("ds_map_find_value", F_DsMapFindValue, 2, 1);
    Code_Function_Add("ds_map_is_map", F_DsMapIsMarked<DS_MARK_MAP>, 2, 1);
    Code_Function_Add("ds_map_is_list", F_DsMapIsMarked<DS_MARK_LIST>, 2, 1);
    Code_Function_Add("ds_map_find_previous", F_DsMapFindPrevious, 2, 1);
    Code_Function_Add("ds_map_find_next", F_DsMapFindNext, 2, 1);
    Code_Function_Add("ds_map_find_first", F_DsMapFindFirst, 1, 1);
    Code_Function_Add("ds_map_find_last", F_DsMapFindLast, 1, 1);
    Code_Function_Add("ds_map_write", F_DsMapWrite, 1, 1);
    Code_Function_Add("ds_map_read", F_DsMapRead, 2, 1);
    Code_Function_Add("ds_map_secure_save", F_DsMapSecureSave, 2, 1);
    Code_Function_Add("ds_map_secure_load", F_DsMapSecureLoad, 1, 1);
    Code_Function_Add("ds_map_secure_load_buffer", F_DsMapSecureLoadBuffer, 1, 1);
    Code_Function_Add("ds_map_secure_save_buffer", F_DsMapSecureSaveBuffer, 2, 1);
    DsBuiltins_RegisterPriorities();
    DsBuiltins_RegisterGrids();
}

// Fills the callback table through which the request list reaches maps without depending on this
// module. It must have run before anything calls through the table.
void DsFunctions_Install() {
    // The request list below this module makes and destroys its event maps here.
    AsyncMapServices& maps = g_AsyncMapServices;
    maps.create = DsMap_CreateFromEntries;
    maps.destroy = DsMap_Destroy;
    // Lock and unlock are separate calls here, not a scope such as DsMutexLock, so whoever uses
    // them must pair them on every path.
    maps.lock = [] { Ds_Mutex()->Lock(); };
    maps.unlock = [] { Ds_Mutex()->Unlock(); };
}
