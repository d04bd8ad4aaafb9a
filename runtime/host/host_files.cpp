#include "runtime/host/host_files.h"

#include "runtime/host/command_line.h"
#include "runtime/host/event_passes.h"
#include "runtime/host/host_paths.h"
#include "runtime/host/options.h"
#include "runtime/io/buffer_async.h"
#include "runtime/io/buffer_table.h"
#include "runtime/io/file_builtins.h"
#include "runtime/io/load_save.h"
#include "runtime/lib/ds_map.h"
#include "runtime/script/game_variables.h"

namespace {

void (*g_chainedWebDispatch)() = nullptr;

// A finished save or load reaches scripts as event 72 with async_load naming
// a map of "id", "status" and "error"; the map goes once the event is done.
void DeliverBufferEvent(int eventNumber, int id, int status, int error) {
    int32_t map = DsMap_CreateFromPairs(3, "id", (double)id, (const char*)nullptr, "status", (double)status,
                                        (const char*)nullptr, "error", (double)error, (const char*)nullptr);
    int32_t saved = g_GameVariables.asyncMap;
    g_GameVariables.asyncMap = map;
    struct Restore {
        int32_t map, saved;
        ~Restore() {
            DsMap_Destroy(map);
            g_GameVariables.asyncMap = saved;
        }
    } restore{map, saved};
    Async_DispatchEvent(eventNumber);
}

// Runs under the asynchronous pass's locks, before any web requests' own walk.
void BufferAndWebDispatch() {
    BufferAsync_RunPass();
    if (g_chainedWebDispatch) g_chainedWebDispatch();
}

}  // namespace

void HostFiles_Install() {
    LoadSave_SetFolders(
        {Win32_GetProgramDirectory, Win32_GetSaveDirectory, [] { return g_Options.fileSandboxFlag; }});
    LoadSave_InstallIniStorage();
    BufferFunctions_InstallBuiltins();
    FileFunctions_InstallBuiltins();
    FileFunctions_SetParameterSource({Runner_ParameterCount, Runner_ParameterString});
    BufferAsync_SetDelivery(DeliverBufferEvent);
    if (g_EventPassServices.webDispatch != BufferAndWebDispatch) {
        g_chainedWebDispatch = g_EventPassServices.webDispatch;
        g_EventPassServices.webDispatch = BufferAndWebDispatch;
    }
}

void HostFiles_Shutdown() {
    FileFunctions_Shutdown();
    BufferAsync_Reset();
    Buffer_FreeAll();
}
