// Extension packages: loading, binding, start-up, shut-down and options.
#include "runtime/ext/extension.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <random>

#include "runtime/core/error_report.h"
#include "runtime/core/gc.h"
#include "runtime/core/instance.h"
#include "runtime/core/js_object.h"
#include "runtime/core/object.h"
#include "runtime/core/support.h"
#include "runtime/core/value.h"
#include "runtime/ext/external_functions.h"
#include "runtime/ext/runner_interface.h"
#include "runtime/lib/array_ops.h"
#include "runtime/script/script.h"

namespace {

// The one package whose functions are never counted or bound.
constexpr const char* kUnboundPackage = "RuvoGames";

std::vector<std::unique_ptr<CExtensionPackage>> g_packages;
int32_t g_highestId = 0;
std::vector<int32_t> g_boundIndex;
std::vector<int32_t> g_bindingKind;
std::vector<CExtensionFunction*> g_functionAt;

const char* Or(const char* text) { return text ? text : ""; }

std::string FreshIdentifier() {
    static std::minstd_rand random{std::random_device{}()};
    return "temp" + std::to_string(random() % 999);
}

// The text after the last "." begins with "kxl": a script file, not a library.
bool IsScriptFile(const std::string& fileName) {
    size_t dot = fileName.rfind('.');
    if (dot == std::string::npos) return false;
    return fileName.compare(dot + 1, 3, "kxl") == 0;
}

const char* const kInitialiseNames[] = {
    "?QVExtensionInitialise@@YAXPEBUQVRunnerInterface@@_K@Z",
    "?QVExtensionInitialise@@YA_NPEBUQVRunnerInterface@@_K@Z",
    "?QVExtensionInitialise@@YANPEBUQVRunnerInterface@@_K@Z",
    // The plain C export a library built on this system offers.
    "QVExtensionInitialise",
};

void HandOverRunnerInterface(const CExtensionFile& file) {
    for (const char* name : kInitialiseNames) {
        int32_t index = DLL_Define(file.fileName.c_str(), name, 0, 0, nullptr, false);
        DLL_RFunction* record = DLL_GetEntry(index);
        if (!record || !record->address) continue;
        QVRunnerInterface table;
        RunnerInterface_Fill(&table);
        reinterpret_cast<void (*)(const QVRunnerInterface*, size_t)>(record->address)(&table, sizeof table);
        return;
    }
}

// Start-up and shut-down share this walk; only the function's name and the
// message for a missing one differ.
bool RunFileFunctions(std::string CExtensionFile::*which, const char* missing) {
    for (auto& package : g_packages) {
        if (!package) continue;
        for (CExtensionFile& file : package->files) {
            const std::string& name = file.*which;
            if (name.empty()) continue;
            CInstance* temporary = new CInstance(0, 0, 0, 0, false);
            struct Discard {
                CInstance* instance;
                ~Discard() {
                    if (!GC_IsEnabled()) delete instance;
                }
            } discard{temporary};
            RValue result;
            int32_t script = Script_FindIdByName(("kxl_Script_" + name).c_str());
            if (script >= 0) {
                if (!Script_Perform(script, temporary, temporary, 0, &result, nullptr)) {
                    // A script that failed under suppressed errors left its message pending.
                    if (g_ErrorPending && *Error_PendingText()) Error_ReportText(Error_PendingText());
                    else Error_Report("Could not run %s", name.c_str());
                    return false;
                }
                continue;
            }
            CExtensionFunction* function = package->FindFunction(name.c_str());
            if (!function) {
                Error_Report(missing, name.c_str());
                return false;
            }
            if (function->id >= 0 && function->id <= g_highestId && g_bindingKind[size_t(function->id)] == 0)
                DLL_Call(temporary, temporary, g_boundIndex[size_t(function->id)], 0, nullptr, &result);
        }
    }
    return true;
}

CExtensionPackage* PackageAt(int32_t index) {
    if (index < 0 || index >= int32_t(g_packages.size())) return nullptr;
    return g_packages[size_t(index)].get();
}

}  // namespace

CExtensionFunction* CExtensionPackage::FindFunction(const char* wanted) {
    for (CExtensionFile& file : files)
        for (CExtensionFunction& function : file.functions)
            if (function.name == wanted) return &function;
    return nullptr;
}

void EXTN_Load(std::vector<ExtensionPackageSource>& sources) {
    g_packages.clear();
    g_packages.resize(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        const ExtensionPackageSource& source = sources[i];
        if (!source.present) continue;
        auto package = std::make_unique<CExtensionPackage>();
        package->identifier = source.identifier ? source.identifier : FreshIdentifier();
        package->name = Or(source.name);
        package->version = Or(source.version);
        package->further = Or(source.further);
        for (const ExtensionFileSource& fileSource : source.files) {
            CExtensionFile file;
            file.fileName = Or(fileSource.fileName);
            file.kind = int32_t(fileSource.kind);
            file.initFunction = Or(fileSource.initFunction);
            file.finalFunction = Or(fileSource.finalFunction);
            for (const ExtensionFunctionSource& functionSource : fileSource.functions) {
                CExtensionFunction function;
                function.name = Or(functionSource.name);
                function.externalName = Or(functionSource.externalName);
                function.id = int32_t(functionSource.id);
                function.kind = int32_t(functionSource.kind);
                function.returnType = int32_t(functionSource.returnType);
                function.argumentCount = int32_t(functionSource.argumentTypes.size());
                for (size_t a = 0; a < functionSource.argumentTypes.size() && a < 16; ++a)
                    function.argumentTypes[a] = int32_t(functionSource.argumentTypes[a]);
                file.functions.push_back(std::move(function));
            }
            package->files.push_back(std::move(file));
        }
        for (const ExtensionOptionSource& optionSource : source.options)
            package->options.push_back({Or(optionSource.name), Or(optionSource.value), int32_t(optionSource.kind)});
        g_packages[i] = std::move(package);
    }
}

void Extension_Setup() {
    g_highestId = 0;
    for (auto& package : g_packages) {
        if (!package || package->identifier == kUnboundPackage) continue;
        for (CExtensionFile& file : package->files)
            for (CExtensionFunction& function : file.functions) g_highestId = std::max(g_highestId, function.id);
    }
    size_t size = size_t(g_highestId) + 1;
    g_boundIndex.assign(size, -1);
    g_bindingKind.assign(size, -1);
    g_functionAt.assign(size, nullptr);
    for (auto& package : g_packages) {
        if (!package || package->identifier == kUnboundPackage) continue;
        for (CExtensionFile& file : package->files) {
            if (IsScriptFile(file.fileName)) continue;
            for (CExtensionFunction& function : file.functions) {
                function.package = package.get();
                if (function.id < 0) continue;
                size_t id = size_t(function.id);
                g_functionAt[id] = &function;
                int32_t isText[16];
                for (int32_t a = 0; a < 16; ++a) isText[a] = function.argumentTypes[a] == 1 ? 1 : 0;
                g_boundIndex[id] = DLL_Define(file.fileName.c_str(), function.externalName.c_str(), function.kind != 12,
                                              function.argumentCount, isText, function.returnType == 1);
                g_bindingKind[id] = 0;
            }
            HandOverRunnerInterface(file);
        }
    }
}

bool Extension_Initialize() {
    return RunFileFunctions(&CExtensionFile::initFunction, "Could not locate initialization function %s");
}

bool Extension_Finalize() {
    return RunFileFunctions(&CExtensionFile::finalFunction, "Could not locate finalization function %s");
}

void Extension_Reset() {
    g_packages.clear();
    g_highestId = 0;
    g_boundIndex.clear();
    g_bindingKind.clear();
    g_functionAt.clear();
}

int32_t Extension_PackageCount() { return int32_t(g_packages.size()); }
CExtensionPackage* Extension_GetPackage(int32_t index) { return PackageAt(index); }
int32_t Extension_HighestId() { return g_highestId; }

int32_t Extension_BoundIndex(int32_t id) {
    if (id < 0 || size_t(id) >= g_boundIndex.size()) return -1;
    return g_boundIndex[size_t(id)];
}

int32_t Extension_FindPackage(const char* name) {
    for (size_t i = 0; i < g_packages.size(); ++i)
        if (g_packages[i] && name && g_packages[i]->name == name) return int32_t(i);
    return -1;
}

int32_t Extension_FindFunctionId(const char* name) {
    if (!name) return -1;
    for (auto& package : g_packages) {
        if (!package) continue;
        for (CExtensionFile& file : package->files)
            for (CExtensionFunction& function : file.functions)
                if (function.name == name) return function.id;
    }
    return -1;
}

bool Extension_CallById(CInstance* self, CInstance* other, int32_t id, int32_t argc, RValue* args, RValue* result) {
    if (id < 0 || id > g_highestId || size_t(id) >= g_bindingKind.size() || g_bindingKind[size_t(id)] != 0)
        return false;
    DLL_Call(self, other, g_boundIndex[size_t(id)], argc, args, result);
    return true;
}

void Extension_DecodeOption(const CExtensionOption& option, RValue* out) {
    std::vector<char> decoded(option.value.size() * 3 / 4 + 4, 0);
    Base64_DecodeToBuffer(option.value.c_str(), decoded.data(), decoded.size(), true);
    const char* text = decoded.data();
    switch (option.kind) {
    case 0:
        *out = std::strcmp(text, "True") == 0;
        break;
    case 1:
        *out = std::strtod(text, nullptr);
        break;
    case 2:
        RValue_SetString(out, text);
        break;
    default:
        out->SetUndefined();
    }
}

void Extension_GetVersion(int32_t index, RValue* out) {
    CExtensionPackage* package = PackageAt(index);
    if (!package) return out->SetUndefined();
    RValue_SetString(out, package->version.c_str());
}

void Extension_GetOptionCount(int32_t index, RValue* out) {
    CExtensionPackage* package = PackageAt(index);
    if (!package) return out->SetUndefined();
    *out = double(package->options.size());
}

void Extension_GetOptionNames(int32_t index, RValue* out) {
    CExtensionPackage* package = PackageAt(index);
    if (!package) return out->SetUndefined();
    Array_NewValue(out);
    for (size_t i = 0; i < package->options.size(); ++i) {
        RValue name;
        RValue_SetString(&name, package->options[i].name.c_str());
        Array_Store(out->pArray, &name, int(i));
    }
}

void Extension_GetOptions(int32_t index, RValue* out) {
    CExtensionPackage* package = PackageAt(index);
    if (!package) return out->SetUndefined();
    out->SetUndefined();
    JS_NewObject(out);
    for (const CExtensionOption& option : package->options) {
        // Two options of one name: the member holds the first one's value.
        RValue value;
        Extension_GetOptionValueByIndex(index, option.name.c_str(), &value);
        out->pObj->SetMemberValue(option.name.c_str(), &value, 7);
    }
}

void Extension_GetOptionValueByIndex(int32_t index, const char* name, RValue* out) {
    CExtensionPackage* package = PackageAt(index);
    if (package && name) {
        for (const CExtensionOption& option : package->options)
            if (option.name == name) return Extension_DecodeOption(option, out);
    }
    out->SetUndefined();
}

void Extension_Get_Option_Value(RValue* out, const char* package, const char* option) {
    Extension_GetOptionValueByIndex(Extension_FindPackage(package), option, out);
}
