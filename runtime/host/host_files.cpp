#include "runtime/host/host_files.h"

#include "runtime/core/service_census.h"
#include "runtime/host/command_line.h"
#include "runtime/host/host_paths.h"
#include "runtime/host/options.h"
#include "runtime/io/async_request.h"
#include "runtime/io/buffer_async.h"
#include "runtime/io/buffer_table.h"
#include "runtime/io/file_builtins.h"
#include "runtime/io/load_save.h"

void HostFiles_Install() {
    LoadSave_SetFolders(
        {Win32_GetProgramDirectory, Win32_GetSaveDirectory, [] { return g_Options.fileSandboxFlag; }});
    LoadSave_InstallIniStorage();
    BufferFunctions_InstallBuiltins();
    FileFunctions_InstallBuiltins();
    FileFunctions_SetParameterSource({Runner_ParameterCount, Runner_ParameterString});
    // The data-structure module lends the request list its maps (the lib row).
    ServiceCensus_Add("AsyncMapServices", g_AsyncMapServices);
}

void HostFiles_Shutdown() {
    FileFunctions_Shutdown();
    BufferAsync_Reset();
    Buffer_FreeAll();
}
