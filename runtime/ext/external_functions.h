// Native functions of shared libraries, defined at run time and called from
// scripts.
//
// A definition names a library, an exported function and its signature (up
// to 16 arguments, each a double or a text pointer, only doubles past 4; a
// double or text result). Its index in the external-function table is what
// scripts call. Libraries are found in the program folder, then (a bare name
// only) through the system's own library search. The save area is never
// searched: what a game wrote or downloaded there must not become code it
// runs. A name written for Windows ("x.dll") also finds "x.so" there. A
// name that climbs out of the program folder through ".." or a
// symbolic link is refused. The path loaded is logged on the runner console.
//
// A call passes exactly the declared arguments, converted to their declared
// kinds, and only when the script passed exactly that many: a native function
// never reads an argument it was not given. A text result stays the
// library's: it is copied and never freed here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

class CInstance;
struct RValue;

constexpr int32_t DLL_MAX_ARGUMENTS = 16;
constexpr int32_t DLL_MAX_TEXT_ARGUMENTS = 4;  // a signature with more arguments takes only doubles

enum class DllCallForm : int32_t {
    Plain = 0,    // found under its own name
    Stdcall = 1,  // found under "_name@bytes"
};

struct DLL_RFunction {
    std::string path;         // the resolved path the library was loaded from
    void* module = nullptr;   // null once the library was freed
    std::string name;
    void* address = nullptr;
    DllCallForm callForm = DllCallForm::Plain;
    int32_t argumentCount = 0;
    int32_t argumentKinds[DLL_MAX_ARGUMENTS] = {};  // 1 text, 0 double
    int32_t resultKind = 0;                         // 1 text, 0 double
};

// The index of the defined function, or -1 (logged). The calling-convention
// flag is accepted and not used: the call form follows from the name the
// function was found under.
int32_t DLL_Define(const char* dllName, const char* functionName, int32_t callingConvention,
                   int32_t argumentCount, const int32_t* argumentIsText, bool resultIsText);
// result becomes the function's result; the number 0 when nothing is called.
void DLL_Call(CInstance* self, CInstance* other, int32_t index, int32_t argc, RValue* args, RValue* result);
// Unloads the library whose resolved path equals the text; its functions then return 0.
void DLL_Free(const char* path);
// The record, or null outside the table.
DLL_RFunction* DLL_GetEntry(int32_t index);
int32_t DLL_Count();

// The module, with the resolved path in `path`; null (logged) when the name
// is refused or nothing loads.
void* DLL_LoadLibrary(const char* dllName, const char* functionName, bool reuse, std::string* path);
// The function's address and its call form; null when not exported. A
// failure is logged only when argument kinds are given.
void* DLL_FindProc(void* module, const char* path, const char* functionName, DllCallForm* form,
                   int32_t argumentCount, const int32_t* argumentKinds);

// The file of the program folder that a library name loads from: the name
// as written, then a name written for Windows ("calcoli.dll") with ".so" in
// place of ".dll". Empty when neither is a file there, or the file is
// refused (it climbs out through ".." or a link, or lies in the save area).
// The loader resolves names through the same rule, so a file this finds is
// the file a definition of the name loads.
std::string DLL_ProgramFile(const char* name);

// What a library that cannot be loaded looks like, for the log; empty when
// nothing is wrong with the file itself.
std::string DLL_InspectFile(const char* path);

// Loads the library afresh (not one the table holds) and calls its function
// of one text argument with the argument: 0, or -1 when the library or the
// function is not there. The library stays loaded: what it set up lives on.
int32_t Extension_CallFileFunction(const char* dllName, const char* functionName, const char* argument);
// Calls the function of the first library of the "|"-separated list that
// the program's own files hold (never the save area); -1 (logged) when none
// does.
// The options file's libraries are set up this way before graphics start.
int32_t Extension_PreGraphicsInit(const char* fileList, const char* functionName, const char* argument);

// Unloads every library and empties the table (the end of a run, and tests).
void DLL_Reset();

// A library that the runtime itself serves: a definition naming this file
// binds to these functions of the running program, never to a file on disk.
// The functions have the C signatures their definitions declare. The set
// outlives DLL_Reset: it is code of the program, not something a run loaded.
struct DLL_ProvidedFunction {
    const char* name;
    void* address;
};
void DLL_ProvideLibrary(const char* fileName, std::initializer_list<DLL_ProvidedFunction> functions);
