#include "runtime/io/ini_builtins.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/core/value_print.h"
#include "runtime/io/ini_file.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"

namespace {

IniFile* g_IniFile = nullptr;
// The file last closed, kept parsed for the next open of its name: a program
// that stamps a mark into its settings every step opens the same file again
// and again, and it is used again only while the storage finds the file on
// disk still the one it was read from or written to.
IniFile* g_kept = nullptr;

const char kReadUndefined[] = "Trying to read from undefined INI file";
const char kWriteUndefined[] = "Trying to write to undefined INI file";
const char kChangeUndefined[] = "Trying to change undefined INI file";

// Serializes (and so writes back when changed and named), frees, and gives
// the text.
std::string CloseOpenFile() {
    if (!g_IniFile) return std::string();
    std::string text = g_IniFile->Serialize();
    if (g_IniFile->HasName()) {
        // What was written is kept as a reading of it would give it: a text
        // written back need not read back as the lists it came from (a quote
        // inside a value ends it).
        if (g_IniFile->WroteBack()) IniFile_OpenText(g_IniFile, text.c_str());
        delete g_kept;
        g_kept = g_IniFile;
    } else {
        delete g_IniFile;
    }
    g_IniFile = nullptr;
    return text;
}

// The C library's reading of a number: leading blanks, a sign, decimals and
// exponents; 0 for text that is no number. The process locale is never
// changed, so '.' is always the decimal point.
double ValueAsReal(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

std::string RealText(double value) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

const char* StringArg(RValue* args, int position) {
    const char* text = QVGetString(args, position);
    return text ? text : "";
}

BUILTIN_ROUTINE(F_IniOpenFromString) {
    CloseOpenFile();
    g_IniFile = new IniFile();
    IniFile_OpenText(g_IniFile, (args[0].Kind() == VALUE_STRING) ? args[0].CStrOrEmpty() : "");
}

BUILTIN_ROUTINE(F_IniOpen) {
    Fast_IniOpen((args[0].Kind() == VALUE_STRING) ? args[0].CStrOrEmpty() : "");
}

BUILTIN_ROUTINE(F_IniClose) {
    RValue_SetString(&result, CloseOpenFile().c_str());
}

BUILTIN_ROUTINE(F_IniReadString) {
    if (!g_IniFile) {
        Error_ReportText(kReadUndefined);
        RValue_SetString(&result, "");
        return;
    }
    const IniKey* key = g_IniFile->Find(StringArg(args, 0), StringArg(args, 1));
    RValue_SetString(&result, key ? key->value.c_str() : RValue_ToText(&args[2]).c_str());
}

BUILTIN_ROUTINE(F_IniReadReal) {
    result = Fast_IniReadReal(StringArg(args, 0), StringArg(args, 1), QVGetReal(args, 2));
}

BUILTIN_ROUTINE(F_IniWriteString) {
    if (!g_IniFile) {
        Error_ReportText(kWriteUndefined);
        return;
    }
    // Numbers become their printable text, as any text argument does.
    std::string value = args[2].Kind() == VALUE_STRING ? std::string(args[2].CStrOrEmpty()) : RValue_ToText(&args[2]);
    IniFile_Write(g_IniFile, StringArg(args, 0), StringArg(args, 1), value.c_str());
}

BUILTIN_ROUTINE(F_IniWriteReal) {
    Fast_IniWriteReal(StringArg(args, 0), StringArg(args, 1), QVGetReal(args, 2));
}

BUILTIN_ROUTINE(F_IniKeyExists) {
    result = 0.0;
    if (!g_IniFile) {
        Error_ReportText(kReadUndefined);
        return;
    }
    result = g_IniFile->Find(StringArg(args, 0), StringArg(args, 1)) ? 1.0 : 0.0;
}

BUILTIN_ROUTINE(F_IniSectionExists) {
    result = 0.0;
    if (!g_IniFile) {
        Error_ReportText(kReadUndefined);
        return;
    }
    result = g_IniFile->FindSection(StringArg(args, 0)) ? 1.0 : 0.0;
}

BUILTIN_ROUTINE(F_IniKeyDelete) {
    if (!g_IniFile) {
        Error_ReportText(kChangeUndefined);
        return;
    }
    g_IniFile->DeleteKey(StringArg(args, 0), StringArg(args, 1));
}

BUILTIN_ROUTINE(F_IniSectionDelete) {
    if (!g_IniFile) {
        Error_ReportText(kChangeUndefined);
        return;
    }
    g_IniFile->DeleteSection(StringArg(args, 0));
}

}  // namespace

void Fast_IniOpen(const char* name) {
    // An empty name leaves the open file as it is.
    if (!name || !name[0]) return;
    CloseOpenFile();
    IniFile* kept = g_kept;
    g_kept = nullptr;
    if (kept && kept->Name() == name && IniFile_StorageHoldsLast(name)) {
        g_IniFile = kept;
        return;
    }
    delete kept;
    g_IniFile = new IniFile(name, true);
}

bool Fast_IniIsOpen() { return g_IniFile != nullptr; }

double Fast_IniReadReal(const char* section, const char* key, double fallback) {
    if (!g_IniFile) {
        Error_ReportText(kReadUndefined);
        return fallback;
    }
    const IniKey* entry = g_IniFile->Find(section ? section : "", key ? key : "");
    return entry ? ValueAsReal(entry->value) : fallback;
}

void Fast_IniWriteReal(const char* section, const char* key, double value) {
    if (!g_IniFile) {
        Error_ReportText(kWriteUndefined);
        return;
    }
    IniFile_Write(g_IniFile, section ? section : "", key ? key : "", RealText(value).c_str());
}

void IniFunctions_Shutdown() {
    delete g_IniFile;
    g_IniFile = nullptr;
    delete g_kept;
    g_kept = nullptr;
}

void IniFunctions_Register() {
    Code_Function_Add("ini_open_from_string", F_IniOpenFromString, 1, 1);
    Code_Function_Add("ini_open", F_IniOpen, 1, 1);
    Code_Function_Add("ini_close", F_IniClose, 0, 1);
    Code_Function_Add("ini_read_string", F_IniReadString, 3, 1);
    Code_Function_Add("ini_read_real", F_IniReadReal, 3, 1);
    Code_Function_Add("ini_write_string", F_IniWriteString, 3, 1);
    Code_Function_Add("ini_write_real", F_IniWriteReal, 3, 1);
    Code_Function_Add("ini_key_exists", F_IniKeyExists, 2, 1);
    Code_Function_Add("ini_section_exists", F_IniSectionExists, 1, 1);
    Code_Function_Add("ini_key_delete", F_IniKeyDelete, 2, 1);
    Code_Function_Add("ini_section_delete", F_IniSectionDelete, 1, 1);
}
