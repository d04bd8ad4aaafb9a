// The zip extraction builtins of the file module: both paths go through the
// sandbox first (the archive from the save area when it is there, else from
// the program's folder; the destination always in the save area).
#include <string>

#include "runtime/io/load_save.h"
#include "runtime/io/zip_unzip.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_modules.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_results.h"

namespace {

std::string ArchivePath(const char* name) {
    std::string saved = LoadSave_SavePath(name);
    if (!saved.empty() && LoadSave_FileExists(saved.c_str())) return saved;
    return LoadSave_ReadPath(name);
}

BUILTIN_ROUTINE(F_ZipUnzip) {
    std::string archive = ArchivePath(QVGetString(args, 0));
    std::string destination = LoadSave_SavePath(QVGetString(args, 1));
    BuiltinResult_Number(&result, destination.empty() ? 0 : Zip_Unzip(archive, destination));
}

BUILTIN_ROUTINE(F_ZipUnzipAsync) {
    std::string archive = ArchivePath(QVGetString(args, 0));
    std::string destination = LoadSave_SavePath(QVGetString(args, 1));
    BuiltinResult_Number(&result, destination.empty() ? -1 : Zip_UnzipAsync(archive, destination));
}

BuiltinModuleInit g_previousFileInit = nullptr;

void FileInitChained() {
    if (g_previousFileInit) g_previousFileInit();
    Code_Function_Add("zip_unzip", F_ZipUnzip, 2, 0);
    Code_Function_Add("zip_unzip_async", F_ZipUnzipAsync, 2, 0);
}

}  // namespace

void Zip_Install() {
    BuiltinModuleInit previous = Builtin_SetModuleInit(BUILTIN_MODULE_FILE, FileInitChained);
    // Installed again (a restart): keep the chain as it was.
    if (previous != FileInitChained) g_previousFileInit = previous;
}
