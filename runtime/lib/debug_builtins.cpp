/*
 * Lets scripts switch the debug overlay and debug log and ask debug_event for memory, trace and
 * resource figures. The overlay builtins keep their state in g_RunnerFlags, from which
 * DebugOverlay_Scale and DebugOverlay_Alpha read it back. debug_event logs its command, makes a
 * result object and, for the commands that have figures, lets the report helpers fill it. Particle
 * figures arrive through the function pointers of g_ResourceCountServices, so this code needs no
 * link to the particle engine. DebugBuiltins_Register makes the routines known by their script
 * names.
 */
#include "runtime/lib/debug_builtins.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runtime/core/js_object.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/runner_flags.h"
#include "runtime/core/service_census.h"
#include "runtime/core/value.h"
#include "runtime/io/buffer_table.h"
#include "runtime/lib/ds.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/console.h"
#include "runtime/script/debug_log.h"
#include "runtime/script/vm_interp.h"

ResourceCountServices g_ResourceCountServices;

namespace {

// The variable exists for the call in its initialiser, which runs at program start; the comma
// makes the value true. It must stay below g_ResourceCountServices, because variables of one file
// are initialised in the order they are written.
const bool g_resourceCountsListed = (ServiceCensus_Add("ResourceCountServices", g_ResourceCountServices), true);

constexpr uint32_t kOverlayMinimisedBit = 0x2;
constexpr uint32_t kOverlayOpenBit = 0x40000000;
// This is kOverlayOpenBit plus 0x4, so show_debug_log sets and clears the bit that
// is_debug_overlay_open tests as well as its own.
constexpr uint32_t kOverlayLog = 0x40000004;


// A missing argument and one passed as undefined are treated alike, so a script can skip a middle
// argument and still give a later one.
bool Given(int argc, RValue* args, int position) {
    uint32_t kind = argc > position ? args[position].Kind() : VALUE_UNDEFINED;
    return kind != VALUE_UNDEFINED && kind != VALUE_UNSET;
}

BUILTIN_ROUTINE(F_ShowDebugOverlay) {
    uint32_t& state = g_RunnerFlags.debugOverlayFlags;
    uint32_t& window = g_RunnerFlags.debugOverlayWindowFlags;
    // Called without arguments, the builtin switches the overlay off.
    if (argc > 0 && QVGetBool(args, 0)) {
        state |= DEBUG_OVERLAY_ON;
        window |= DEBUG_OVERLAY_ON;
    } else {
        // Only the state word changes here; the window flags, scale and alpha keep their values
        // for the next time the overlay is shown.
        state &= ~DEBUG_OVERLAY_ON;
    }
    if (Given(argc, args, 1)) {
        if (QVGetBool(args, 1))
            window |= DEBUG_OVERLAY_ON;
        else
            window &= ~kOverlayMinimisedBit;
    }
    // Out-of-range numbers are pulled to the nearest limit, not refused: a scale of 10 becomes 4
    // and an alpha of -1 becomes 0. An argument not given leaves the earlier setting.
    if (Given(argc, args, 2)) g_RunnerFlags.debugOverlayScale = std::clamp((float)QVGetReal(args, 2), 0.5f, 4.0f);
    if (Given(argc, args, 3)) g_RunnerFlags.debugOverlayAlpha = std::clamp((float)QVGetReal(args, 3), 0.0f, 1.0f);
}

BUILTIN_ROUTINE(F_IsDebugOverlayOpen) {
    result = (g_RunnerFlags.debugOverlayFlags & kOverlayOpenBit) != 0;
}

BUILTIN_ROUTINE(F_ShowDebugLog) {
    if (QVGetBool(args, 0))
        g_RunnerFlags.debugOverlayFlags |= kOverlayLog;
    else
        g_RunnerFlags.debugOverlayFlags &= ~kOverlayLog;
}

// Only the first compared characters count, so text after the command word is ignored. With 6,
// everything beginning "DumpMe" matches. A text shorter than that fails, because its end differs
// from the command's next letter.
bool StartsWith(const char* text, const char* command, size_t compared) {
    return std::strncmp(text, command, compared) == 0;
}

// Byte counts are stored as 64-bit integers, while the resource counts below are stored as reals.
void AddInt64(QVObjectBase* object, const char* name, int64_t value) {
    object->SetMemberInt64(name, value, 7);
}

// The process's own writable memory: data and stack pages.
int64_t PrivateBytes() {
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return -1;
    long size = 0, resident = 0, shared = 0, text = 0, library = 0, data = 0;
    // The figures are in pages, and the wanted one is sixth, so the five before it must be read to
    // reach it. With 4096-byte pages, 2560 data pages give 10485760 bytes. An unopened file or a
    // short read answers -1.
    int read = std::fscanf(statm, "%ld %ld %ld %ld %ld %ld", &size, &resident, &shared, &text, &library, &data);
    std::fclose(statm);
    return read == 6 ? (int64_t)data * sysconf(_SC_PAGESIZE) : -1;
}

// The member names are built from the prefix: "partType" gives partTypeCount, partTypeMaxIndex and
// partTypeArrayAllocatedSize. Scripts read these names, so changing a prefix changes the result's
// shape.
void SetTableCounts(QVObjectBase* object, const char* prefix, int32_t live, int32_t highest, int32_t size) {
    const std::string p = prefix;
    object->SetMemberReal((p + "Count").c_str(), live, 7);
    object->SetMemberReal((p + "MaxIndex").c_str(), highest, 7);
    object->SetMemberReal((p + "ArrayAllocatedSize").c_str(), size, 7);
}

// The particle tables, so a script can check that nothing it made is left behind.
void ReportParticleCounts(QVObjectBase* object, bool print) {
    int32_t highest = -1, size = 0;
    const int32_t systems = g_ResourceCountServices.particleSystems(&highest, &size);
    SetTableCounts(object, "partSystem", systems, highest, size);
    const int32_t emitters = g_ResourceCountServices.particleEmitters();
    object->SetMemberReal("partEmitterCount", emitters, 7);
    // Reset so that the particle types can never show the highest index or size left over from the
    // systems.
    highest = -1, size = 0;
    const int32_t types = g_ResourceCountServices.particleTypes(&highest, &size);
    SetTableCounts(object, "partType", types, highest, size);
    // The members are set whether or not anything is printed; the console may be absent.
    if (print && g_pDebugConsole) {
        g_pDebugConsole->Output("Particle Systems: %d\n", systems);
        g_pDebugConsole->Output("Particle Emitters: %d\n", emitters);
        g_pDebugConsole->Output("Particle Types: %d\n", types);
    }
}

void ReportDsCounts(QVObjectBase* object, bool print) {
    // The label is passed to the console as the format itself, so each one needs exactly one %d.
    struct Kind {
        int kind;
        const char* prefix;
        const char* label;
    } kinds[] = {
        {DS_KIND_LIST, "list", "DS Lists: %d\n"},        {DS_KIND_MAP, "map", "DS Maps: %d\n"},
        {DS_KIND_QUEUE, "queue", "DS Queues: %d\n"},     {DS_KIND_GRID, "grid", "DS Grids: %d\n"},
        {DS_KIND_PRIORITY, "priority", "DS Priority: %d\n"}, {DS_KIND_STACK, "stack", "DS Stacks: %d\n"},
    };
    if (print && g_pDebugConsole) g_pDebugConsole->Output("Resource Counts\n");
    // Held until the function returns, so the table counts are taken under one lock. The buffer
    // and particle counts below therefore run with the lock held too.
    DsMutexLock lock;
    for (const Kind& k : kinds) {
        const DsTable& table = Ds_Table(k.kind);
        int32_t highest = -1;
        int32_t live = DsTable_CountLive(table, &highest);
        std::string prefix = k.prefix;
        object->SetMemberReal((prefix + "Count").c_str(), live, 7);
        object->SetMemberReal((prefix + "MaxIndex").c_str(), highest, 7);
        // The allocated size is the capacity, which includes slots that were never handed out.
        object->SetMemberReal((prefix + "ArrayAllocatedSize").c_str(), table.m_capacity, 7);
        if (print && g_pDebugConsole) g_pDebugConsole->Output(k.label, live);
    }
    int highest = -1, size = 0;
    int buffers = Buffer_CountLive(&highest, &size);
    object->SetMemberReal("bufferCount", buffers, 7);
    object->SetMemberReal("bufferMaxIndex", highest, 7);
    object->SetMemberReal("bufferArrayAllocatedSize", size, 7);
    if (print && g_pDebugConsole) g_pDebugConsole->Output("Buffers: %d\n", buffers);
    ReportParticleCounts(object, print);
}

BUILTIN_ROUTINE(F_DebugEvent) {
    const char* command = argc > 0 ? QVGetString(args, 0) : "";
    bool silent = argc > 1 && QVGetBool(args, 1);
    MemoryManager::LogEvent("%s", command);
    // The command goes through "%s" so that percent signs in a script's text are printed, not read
    // as a format.
    Debug_QueueLogMessage(DebugLogKind::Program, "%s", command);
    // Made before the command is examined, so an unknown command still answers an object, only an
    // empty one. report is a borrowed pointer; result owns the object.
    JS_NewObject(&result);
    QVObjectBase* report = result.pObj;
    if (StartsWith(command, "DumpMemory", 6)) {
        struct Usage {
            int64_t used = 0, free = 0, peak = 0;
        } usage;
        // The callback captures nothing and reaches usage through the user pointer. Names it does
        // not know are passed over, and a figure that is never reported stays 0.
        MemoryManager::ReportUsage(
            [](void* user, const char* name, int64_t bytes) {
                Usage* u = static_cast<Usage*>(user);
                if (!std::strcmp(name, "totalUsed")) u->used = bytes;
                else if (!std::strcmp(name, "free")) u->free = bytes;
                else if (!std::strcmp(name, "peakUsage")) u->peak = bytes;
            },
            &usage, silent);
        AddInt64(report, "totalUsed", usage.used);
        AddInt64(report, "free", usage.free);
        AddInt64(report, "peakUsage", usage.peak);
    } else if (StartsWith(command, "VMTraceOn", 9)) {
        // Stays on after this call, until a VMTraceOff command. The two commands differ at their
        // ninth letter, so the shorter comparison cannot catch the other.
        g_VMTrace = true;
    } else if (StartsWith(command, "VMTraceOff", 10)) {
        g_VMTrace = false;
    } else if (StartsWith(command, "ResourceCounts", 14)) {
        ReportDsCounts(report, !silent);
    } else if (StartsWith(command, "GetUsedMem", 10)) {
        AddInt64(report, "usedMem", PrivateBytes());
    }
}

}  // namespace

float DebugOverlay_Scale() {
    return g_RunnerFlags.debugOverlayScale;
}

float DebugOverlay_Alpha() {
    return g_RunnerFlags.debugOverlayAlpha;
}

// The two builtins registered with -1 look at argc before reading an argument; show_debug_log
// reads its argument directly and is registered with 1.
void DebugBuiltins_Register() {
    Code_Function_Add("show_debug_overlay", F_ShowDebugOverlay, -1, 0);
    Code_Function_Add("is_debug_overlay_open", F_IsDebugOverlayOpen, 0, 0);
    Code_Function_Add("show_debug_log", F_ShowDebugLog, 1, 0);
    Code_Function_Add("debug_event", F_DebugEvent, -1, 0);
}
