// The overlay's command line (see debug_console.h).
#include "runtime/draw/debug_console.h"

#include <cctype>

#include "runtime/core/array.h"
#include "runtime/core/convert.h"
#include "runtime/core/object.h"
#include "runtime/core/value.h"
#include "runtime/core/value_print.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/console.h"
#include "runtime/script/js_exception.h"
#include "runtime/script/script.h"

namespace {

// A word as an argument: the global struct, true, false, a number, or the text.
RValue ArgumentOf(const std::string& word) {
    RValue value;
    if (word == "global" && g_GlobalObject) {
        value.pObj = g_GlobalObject;
        value.flags = 0;
        value.kind = VALUE_STRUCT;
        return value;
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
    if (exception.Kind() != VALUE_STRUCT || !exception.pObj) return text + "unhandled exception";
    QVObjectBase* object = exception.pObj;
    if (RValue* message = object->FindMemberByName("message"); message && message->Kind() == VALUE_STRING)
        text += message->CStrOrEmpty();
    text += "\n";
    if (RValue* stack = object->FindMemberByName("stacktrace"); stack && stack->Kind() == VALUE_ARRAY && stack->pArray) {
        const RValueArray* lines = stack->pArray;
        for (int32_t i = 0; i < lines->m_length && lines->m_elements; ++i) {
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

std::vector<std::string> DebugConsole_SplitLine(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inWord = false;
    auto finish = [&] {
        if (!inWord) return;
        if (word.size() >= 2 && word.front() == '"' && word.back() == '"') word = word.substr(1, word.size() - 2);
        words.push_back(word);
        word.clear();
        inWord = false;
    };
    for (char c : line) {
        if (!quoted && std::isspace(static_cast<unsigned char>(c))) {
            finish();
            continue;
        }
        if (c == '"') quoted = !quoted;
        word += c;
        inWord = true;
    }
    finish();
    return words;
}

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
            Variable_BuiltIn_Get(reinterpret_cast<CInstance*>(g_GlobalObject), variable, 0, &value);
            output = TextOf(value);
        } else {
            output = "ERROR : unknown command \"" + command + "\"";
        }
    } else {
        const int execute = Code_Function_FindBuiltin("script_execute");
        const RFunction* runner = execute >= 0 ? Code_Function_Entry(execute) : nullptr;
        std::vector<RValue> arguments{RValue(double(id))};
        for (size_t i = 1; i < words.size(); ++i) arguments.push_back(ArgumentOf(words[i]));
        RValue result;
        auto* global = reinterpret_cast<CInstance*>(g_GlobalObject);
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
    g_pDebugConsole->Output("%s\n", output.c_str());
    return output;
}
