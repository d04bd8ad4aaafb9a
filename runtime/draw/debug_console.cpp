// The overlay's command line (see debug_console.h).
#include "runtime/draw/debug_console.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

#include "runtime/core/array.h"
#include "runtime/core/convert.h"
#include "runtime/core/object.h"
#include "runtime/core/value.h"
#include "runtime/core/value_print.h"
#include "runtime/data/game_image.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/console.h"
#include "runtime/script/js_exception.h"
#include "runtime/script/script.h"
#include "runtime/script/vm_interp.h"
#include "runtime/world/game_object.h"

namespace {

// A word as an argument: the global struct, an asset, true, false, a number, or the text.
RValue ArgumentOf(const std::string& word) {
    RValue value;
    // Tested before the asset lookup, so the word means the global struct whenever there is one;
    // without it the word goes through the later steps like any other.
    if (word == "global" && g_GlobalObject) {
        value.pObj = g_GlobalObject;
        value.flags = 0;
        value.kind = VALUE_STRUCT;
        return value;
    }
    // A word naming an asset (a sprite, an object, a sound...) stands for it.
    if (const int find = Code_Function_FindBuiltin("asset_get_index"); find >= 0) {
        const RFunction* lookup = Code_Function_Entry(find);
        RValue name, found;
        RValue_SetString(&name, word.c_str());
        auto* global = reinterpret_cast<CInstance*>(g_GlobalObject);
        // The lookup goes through the registered builtin, with the global struct standing in as
        // both self and other because a console command has no instance of its own.
        if (lookup && lookup->m_routine) lookup->m_routine(found, global, global, 1, &name);
        // Only a reference counts as a hit; any other result means the word is no asset and the
        // next readings are tried.
        if (found.Kind() == VALUE_REF) return found;
    }
    if (word == "true") return RValue(true);
    if (word == "false") return RValue(false);
    double number = 0;
    if (Text_ToReal(word.c_str(), &number)) return RValue(number);
    RValue_SetString(&value, word.c_str());
    return value;
}

// "ERROR : " with the exception's message and its stack, a line each.
std::string ErrorText(const RValue& exception) {
    std::string text = "ERROR : ";
    // A script can throw any value, and only a struct can carry the two members read below.
    if (exception.Kind() != VALUE_STRUCT || !exception.pObj) return text + "unhandled exception";
    QVObjectBase* object = exception.pObj;
    if (RValue* message = object->FindMemberByName("message"); message && message->Kind() == VALUE_STRING)
        text += message->CStrOrEmpty();
    text += "\n";
    if (RValue* stack = object->FindMemberByName("stacktrace"); stack && stack->Kind() == VALUE_ARRAY && stack->pArray) {
        const RValueArray* lines = stack->pArray;
        for (int32_t i = 0; i < lines->m_length && lines->m_elements; ++i) {
            // An entry that is not a string still gives its line break, so the stack keeps its
            // number of lines.
            if (lines->m_elements[i].Kind() == VALUE_STRING) text += lines->m_elements[i].CStrOrEmpty();
            text += "\n";
        }
    }
    return text;
}

// A value's printable text; a call that gave nothing prints as "undefined".
std::string TextOf(const RValue& value) {
    return value.Kind() == VALUE_UNSET ? std::string("undefined") : RValue_ToText(&value);
}

}  // namespace

// Walks the line once, collecting characters until white space outside quotes ends a word. The
// line show "a b" c becomes the three words show, a b and c.
std::vector<std::string> DebugConsole_SplitLine(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inWord = false;
    auto finish = [&] {
        if (!inWord) return;
        // Quotes are removed only when they enclose the whole word, so a"b c"d stays one word and
        // keeps them. The length test stops a single quote from counting as both ends, and a bare
        // pair of quotes gives an empty word.
        if (word.size() >= 2 && word.front() == '"' && word.back() == '"') word = word.substr(1, word.size() - 2);
        words.push_back(word);
        word.clear();
        inWord = false;
    };
    for (char c : line) {
        // The cast is needed because isspace is undefined for negative values, which a char above
        // 127 can be.
        if (!quoted && std::isspace(static_cast<unsigned char>(c))) {
            finish();
            continue;
        }
        // A quote that is never closed keeps white space up to the end of the line in the word.
        if (c == '"') quoted = !quoted;
        word += c;
        inWord = true;
    }
    // The last word has no white space after it to end it.
    finish();
    return words;
}

// Resolves the first word as a function, then a script, then a builtin variable, so an earlier
// kind hides a later one of the same name. An empty list returns before anything is printed;
// otherwise g_pDebugConsole must be set, as it is used unchecked.
std::string DebugConsole_Execute(const std::vector<std::string>& words) {
    if (words.empty()) return "";
    const std::string& command = words[0];
    int32_t id = -1;
    if (!Code_Function_Find(command.c_str(), &id)) id = Script_FindIdByName(command.c_str());
    std::string output;
    if (id < 0) {
        const int variable = Variable_BuiltIn_Find(command.c_str());
        if (variable >= 0) {
            RValue value;
            // The variable is read on the global struct at array index 0; further words on the
            // line are ignored.
            Variable_BuiltIn_Get(reinterpret_cast<CInstance*>(g_GlobalObject), variable, 0, &value);
            output = TextOf(value);
        } else {
            output = "ERROR : unknown command \"" + command + "\"";
        }
    } else {
        const int execute = Code_Function_FindBuiltin("script_execute");
        const RFunction* runner = execute >= 0 ? Code_Function_Entry(execute) : nullptr;
        // script_execute takes the id of what to run first and its arguments after it, so the
        // command's own words start at index 1.
        std::vector<RValue> arguments{RValue(double(id))};
        for (size_t i = 1; i < words.size(); ++i) arguments.push_back(ArgumentOf(words[i]));
        RValue result;
        auto* global = reinterpret_cast<CInstance*>(g_GlobalObject);
        // Whatever the command throws is turned into text here, so a failing command still prints
        // its line and does not unwind into the caller.
        try {
            if (runner && runner->m_routine)
                runner->m_routine(result, global, global, int(arguments.size()), arguments.data());
            output = TextOf(result);
        } catch (const QVKXLException& exception) {
            output = ErrorText(exception.m_value);
        } catch (...) {
            output = "ERROR : unhandled exception";
        }
    }
    // The text goes in as an argument and not as the format, so a percent sign in it is printed as
    // it stands.
    g_pDebugConsole->Output("%s\n", output.c_str());
    return output;
}

std::vector<const char*> DebugConsole_FindCompletions(const std::string& word) {
    std::vector<const char*> names;
    if (word.empty()) return names;
    // A case-sensitive search anywhere in the name; a null name simply does not match.
    auto holds = [&](const char* name) { return name && std::strstr(name, word.c_str()) != nullptr; };
    for (int i = 0; i < Code_Function_Count(); ++i) {
        // Starting from null means an entry that sets no name is skipped.
        const char* name = nullptr;
        TRoutine routine = nullptr;
        int32_t argc = 0;
        Code_Function_GetEntry(i, &name, &routine, &argc);
        // Names beginning "@" or with it second are the runtime's own.
        if (!name || name[0] == '@' || (name[0] && name[1] == '@')) continue;
        if (holds(name)) names.push_back(name);
    }
    for (int i = 0; i < Variable_BuiltIn_Count(); ++i)
        if (const char* name = Variable_BuiltIn_GetName(i); holds(name)) names.push_back(name);
    for (int32_t i = 0; i < g_ObjectCount; ++i)
        if (Object_Exists(i))
            if (const char* name = Object_GetName(i); holds(name)) names.push_back(name);
    // The game's own texts, those that could be names, once each.
    for (uint32_t i = 0; i < g_GameImage.stringCount && g_GameImage.stringOffsets; ++i) {
        uint32_t offset = 0;
        // Entries are 4 bytes each and are copied out, so the table needs no alignment.
        std::memcpy(&offset, g_GameImage.stringOffsets + 4 * size_t(i), 4);
        // An offset too large for int32_t would turn negative in the call, so it becomes a null
        // text, which the next test drops.
        const char* text = offset <= uint32_t(INT32_MAX) ? g_VMServices.gameString(int32_t(offset)) : nullptr;
        // The order matters: holds rejects null before strpbrk reads the text.
        if (!holds(text) || std::strpbrk(text, " \r\n@")) continue;
        // Compared by content with everything found so far, so a text that repeats a function,
        // variable or object name is left out too.
        if (std::none_of(names.begin(), names.end(), [&](const char* n) { return std::strcmp(n, text) == 0; }))
            names.push_back(text);
    }
    std::sort(names.begin(), names.end(),
              [&](const char* a, const char* b) { return DebugConsole_CompareCompletions(a, b, word) < 0; });
    return names;
}

// For the word draw, draw_text comes before gpu_draw although it is longer, because only it begins
// with the word. draw_self and draw_text have equal lengths, so their bytes decide. The result is
// 0 only for identical names, which gives std::sort the consistent order it requires.
int DebugConsole_CompareCompletions(const char* a, const char* b, const std::string& word) {
    const bool aFirst = std::strncmp(a, word.c_str(), word.size()) == 0;
    const bool bFirst = std::strncmp(b, word.c_str(), word.size()) == 0;
    if (aFirst != bFirst) return aFirst ? -1 : 1;
    const size_t aLength = std::strlen(a), bLength = std::strlen(b);
    if (aLength != bLength) return aLength < bLength ? -1 : 1;
    const int order = std::strcmp(a, b);  // compares as unsigned bytes
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}
