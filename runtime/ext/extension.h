// Extension packages: the game data's native libraries and script files,
// their functions bound as external functions, their start-up and shut-down
// functions, and their named options.
//
// Script code calls an extension function by its function id (500000 + the
// function's id). Ids index three tables sized by the highest id: the
// external-function index bound to the id, its binding kind (0 bound, -1 not
// callable) and the function's record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/data/chunk_layouts.h"

class CInstance;
struct RValue;

struct CExtensionPackage;

struct CExtensionFunction {
    std::string name;          // the name scripts use
    std::string externalName;  // the name the library exports
    int32_t kind = 0;          // 12, or another calling-convention mark
    int32_t id = 0;
    int32_t argumentCount = -1;
    int32_t argumentTypes[16] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};  // 1 text, 2 double
    int32_t returnType = 2;
    CExtensionPackage* package = nullptr;

    // Types past the 16th read as double.
    int32_t ArgumentType(int32_t i) const { return i >= 0 && i < 16 ? argumentTypes[i] : 2; }
};

struct CExtensionFile {
    std::string fileName;
    int32_t kind = 0;  // carried, read by nothing
    std::string initFunction;
    std::string finalFunction;
    std::vector<CExtensionFunction> functions;
};

struct CExtensionOption {
    std::string name;
    std::string value;  // base64 of the value's text form
    int32_t kind = 2;   // 0 boolean, 1 number, 2 text
};

struct CExtensionPackage {
    std::string identifier;
    std::string name;
    std::string version;
    std::string further;  // carried, read by nothing
    std::vector<CExtensionFile> files;
    std::vector<CExtensionOption> options;

    // The first function (files, then functions, in order) named exactly so.
    CExtensionFunction* FindFunction(const char* name);
};

// Replaces the packages with the chunk's (empty slots stay null).
void EXTN_Load(std::vector<ExtensionPackageSource>& packages);
// Sizes the id tables, binds each native file's functions and hands each
// native file the runner interface.
void Extension_Setup();
// Run every file's start-up (or shut-down) function; false at the first
// that cannot be found or fails (reported as a runtime error).
bool Extension_Initialize();
bool Extension_Finalize();
// Forgets every package and id table (the end of a run, and tests).
void Extension_Reset();

int32_t Extension_PackageCount();
CExtensionPackage* Extension_GetPackage(int32_t index);
int32_t Extension_FindPackage(const char* name);
int32_t Extension_FindFunctionId(const char* name);
int32_t Extension_HighestId();
// The external index bound to an extension id (-1 when none).
int32_t Extension_BoundIndex(int32_t id);
bool Extension_CallById(CInstance* self, CInstance* other, int32_t id, int32_t argc, RValue* args, RValue* result);

void Extension_GetVersion(int32_t index, RValue* out);
void Extension_GetOptionCount(int32_t index, RValue* out);
void Extension_GetOptionNames(int32_t index, RValue* out);
void Extension_GetOptions(int32_t index, RValue* out);
void Extension_GetOptionValueByIndex(int32_t index, const char* option, RValue* out);
void Extension_Get_Option_Value(RValue* out, const char* package, const char* option);
// An option's value as its kind says (undefined for an unknown kind).
void Extension_DecodeOption(const CExtensionOption& option, RValue* out);

// The extension builtins of the miscellaneous module; external_define,
// external_call and external_free only while external builtins are allowed.
void ExtensionBuiltins_Register();
// The script hooks that reach extension functions.
void Extension_Install();
