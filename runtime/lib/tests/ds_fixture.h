// Test fixture of the data-structure builtins: the module registered, errors
// raised as C++ exceptions, console lines captured, and every table emptied
// afterwards so each test starts from slot 0.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/frame_arena.h"
#include "runtime/core/object.h"
#include "runtime/core/value.h"
#include "runtime/core/tests/js_fixture.h"
#include "runtime/lib/ds.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/console.h"
#include "runtime/script/object_services.h"

// A type of its own, so Raises catches errors raised by builtins and lets other exceptions
// through.
struct DsRaised : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The log callback captures nothing and cannot reach the fixture, so the lines live in a static
// that all including sources share.
inline std::vector<std::string>& DsLines() {
    static std::vector<std::string> lines;
    return lines;
}

class DsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_objects = std::make_unique<JSObjectScope>();
        // Empties the builtin registry first, so lookups by name find what this module registers
        // next.
        Code_Function_Free();
        DsFunctions_Register();
        // Throwing leaves the builtin at once and carries the message up to the test.
        Error_SetRaiseHandler([](const char* message) { throw DsRaised(message); });
        DsLines().clear();
        m_previousLog = Console_SetLogCallback([](const char* line) { DsLines().push_back(line); });
        // Standard output is discarded; the tests read the captured log lines instead.
        m_null = std::fopen("/dev/null", "w");
        m_previousOut = Console_SetStandardOutput(m_null);
        // The precision is global, so it is set again for each test.
        Ds_SetPrecision(1e-08);
    }
    void TearDown() override {
        Ds_ReleaseTables();
        Console_SetStandardOutput(m_previousOut);
        // Closed only after the previous output is back, otherwise the console would keep a closed
        // file.
        std::fclose(m_null);
        Console_SetLogCallback(m_previousLog);
        Error_SetRaiseHandler(nullptr);
        Code_Function_Free();
        FrameArena_Free();
        // Goes last, after the tables have given up the values they held.
        m_objects.reset();
    }

    static RValue Str(const char* text) {
        RValue v;
        RValue_SetString(&v, text);
        return v;
    }
    static RValue Num(double x) { return RValue(x); }
    static RValue Undef() {
        RValue v;
        v.kind = VALUE_UNDEFINED;
        return v;
    }
    static RValue Array(std::initializer_list<double> items) {
        RValue v;
        v.kind = VALUE_ARRAY;
        v.pArray = Array_New();
        // The array must have its full length before the loop writes to m_elements by index.
        Array_Grow(v.pArray, (int64_t)items.size());
        int i = 0;
        for (double x : items) v.pArray->m_elements[i++] = x;
        return v;
    }

    // Calls a builtin by name; a raised error comes back as its message.
    RValue Call(const char* name, std::vector<RValue> args = {}) {
        int index = Code_Function_FindBuiltin(name);
        EXPECT_GE(index, 0) << name;
        RValue result;
        // A builtin that writes no result is thus seen to return undefined.
        result.kind = VALUE_UNDEFINED;
        Builtin_Call(index, result, nullptr, nullptr, (int)args.size(), args.data());
        return result;
    }
    // An empty string means that nothing was raised.
    std::string Raises(const char* name, std::vector<RValue> args = {}) {
        try {
            Call(name, std::move(args));
        } catch (const DsRaised& raised) {
            return raised.what();
        }
        return "";
    }
    static bool Said(const std::string& line) {
        // Matches part of a line, so a test may give just the telling words.
        for (const std::string& l : DsLines())
            if (l.find(line) != std::string::npos) return true;
        return false;
    }

    static std::string Text(const RValue& v) { return v.kind == VALUE_STRING ? v.CStrOrEmpty() : "<not a string>"; }
    static double N(const RValue& v) { return RValue_ToReal(&v); }
    // The mask strips extra bits, so only the basic kind is compared.
    static bool IsUndefined(const RValue& v) { return (v.kind & KIND_MASK) == VALUE_UNDEFINED; }

private:
    std::unique_ptr<JSObjectScope> m_objects;
    ConsoleLogCallback m_previousLog = nullptr;
    FILE* m_previousOut = nullptr;
    FILE* m_null = nullptr;
};
