// The zip builtins of the file module: archives built by scripts and saved,
// and archives extracted. Paths go through the sandbox first (an archive to
// extract from the save area when it is there, else from the program's
// folder; everything written into the save area).
#include <string>

#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/io/buffer_async.h"
#include "runtime/io/load_save.h"
#include "runtime/io/zip_archive.h"
#include "runtime/io/zip_unzip.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_results.h"

namespace {

// The save area is asked first, so an archive there wins over one of the same name in the
// program's folder. When neither file exists the save path is still returned, possibly empty;
// Zip_Unzip treats an empty path as an archive that does not open and answers 0.
std::string ArchivePath(const char* name) {
    std::string saved = LoadSave_SavePath(name);
    if (!saved.empty() && LoadSave_FileExists(saved.c_str())) return saved;
    std::string shipped = LoadSave_ReadPath(name);
    if (!shipped.empty() && LoadSave_FileExists(shipped.c_str())) return shipped;
    return saved;
}

bool IsText(const RValue& value) {
    return (value.kind & KIND_MASK) == VALUE_STRING;
}

// The kind, the null pointer and the object kind are tested in this order because m_kind can only
// be read once the value is known to hold an object, and the cast is valid only for a zip object.
// Null means anything else, which the callers report.
QVZipFile* ZipOf(const RValue& value) {
    if ((value.kind & KIND_MASK) != VALUE_STRUCT || !value.pObj || value.pObj->m_kind != OBJECT_KIND_ZIP_FILE)
        return nullptr;
    return static_cast<QVZipFile*>(value.pObj);
}

BUILTIN_ROUTINE(F_ZipCreate) {
    int32_t level = argc > 0 ? QVGetInt32(args, 0) : 0;
    // A level such as 10 or -1 is logged and becomes 0; the script still gets a usable object.
    if (level < 0 || level > 9) {
        Debug_Printf("zip_create() - compression level must be between 0 and 9 but specified value was %d - "
                     "reverting to default\n",
                     level);
        level = 0;
    }
    BuiltinResult_Struct(&result, new QVZipFile(level));
}

BUILTIN_ROUTINE(F_ZipAddFile) {
    // Set before the checks, so an early return leaves -1; only a stored entry turns it into 0.
    BuiltinResult_Number(&result, -1);
    if (argc < 3) return Error_Report("zip_add_file() - wrong number of arguments passed to function");
    QVZipFile* zip = ZipOf(args[0]);
    if (!zip) return Error_Report("zip_add_file() - first argument should be zip file object");
    if (!IsText(args[1]))
        return Error_Report("zip_add_file() - second argument should be path to destination location in zip file");
    if (!IsText(args[2])) return Error_Report("zip_add_file() - third argument should be path to source file");
    if (zip->m_saving)
        return Error_Report("zip_add_file() - can't add new file as specified zip file is currently being saved");
    // The source name is kept as the script wrote it. It is neither resolved nor looked up here,
    // so a missing file goes unnoticed at this point.
    zip->m_entries.push_back({QVGetString(args, 1), QVGetString(args, 2), argc > 3 ? QVGetReal(args, 3) : 0.0});
    BuiltinResult_Number(&result, 0);
}

BUILTIN_ROUTINE(F_ZipSave) {
    BuiltinResult_Number(&result, -1);
    if (BufferGroup_IsOpen())
        return Error_Report(
            "zip_save() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
    if (argc != 2) return Error_Report("zip_save() - wrong number of arguments passed to function");
    QVZipFile* zip = ZipOf(args[0]);
    if (!zip) return Error_Report("zip_save() - first argument should be zip file object");
    if (!IsText(args[1])) return Error_Report("zip_save() - second argument should be output path");
    if (zip->m_saving)
        return Error_Report(
            "zip_save() - can't trigger save as a save of the specified zip file is currently in progress");
    std::string output = LoadSave_SavePath(QVGetString(args, 1));
    // No path in the save area: the script gets the -1 set above, without a report.
    if (output.empty()) return;
    BuiltinResult_Number(&result, ZipArchive_Save(zip, output));
}

BUILTIN_ROUTINE(F_ZipUnzip) {
    std::string archive = ArchivePath(QVGetString(args, 0));
    std::string destination = LoadSave_SavePath(QVGetString(args, 1));
    // The answer counts refused and empty entries too, so an archive of three files with one
    // refused gives 3. 0 stands for no destination or an archive that does not open.
    BuiltinResult_Number(&result, destination.empty() ? 0 : Zip_Unzip(archive, destination));
}

BUILTIN_ROUTINE(F_ZipUnzipAsync) {
    std::string archive = ArchivePath(QVGetString(args, 0));
    std::string destination = LoadSave_SavePath(QVGetString(args, 1));
    // Here failure is -1, unlike the 0 of zip_unzip, because the result is a request id and not a
    // count.
    BuiltinResult_Number(&result, destination.empty() ? -1 : Zip_UnzipAsync(archive, destination));
}

}  // namespace

void Zip_RegisterBuiltins() {
    Code_Function_Add("zip_create", F_ZipCreate, -1, 0);
    Code_Function_Add("zip_add_file", F_ZipAddFile, 3, 0);
    Code_Function_Add("zip_save", F_ZipSave, 2, 0);
    Code_Function_Add("zip_unzip", F_ZipUnzip, 2, 0);
    Code_Function_Add("zip_unzip_async", F_ZipUnzipAsync, 2, 0);
}
