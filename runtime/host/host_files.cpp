/*
 * Points the file layer's g_FileServices at host functions that it calls back for folders and
 * parameters, and later tears down its files and buffers.
 */
#include "runtime/host/host_files.h"

#include "runtime/host/command_line.h"
#include "runtime/host/host_paths.h"
#include "runtime/host/options.h"
#include "runtime/io/buffer_async.h"
#include "runtime/io/buffer_table.h"
#include "runtime/io/file_builtins.h"
#include "runtime/io/file_services.h"
#include "runtime/io/load_save.h"

void HostFiles_Install() {
    FileServices& files = g_FileServices;
    files.programFolder = Win32_GetProgramDirectory;
    files.saveFolder = Win32_GetSaveDirectory;
    // Read at each call, so a later change of the option still counts.
    files.sandboxOff = [] { return g_Options.fileSandboxFlag; };
    files.parameterCount = Runner_ParameterCount;
    files.parameter = Runner_ParameterString;
    LoadSave_InstallIniStorage();
}

void HostFiles_Shutdown() {
    FileFunctions_Shutdown();
    // Before Buffer_FreeAll, so no pending request outlives its buffer.
    BufferAsync_Reset();
    Buffer_FreeAll();
}
