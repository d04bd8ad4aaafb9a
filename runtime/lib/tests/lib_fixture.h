// Calls builtins by name through the registered maths module, with errors
// raised as C++ exceptions carrying the reported message.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/frame_arena.h"
#include "runtime/core/value.h"
#include "runtime/lib/math_builtins.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/object_services.h"

// Carries the reported message in what(), so a test can tell a raised script error from other
// exceptions.
struct LibRaised : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Installed as the raise handler. Throwing leaves the builtin at the point of the error, so
// nothing after the raise runs.
inline void LibThrow(const char* message) { throw LibRaised(message); }

inline RValue Str(const char* text) {
    RValue v;
    RValue_SetString(&v, text);
    return v;
}

inline RValue Arr(std::vector<RValue> elements) {
    RValue list;
    list.pArray = Array_New();
    list.flags = 0;
    list.kind = VALUE_ARRAY;
    // Storing from the last index down brings the array to its full length with the first store.
    // An empty vector skips the loop and gives an empty array.
    for (int i = (int)elements.size() - 1; i >= 0; --i)
        RValue_StoreArrayElement(&list, &elements[(size_t)i], nullptr, i);
    return list;
}

class LibTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The table is emptied before the maths module registers, so its rows start at index 0;
        // tests that look up fixed indices and the total count depend on this.
        Code_Function_Free();
        Function_Math_Init();
        Error_SetRaiseHandler(LibThrow);
        ScriptObjects_InstallServices();
    }
    void TearDown() override {
        Error_SetRaiseHandler(nullptr);
        Code_Function_Free();
        FrameArena_Free();
    }

    RValue Call(const char* name, std::vector<RValue> args) {
        int index = Code_Function_FindBuiltin(name);
        EXPECT_GE(index, 0) << name;
        const RFunction* entry = Code_Function_Entry(index);
        RunningBuiltinScope running(entry);
        RValue result;
        // A routine that never writes its result therefore returns undefined. The scope object
        // above must stay alive until the routine has returned.
        result.kind = VALUE_UNDEFINED;
        entry->m_routine(result, nullptr, nullptr, (int)args.size(), args.data());
        return result;
    }
    // The text result, or "!" and the reported message.
    std::string Text(const char* name, std::vector<RValue> args) {
        try {
            RValue r = Call(name, std::move(args));
            if (r.Kind() != VALUE_STRING) return "<kind " + std::to_string(r.Kind()) + ">";
            return r.CStrOrEmpty();
        } catch (const LibRaised& raised) {
            return std::string("!") + raised.what();
        }
    }
    double Number(const char* name, std::vector<RValue> args) {
        // Raised errors are not caught here, so an unexpected one ends the calling test.
        RValue r = Call(name, std::move(args));
        return RValue_ToReal(&r);
    }
    std::string Error(const char* name, std::vector<RValue> args) {
        try {
            Call(name, std::move(args));
        } catch (const LibRaised& raised) {
            return raised.what();
        }
        // An empty string means nothing was raised; the result of the call is dropped.
        return "";
    }
    // Texts of an array result's elements.
    std::vector<std::string> Texts(const RValue& array) {
        std::vector<std::string> out;
        EXPECT_EQ(array.Kind(), VALUE_ARRAY);
        // The expectation above does not stop the function, so this check keeps the loop from
        // following pArray on another kind.
        if (array.Kind() != VALUE_ARRAY) return out;
        for (int i = 0; i < array.pArray->m_length; ++i) {
            RValue element = array.pArray->m_elements[i];
            // Numbers come out with six decimals, so an element 2 reads "2.000000".
            out.push_back(element.Kind() == VALUE_STRING ? element.CStrOrEmpty()
                                                         : std::to_string(RValue_ToReal(&element)));
        }
        return out;
    }
};
