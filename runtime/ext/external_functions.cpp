// The external-function table, the library loader and the call through libffi.
#include "runtime/ext/external_functions.h"

#include <dlfcn.h>
#include <ffi.h>
#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/io/async_request.h"
#include "runtime/io/file_services.h"
#include "runtime/io/load_save.h"
#include "runtime/lib/ds_map.h"
#include "runtime/script/console_log.h"

namespace {

// Entries past g_used are spare: a definition whose lookup failed leaves its
// record there, and the next definition takes the slot again.
std::vector<std::unique_ptr<DLL_RFunction>> g_table;
// Entries below this count are live and never null. It rises only when DLL_Define finds a function
// and drops only in DLL_Reset, so an index given to a script keeps its meaning even after
// DLL_Free.
int32_t g_used = 0;

// The loader diagnoses a file once while it keeps failing.
std::string g_lastDiagnosedPath, g_lastDiagnosis;

// Backslashes count too, so a name written in the Windows manner is cut into the same parts as one
// with slashes.
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Looks for a part that is exactly "..", not for the two characters anywhere: "a/../b" and "..\b"
// climb out, "a..b" and "..." do not.
bool ClimbsOut(const std::string& name) {
    size_t start = 0;
    // The bound includes the end position, where the part after a trailing separator is empty; the
    // next start then lies past the end and stops the loop.
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) ++end;
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return true;
        start = end + 1;
    }
    return false;
}

// The absolute path with links followed. realpath needs an existing file, so an empty result also
// means "not there", and callers refuse on it.
std::string RealPath(const std::string& path) {
    char buffer[PATH_MAX];
    if (path.empty() || !realpath(path.c_str(), buffer)) return {};
    return buffer;
}

// `path` must already be a real path; only the folder is resolved here. A folder that does not
// exist has nothing below it.
bool Below(const std::string& path, const std::string& folder) {
    std::string root = RealPath(folder);
    if (root.empty()) return false;
    // The slash keeps neighbours apart: with the root "/game/", "/game/x.so" is below it and
    // "/game2/x.so" is not. It also means that a folder is not below itself.
    if (root.back() != '/') root += '/';
    return path.compare(0, root.size(), root) == 0;
}

// A library is code the game runs, so it comes only from what was shipped
// with the program: its folder, links followed. The save area holds what a
// game wrote or downloaded (http_get_file names any file there), so nothing
// below it is ever loaded, even where it lies inside the program folder.
bool StaysInProgramFolder(const std::string& path) {
    std::string real = RealPath(path);
    if (real.empty()) return false;
    const std::string& save = g_FileServices.saveFolder();
    // This test must come before the last one, which would accept a save area lying inside the
    // program folder. The comparison covers the save folder itself, which Below leaves out.
    if (!save.empty() && (Below(real, save) || real == RealPath(save))) return false;
    return Below(real, g_FileServices.programFolder());
}

bool IsRegularFile(const std::string& path) {
    struct stat info;
    // stat follows links, so a link to a regular file passes here; where the link leads is for
    // StaysInProgramFolder to judge.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A name written for Windows ("calcoli.dll") stands for the same name with
// ".so" in place of ".dll"; empty for any other name.
std::string SharedObjectName(const std::string& name) {
    static const char kWindows[] = ".dll";
    const size_t suffix = sizeof kWindows - 1;
    // A name that is nothing but ".dll" has no stem to keep and gives an empty result.
    if (name.size() <= suffix) return {};
    // The suffix is compared without regard to case, so "Calc.DLL" gives "Calc.so". The cast
    // matters because tolower is undefined for negative char values.
    for (size_t i = 0; i < suffix; ++i)
        if (std::tolower((unsigned char)name[name.size() - suffix + i]) != kWindows[i]) return {};
    return name.substr(0, name.size() - suffix) + ".so";
}

// The program folder's file of one spelling: found at its read path, and
// still inside the folder once links are followed. `found` tells whether the
// name names a file there at all (a refused one included).
std::string FolderFile(const std::string& name, bool* found) {
    *found = false;
    if (!LoadSave_BundleFileExists(name.c_str())) return {};
    std::string path = LoadSave_ReadPath(name.c_str());
    if (path.empty()) return {};
    *found = true;
    // An empty result with `found` true means "there, but refused". ResolveLibrary needs that
    // difference: it stops at a refused file and does not go on to the system's search.
    return StaysInProgramFolder(path) ? path : std::string();
}

// The program folder, then a bare name for the system's library search;
// empty when the name is refused. The save area is never searched.
std::string ResolveLibrary(const char* name, bool* inFolder) {
    *inFolder = false;
    std::string text = name ? name : "";
    if (text.empty() || ClimbsOut(text)) return {};
    // The name as written goes first, so a real "calcoli.dll" in the folder wins over
    // "calcoli.so". The second spelling is empty for other names and is skipped.
    for (const std::string& spelling : {text, SharedObjectName(text)}) {
        if (spelling.empty()) continue;
        std::string path = FolderFile(spelling, inFolder);
        // The first spelling that names a file decides, even when that file was refused and the
        // path is empty.
        if (*inFolder) return path;
    }
    // Neither spelling is in the folder. dlopen takes a name with a slash as a path and opens it
    // without searching, which would pass by the folder check, so only a bare name goes on.
    for (char c : text)
        if (IsSeparator(c)) return {};
    return text;
}

// Tried in this order. Each entry is a printf format for OpenVariant and must hold exactly one %s,
// which receives the stem.
const char* const kNameVariants[] = {"lib%s.so",     "%s_x64.so", "lib%s_x64.so",  "%s_arm.so",
                                     "lib%s_arm.so", "%s_arm64.so", "lib%s_arm64.so"};

// RTLD_NOW makes a library with unresolved symbols fail here, where it can be logged, and not in
// the middle of a call. RTLD_LOCAL keeps its symbols from serving libraries loaded later.
void* OpenLibrary(const std::string& path) {
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// The base name cut at its first "." in each of the variant forms, beside the
// resolved path (or as bare names for the system's search).
void* OpenVariant(const std::string& path, bool inFolder, std::string* loaded) {
    // The folder part keeps its slash. "/game/calc.1.so" splits into "/game/" and "calc.1.so"; the
    // stem is "calc" and the first candidate "/game/libcalc.so". A bare name has an empty folder
    // part.
    size_t slash = path.find_last_of("/\\");
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = base.find('.');
    if (dot == std::string::npos) return nullptr;
    std::string stem = base.substr(0, dot);
    for (const char* variant : kNameVariants) {
        char name[1024];
        std::snprintf(name, sizeof name, variant, stem.c_str());
        std::string candidate = folder + name;
        // A variant is a different file from the one ResolveLibrary checked, and may itself be a
        // link, so it has to pass the folder check on its own. Bare names have no known file to
        // test.
        if (inFolder && (!IsRegularFile(candidate) || !StaysInProgramFolder(candidate))) continue;
        if (void* module = OpenLibrary(candidate)) {
            *loaded = candidate;
            return module;
        }
    }
    return nullptr;
}

// Null kinds mean that every argument is a double. Slots past the count are cleared, so a
// redefinition with fewer arguments leaves no old kinds behind.
void CopyKinds(DLL_RFunction& record, int32_t count, const int32_t* kinds, bool resultIsText) {
    record.argumentCount = count;
    for (int32_t i = 0; i < DLL_MAX_ARGUMENTS; ++i) record.argumentKinds[i] = i < count && kinds ? kinds[i] : 0;
    record.resultKind = resultIsText ? 1 : 0;
}

// Kinds outside this list, such as strings and arrays, reach the native function as 0 with no
// attempt at conversion.
double ArgumentAsReal(const RValue& value) {
    switch (value.Kind()) {
    case VALUE_NUMBER:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF:
        return RValue_ToReal(&value);
    default:
        return 0;
    }
}

// The pointer is handed on without a copy, so the script's argument must outlive the native call.
// Other kinds, numbers included, arrive as a null pointer.
const char* ArgumentAsText(const RValue& value) {
    switch (value.Kind()) {
    case VALUE_PTR:
        return static_cast<const char*>(value.ptr);
    case VALUE_STRING:
        return value.CStrOrNull();
    default:
        return nullptr;
    }
}

using RegisterCallbacksFn = void (*)(void*, void*, void*, void*);

// Libraries the runtime serves itself, by the file name definitions give.
// Their records hold kProvidedModule as the module, which is never closed.
struct ProvidedLibrary {
    std::string fileName;
    std::vector<DLL_ProvidedFunction> functions;
};
std::vector<ProvidedLibrary> g_provided;
// Only the address of this byte matters: it is a non-null handle that can be told apart from
// whatever dlopen returns.
char g_providedModuleMark;
void* const kProvidedModule = &g_providedModuleMark;

// The match is exact, in case and in folder part. The pointer leads into g_provided and holds only
// until DLL_ProvideLibrary next changes that list.
const ProvidedLibrary* FindProvided(const char* fileName) {
    if (!fileName) return nullptr;
    for (const ProvidedLibrary& library : g_provided)
        if (library.fileName == fileName) return &library;
    return nullptr;
}

void CloseModule(void* module) {
    if (module && module != kProvidedModule) dlclose(module);
}

}  // namespace

std::string DLL_ProgramFile(const char* name) {
    bool inFolder = false;
    std::string path = ResolveLibrary(name, &inFolder);
    // A bare name left to the system's search comes back from ResolveLibrary as a non-empty path
    // with inFolder false; it is no program file, so it is dropped here.
    return inFolder ? path : std::string();
}

std::string DLL_InspectFile(const char* path) {
    struct stat info;
    if (stat(path, &info) != 0) return "File doesn't exist.";
    if (S_ISDIR(info.st_mode)) return "Path points to a directory, not a file.";
    FILE* file = std::fopen(path, "rb");
    if (!file) return "Couldn't open the file for inspection.";
    std::unique_ptr<FILE, int (*)(FILE*)> closer(file, std::fclose);
    if (info.st_size == 0) return "The file is empty.";
    // Past this check the file holds more than 64 bytes, so a short read of the 20-byte head below
    // points to a reading problem and not to a short file.
    if (info.st_size <= 64) return "The file is too small to be a valid shared library.";
    unsigned char head[20] = {};
    if (std::fread(head, 1, sizeof head, file) != sizeof head) return "Couldn't check the ELF signature for the file.";
    // The literal is split because "E" is a hexadecimal digit: written in one piece, the escape
    // would swallow it.
    if (std::memcmp(head, "\x7f" "ELF", 4) != 0) {
        char text[128];
        // A file starting with the bytes 4d 5a 90 00 is reported as 0x4d5a9000, with the hint
        // about Windows added because 4d 5a is "MZ".
        std::snprintf(text, sizeof text, "The file is not a valid shared library (expected an ELF signature, got 0x%02x%02x%02x%02x).%s",
                      head[0], head[1], head[2], head[3],
                      head[0] == 'M' && head[1] == 'Z' ? " Looks like a Windows binary (DLL)." : "");
        return text;
    }
    // e_machine, little-endian as this program is.
    unsigned machine = head[18] | head[19] << 8;
    // The bytes 3e 00 at offset 18 give 62 and pass; b7 00 give 183, an ARM64 library, and are
    // reported as a mismatch.
    const unsigned kOwnMachine = 62;  // x86-64
    if (machine == kOwnMachine) return {};
    char text[160];
    std::snprintf(text, sizeof text, "Machine type mismatch - library is type %u, game is type %u (x64/AMD64).", machine,
                  kOwnMachine);
    return text;
}

void* DLL_LoadLibrary(const char* dllName, const char* functionName, bool reuse, std::string* path) {
    bool inFolder = false;
    *path = ResolveLibrary(dllName, &inFolder);
    if (path->empty()) {
        Log_Runner("Native library \"%s\" for function \"%s\" refused: it is not a file of the program folder "
                   "nor a bare library name\n",
                   dllName ? dllName : "", functionName ? functionName : "");
        return nullptr;
    }
    // Sharing gives all entries of one path a single handle, which is why DLL_Free and DLL_Reset
    // close it once and not once per entry. Entries without a module are passed over, so a freed
    // library is opened again.
    if (reuse) {
        for (int32_t i = g_used - 1; i >= 0; --i)
            if (g_table[i]->module && g_table[i]->path == *path) return g_table[i]->module;
    }
    // `loaded` may become a variant's name and serves the log. *path keeps the resolved name,
    // because later definitions and DLL_Free compare against that.
    std::string loaded = *path;
    void* module = OpenLibrary(loaded);
    if (!module) module = OpenVariant(*path, inFolder, &loaded);
    if (module) {
        Log_Runner("Loaded native library \"%s\" for function \"%s\"\n", loaded.c_str(), functionName ? functionName : "");
        return module;
    }
    // dlerror may return null, and its text can be overwritten by the next call of the dl family,
    // so it is copied at once.
    const char* error = dlerror();
    std::string systemText = error ? error : "?";
    // Only the inspection is saved for a path that fails again; the log line is still written each
    // time, with the remembered diagnosis. A bare name has no known file to inspect.
    if (*path != g_lastDiagnosedPath) {
        g_lastDiagnosedPath = *path;
        g_lastDiagnosis = inFolder ? DLL_InspectFile(path->c_str()) : std::string();
    }
    Log_Runner("dlopen(\"%s\") for function \"%s\" failed (\"%s\")%s%s\n", path->c_str(),
               functionName ? functionName : "", systemText.c_str(), g_lastDiagnosis.empty() ? "" : ". ",
               g_lastDiagnosis.c_str());
    return nullptr;
}

void* DLL_FindProc(void* module, const char* path, const char* functionName, DllCallForm* form,
                   int32_t argumentCount, const int32_t* argumentKinds) {
    // The plain name goes first; only when it is missing is the decorated form tried. *form is
    // written only on success.
    if (void* address = dlsym(module, functionName)) {
        *form = DllCallForm::Plain;
        return address;
    }
    // The decorated name counts 4 bytes for a text and 8 for a double: "Add" with a text and a
    // double is looked up as "_Add@12", with two doubles as "_Add@16". Without kinds each argument
    // counts 8.
    int32_t bytes = 0;
    for (int32_t i = 0; i < argumentCount && i < DLL_MAX_ARGUMENTS; ++i)
        bytes += argumentKinds && argumentKinds[i] == 1 ? 4 : 8;
    char decorated[1100];
    std::snprintf(decorated, sizeof decorated, "_%s@%d", functionName, bytes);
    if (void* address = dlsym(module, decorated)) {
        *form = DllCallForm::Stdcall;
        return address;
    }
    if (!argumentKinds) return nullptr;
    std::string kinds;
    for (int32_t i = 0; i < argumentCount && i < DLL_MAX_ARGUMENTS; ++i) {
        if (i) kinds += ", ";
        kinds += std::to_string(argumentKinds[i]);
    }
    Log_Runner("Could not find function \"%s\" in \"%s\" with argument types [%s].\n", functionName, path,
               kinds.c_str());
    return nullptr;
}

int32_t DLL_Define(const char* dllName, const char* functionName, int32_t, int32_t argumentCount,
                   const int32_t* argumentIsText, bool resultIsText) {
    const char* name = functionName ? functionName : "";
    // The signature is checked before any library is touched, so a refused definition loads
    // nothing and leaves the table as it was.
    if (argumentCount > DLL_MAX_ARGUMENTS) {
        Log_Debug("ERROR :: DLL_Define :: function %s has too many parameters (limit 16) - has %d\n", name,
                  argumentCount);
        return -1;
    }
    if (argumentCount < 0) argumentCount = 0;
    // Five doubles pass, and so do four texts; five arguments with a single text among them are
    // refused.
    if (argumentCount > DLL_MAX_TEXT_ARGUMENTS && argumentIsText) {
        for (int32_t i = 0; i < argumentCount; ++i) {
            if (argumentIsText[i] == 1) {
                Log_Debug("ERROR :: DLL_Define :: function %s has more than 4 parameters and they are not all numbers\n",
                          name);
                return -1;
            }
        }
    }
    std::string path;
    void* module = nullptr;
    void* providedAddress = nullptr;
    // The runtime's own libraries are asked first, so a file of the same name on disk is not
    // opened for them. A function missing there ends the definition; there is no fallback to disk.
    if (const ProvidedLibrary* provided = FindProvided(dllName)) {
        for (const DLL_ProvidedFunction& function : provided->functions)
            if (std::strcmp(function.name, name) == 0) providedAddress = function.address;
        if (!providedAddress) {
            if (argumentIsText) Log_Runner("Could not find function \"%s\" in the runtime's own \"%s\".\n", name, dllName);
            return -1;
        }
        path = std::string("(runtime) ") + dllName;
        module = kProvidedModule;
    } else {
        module = DLL_LoadLibrary(dllName, name, true, &path);
    }
    if (!module) return -1;
    // Defining the same function of the same library again gives back its old index and rewrites
    // only the signature, so scripts holding the index see the new one.
    int32_t index = -1;
    for (int32_t i = 0; i < g_used; ++i)
        if (g_table[i]->path == path && g_table[i]->name == name) index = i;
    if (index < 0) {
        // Fresh means that no live entry holds this handle, so this definition opened it. Only
        // then may a failed lookup close it; otherwise other functions would lose their library.
        bool fresh = true;
        for (int32_t i = 0; i < g_used; ++i)
            if (g_table[i]->module == module) fresh = false;
        // The table holds pointers, so growing it does not move the records, and a pointer from
        // DLL_GetEntry survives later definitions.
        if (g_used == int32_t(g_table.size())) g_table.resize(g_table.size() + 5);
        g_table[g_used] = std::make_unique<DLL_RFunction>();
        DLL_RFunction& record = *g_table[g_used];
        record.path = path;
        record.module = module;
        record.name = name;
        record.address = providedAddress ? providedAddress
                                         : DLL_FindProc(module, path.c_str(), name, &record.callForm, argumentCount,
                                                        argumentIsText);
        if (!record.address) {
            // No entry holds this handle: let the library go again.
            if (fresh) CloseModule(module);
            record.module = nullptr;
            return -1;
        }
        // The slot becomes live only here, once the address is known; until then a failure leaves
        // the count alone.
        index = g_used++;
    }
    DLL_RFunction& record = *g_table[index];
    CopyKinds(record, argumentCount, argumentIsText, resultIsText);
    // The test is "contains", so a longer name with this word in it qualifies too. Such a function
    // is called at once with these four pointers, whatever signature was declared, and again each
    // time it is redefined.
    if (std::strstr(name, "RegisterCallbacks") && record.address) {
        reinterpret_cast<RegisterCallbacksFn>(record.address)(
            reinterpret_cast<void*>(&Async_PostEvent), reinterpret_cast<void*>(&DsMap_CreateFromPairs),
            reinterpret_cast<void*>(&DsMap_AddRealLocked), reinterpret_cast<void*>(&DsMap_AddStringLocked));
    }
    return index;
}

void DLL_Call(CInstance*, CInstance*, int32_t index, int32_t argc, RValue* args, RValue* result) {
    *result = 0.0;
    DLL_RFunction* record = DLL_GetEntry(index);
    // DLL_Free clears the module but leaves the address, which then points into unloaded code, so
    // the module test is what stops the call.
    if (!record || !record->module || !record->address) return;
    // Exactly the declared arguments or no call: the native side reads as many
    // as its signature says, whatever the script passed.
    if (argc != record->argumentCount) return;
    // libffi takes pointers to the argument values and keeps the pointer to the type list, so
    // these arrays must live until ffi_call returns. Only the first argc places of `types` and
    // `values` are filled.
    double reals[DLL_MAX_ARGUMENTS] = {};
    const char* texts[DLL_MAX_ARGUMENTS] = {};
    ffi_type* types[DLL_MAX_ARGUMENTS];
    void* values[DLL_MAX_ARGUMENTS];
    for (int32_t i = 0; i < argc; ++i) {
        if (record->argumentKinds[i] == 1) {
            texts[i] = ArgumentAsText(args[i]);
            types[i] = &ffi_type_pointer;
            values[i] = &texts[i];
        } else {
            reals[i] = ArgumentAsReal(args[i]);
            types[i] = &ffi_type_double;
            values[i] = &reals[i];
        }
    }
    bool textResult = record->resultKind == 1;
    ffi_cif cif;
    if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, unsigned(argc), textResult ? &ffi_type_pointer : &ffi_type_double,
                     types) != FFI_OK)
        return;
    // libffi may write a whole ffi_arg even for a smaller result; the union makes sure there is
    // room for it.
    union {
        double real;
        void* pointer;
        ffi_arg word;
    } returned{};
    ffi_call(&cif, FFI_FN(record->address), &returned, values);
    if (textResult) {
        // The text stays the library's; the value keeps a copy.
        RValue_SetString(result, returned.pointer ? static_cast<const char*>(returned.pointer) : "");
    } else {
        *result = returned.real;
    }
}

// The text must be the resolved path as the record holds it, not the name the script gave. Records
// stay in the table, so the other indexes do not shift.
void DLL_Free(const char* path) {
    if (!path) return;
    bool first = true;
    for (int32_t i = 0; i < g_used; ++i) {
        DLL_RFunction& record = *g_table[i];
        if (!record.module || record.path != path) continue;
        // The entries of one path share one handle: it is closed at the first and only cleared in
        // the rest, since a second dlclose would give up a reference that is not theirs.
        if (first) CloseModule(record.module);
        first = false;
        record.module = nullptr;
    }
}

DLL_RFunction* DLL_GetEntry(int32_t index) {
    if (index < 0 || index >= g_used) return nullptr;
    return g_table[index].get();
}

// Counts entries whose library was freed as well.
int32_t DLL_Count() { return g_used; }

namespace {
// Libraries loaded for one call; they stay loaded until the run ends.
std::vector<void*> g_calledFiles;
}  // namespace

int32_t Extension_CallFileFunction(const char* dllName, const char* functionName, const char* argument) {
    std::string path;
    // Without reuse, dlopen hands out a reference of its own, so a later DLL_Free of the same path
    // does not unload what this call set up.
    void* module = DLL_LoadLibrary(dllName, functionName, false, &path);
    if (!module) return -1;
    const int32_t text = 1;
    DllCallForm form = DllCallForm::Plain;
    void* address = DLL_FindProc(module, path.c_str(), functionName ? functionName : "", &form, 1, &text);
    if (!address) {
        dlclose(module);
        return -1;
    }
    // Noted before the call so that DLL_Reset can close it. The function's double result is
    // dropped: 0 means that it was called, not that it succeeded.
    g_calledFiles.push_back(module);
    reinterpret_cast<double (*)(const char*)>(address)(argument ? argument : "");
    return 0;
}

int32_t Extension_PreGraphicsInit(const char* fileList, const char* functionName, const char* argument) {
    const std::string list = fileList ? fileList : "";
    size_t start = 0;
    while (start < list.size()) {
        size_t bar = list.find('|', start);
        // The last name has no bar after it. In "a.so|b.so" the bar is at 4 and the next start is
        // 5; then the end, 9, stands for the bar and start becomes 10, which stops the loop.
        if (bar == std::string::npos) bar = list.size();
        const std::string name = list.substr(start, bar - start);
        start = bar + 1;
        if (name.empty()) continue;
        // The first file that exists decides. If its call fails, that -1 is the result and later
        // names are not tried.
        if (LoadSave_BundleFileExists(name.c_str()))
            return Extension_CallFileFunction(name.c_str(), functionName, argument);
    }
    Log_Debug("Failed to initialized extension, tried files: %s.\n", list.c_str());
    return -1;
}

void DLL_Reset() {
    // Each shared handle is collected once, because entries of one library hold a single reference
    // between them.
    std::vector<void*> modules;
    for (int32_t i = 0; i < g_used; ++i) {
        void* module = g_table[i]->module;
        bool seen = false;
        for (void* m : modules) seen = seen || m == module;
        if (module && !seen) modules.push_back(module);
    }
    for (void* module : modules) CloseModule(module);
    // No search for duplicates here: each element came from its own dlopen and owes its own
    // dlclose.
    for (void* module : g_calledFiles) dlclose(module);
    g_calledFiles.clear();
    g_table.clear();
    g_used = 0;
    g_lastDiagnosedPath.clear();
    g_lastDiagnosis.clear();
}

void DLL_ProvideLibrary(const char* fileName, std::initializer_list<DLL_ProvidedFunction> functions) {
    for (ProvidedLibrary& library : g_provided) {
        if (library.fileName != fileName) continue;
        // Providing a file again replaces its whole set, while entries already defined keep the
        // address they copied. Function names are kept as pointers, so their text must outlive the
        // list; fileName must not be null.
        library.functions.assign(functions);
        return;
    }
    g_provided.push_back({fileName, std::vector<DLL_ProvidedFunction>(functions)});
}
