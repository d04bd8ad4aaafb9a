// Builtins on the file system as a whole, file names and the process's
// parameters. Everything that changes the disk happens in the save area.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "runtime/core/error_report.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/value.h"
#include "runtime/io/file_builtins.h"
#include "runtime/io/file_services.h"
#include "runtime/io/load_save.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"

namespace {


struct FileFindList {
    std::vector<std::string> names;
    int32_t cursor = 0;
    bool active = false;
} g_FileFindList;

void SetString(RValue& result, const std::string& text) {
    RValue_SetString(&result, text.c_str());
}

size_t LastSeparator(const std::string& path) {
    return path.find_last_of("/\\");
}

BUILTIN_ROUTINE(F_FileExists) {
    const char* name = QVGetString(args, 0);
    result = (LoadSave_BundleFileExists(name) || LoadSave_SaveFileExists(name)) ? 1.0 : 0.0;
}

BUILTIN_ROUTINE(F_FileDelete) {
    const char* name = QVGetString(args, 0);
    result = (LoadSave_SaveFileExists(name) && LoadSave_DeleteFile(name)) ? 1.0 : 0.0;
}

BUILTIN_ROUTINE(F_FileRename) {
    const char* from = QVGetString(args, 0);
    const char* to = QVGetString(args, 1);
    result = 0.0;
    if (!LoadSave_SaveFileExists(from)) return;
    std::string source = LoadSave_SavePath(from);
    std::string target = LoadSave_SavePath(to);
    if (source.empty() || target.empty()) return;
    result = std::rename(source.c_str(), target.c_str()) == 0 ? 1.0 : 0.0;
}

BUILTIN_ROUTINE(F_FileCopy) {
    const char* from = QVGetString(args, 0);
    const char* to = QVGetString(args, 1);
    result = -1.0;
    std::string source = LoadSave_SaveFileExists(from) ? LoadSave_SavePath(from) : LoadSave_ReadPath(from);
    FILE* in = source.empty() || !LoadSave_FileExists(source.c_str()) ? nullptr : std::fopen(source.c_str(), "rb");
    if (!in) {
        Debug_Printf("Unable to open source file %s\n", from);
        return;
    }
    std::string target = LoadSave_SavePath(to);
    if (!target.empty()) File_CreatePathDirectory(target.c_str());
    struct stat existing;
    bool plain = target.empty() || stat(target.c_str(), &existing) != 0 || S_ISREG(existing.st_mode);
    FILE* out = target.empty() || !plain ? nullptr : std::fopen(target.c_str(), "wb");
    if (!out) {
        std::fclose(in);
        Debug_Printf("Unable to open destination file %s\n", to);
        return;
    }
    char block[4096];
    size_t got;
    bool ok = true;
    while ((got = std::fread(block, 1, sizeof block, in)) > 0)
        ok = ok && std::fwrite(block, 1, got, out) == got;
    std::fclose(in);
    ok = std::fclose(out) == 0 && ok;
    result = ok ? 0.0 : -1.0;
}

BUILTIN_ROUTINE(F_DirectoryExists) {
    const char* name = QVGetString(args, 0);
    std::string save = LoadSave_SavePath(name);
    std::string read = LoadSave_ReadPath(name);
    result = (File_DirectoryExists(save.c_str()) || File_DirectoryExists(read.c_str())) ? 1.0 : 0.0;
}

BUILTIN_ROUTINE(F_DirectoryCreate) {
    std::string path = LoadSave_SavePath(QVGetString(args, 0));
    result = (!path.empty() && File_CreateDirectoryRecursive(path.c_str())) ? 1.0 : 0.0;
}

// The same folder once links are followed; false when either does not resolve.
bool SameFolder(const std::string& a, const std::string& b) {
    char* realA = realpath(a.c_str(), nullptr);
    char* realB = realpath(b.c_str(), nullptr);
    bool same = realA && realB && std::strcmp(realA, realB) == 0;
    std::free(realA);
    std::free(realB);
    return same;
}

BUILTIN_ROUTINE(F_DirectoryDestroy) {
    // The save path resolver already refuses anything that leads outside the
    // save area, through ".." or through a link on the way.
    std::string path = LoadSave_SavePath(QVGetString(args, 0));
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::string area = LoadSave_SaveArea();
    if (path.empty() || area.empty() || !File_DirectoryExists(path.c_str())) return;
    // Never the save area itself, by any name, only what lies below it.
    if (SameFolder(path, area)) return;
    std::error_code ignored;
    // A link is removed as a link; what it points to is left alone.
    std::filesystem::remove_all(path, ignored);
}

BUILTIN_ROUTINE(F_FileFindFirst) {
    const char* mask = QVGetString(args, 0);
    int filter = QVGetInt32(args, 1);
    g_FileFindList = FileFindList{};
    LoadSave_FindFiles(&g_FileFindList.names, LoadSave_SavePath(mask), LoadSave_ReadPath(mask), filter);
    if (g_FileFindList.names.empty()) {
        SetString(result, "");
        return;
    }
    g_FileFindList.active = true;
    SetString(result, g_FileFindList.names[0]);
}

BUILTIN_ROUTINE(F_FileFindNext) {
    if (g_FileFindList.active && ++g_FileFindList.cursor < (int32_t)g_FileFindList.names.size()) {
        SetString(result, g_FileFindList.names[(size_t)g_FileFindList.cursor]);
        return;
    }
    if (g_FileFindList.active) g_FileFindList.cursor = (int32_t)g_FileFindList.names.size();
    SetString(result, "");
}

BUILTIN_ROUTINE(F_FileFindClose) {
    if (g_FileFindList.active) g_FileFindList = FileFindList{};
}

BUILTIN_ROUTINE(F_FileAttributes) {
    const char* name = QVGetString(args, 0);
    result = (double)(LoadSave_FileAttributes(name) & QVGetInt32(args, 1));
}

BUILTIN_ROUTINE(F_FilenameName) {
    std::string path = QVGetString(args, 0);
    size_t cut = LastSeparator(path);
    SetString(result, cut == std::string::npos ? path : path.substr(cut + 1));
}

// The folder part with its separator; a bare name is looked up first.
std::string FolderOf(const std::string& path) {
    if (path.empty()) return "";
    size_t cut = LastSeparator(path);
    if (cut != std::string::npos) return path.substr(0, cut + 1);
    std::string found = LoadSave_SaveFileExists(path.c_str())     ? LoadSave_SavePath(path.c_str())
                        : LoadSave_BundleFileExists(path.c_str()) ? LoadSave_ReadPath(path.c_str())
                                                                  : "";
    cut = LastSeparator(found);
    return cut == std::string::npos ? "" : found.substr(0, cut + 1);
}

BUILTIN_ROUTINE(F_FilenamePath) {
    if (args[0].Kind() == VALUE_STRING && !args[0].CStrOrNull()) {
        Error_Report("null string passed to filename_path");
        return;
    }
    SetString(result, FolderOf(QVGetString(args, 0)));
}

BUILTIN_ROUTINE(F_FilenameDir) {
    if (args[0].Kind() == VALUE_STRING && !args[0].CStrOrNull()) {
        Error_Report("null string passed to filename_dir");
        return;
    }
    std::string folder = FolderOf(QVGetString(args, 0));
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    SetString(result, folder);
}

BUILTIN_ROUTINE(F_FilenameDrive) {
    std::string path = QVGetString(args, 0);
    bool drive = path.size() >= 2 && path[1] == ':' &&
                 ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    SetString(result, drive ? path.substr(0, 2) : "");
}

BUILTIN_ROUTINE(F_FilenameExt) {
    SetString(result, File_GetExtension(QVGetString(args, 0)));
}

BUILTIN_ROUTINE(F_FilenameChangeExt) {
    std::string path = QVGetString(args, 0);
    std::string ext = QVGetString(args, 1);
    size_t dot = path.rfind('.');
    if (dot != std::string::npos)
        SetString(result, path.substr(0, dot) + ext);
    else if (ext.empty() || ext[0] == '.')
        SetString(result, path + ext);
    else
        SetString(result, path + "." + ext);
}

BUILTIN_ROUTINE(F_ParameterCount) {
    result = (double)Parameter_Count();
}

BUILTIN_ROUTINE(F_ParameterString) {
    const char* text = Parameter_Get(QVGetInt32(args, 0));
    SetString(result, text ? text : "");
}

BUILTIN_ROUTINE(F_EnvironmentGetVariable) {
    const char* value = std::getenv(QVGetString(args, 0));
    SetString(result, value ? value : "");
}

}  // namespace

int Parameter_Count() {
    return g_FileServices.parameterCount();
}

const char* Parameter_Get(int index) {
    if (index < 0 || index >= Parameter_Count()) return nullptr;
    return g_FileServices.parameter(index);
}

void FileSystem_RegisterBuiltins() {
    g_FileFindList = FileFindList{};
    Code_Function_Add("file_exists", F_FileExists, 1, 1);
    Code_Function_Add("file_delete", F_FileDelete, 1, 1);
    Code_Function_Add("file_rename", F_FileRename, 2, 1);
    Code_Function_Add("file_copy", F_FileCopy, 2, 1);
    Code_Function_Add("directory_exists", F_DirectoryExists, 1, 1);
    Code_Function_Add("directory_create", F_DirectoryCreate, 1, 1);
    Code_Function_Add("directory_destroy", F_DirectoryDestroy, 1, 1);
    Code_Function_Add("file_find_first", F_FileFindFirst, 2, 1);
    Code_Function_Add("file_find_next", F_FileFindNext, 0, 1);
    Code_Function_Add("file_find_close", F_FileFindClose, 0, 1);
    Code_Function_Add("file_attributes", F_FileAttributes, 2, 1);
    Code_Function_Add("filename_name", F_FilenameName, 1, 1);
    Code_Function_Add("filename_path", F_FilenamePath, 1, 1);
    Code_Function_Add("filename_dir", F_FilenameDir, 1, 1);
    Code_Function_Add("filename_drive", F_FilenameDrive, 1, 1);
    Code_Function_Add("filename_ext", F_FilenameExt, 1, 1);
    Code_Function_Add("filename_change_ext", F_FilenameChangeExt, 2, 1);
    Code_Function_Add("parameter_count", F_ParameterCount, 0, 1);
    Code_Function_Add("parameter_string", F_ParameterString, 1, 1);
    Code_Function_Add("environment_get_variable", F_EnvironmentGetVariable, 1, 1);
}
