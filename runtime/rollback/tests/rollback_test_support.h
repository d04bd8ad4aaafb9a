// Shared by the rollback tests: a variable-name registry and the object
// layer, errors and debug-console lines kept in order instead of raised.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/js_object.h"
#include "runtime/core/tests/js_fixture.h"
#include "runtime/script/console.h"

// Lets a rollback test run with raised errors and console lines collected in two vectors, and with
// standard output discarded. The vectors are globals because the handlers are lambdas without
// captures, and SetUp empties them for each test. SetUp keeps the previous handlers, and TearDown
// restores them before the object layer goes. The value builders depend on that layer, while Bytes
// spells out the encodings that tests compare with.
inline std::vector<std::string> g_rollbackErrors, g_rollbackLines;

class RollbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_objects = std::make_unique<JSObjectScope>();
        g_rollbackErrors.clear();
        g_rollbackLines.clear();
        m_previousHandler = Error_SetRaiseHandler([](const char* message) { g_rollbackErrors.push_back(message); });
        m_previousLog = Console_SetLogCallback([](const char* line) { g_rollbackLines.push_back(line); });
        m_null = std::fopen("/dev/null", "w");
        m_previousOut = Console_SetStandardOutput(m_null);
    }
    void TearDown() override {
        // The console gets its former output back before the file is closed, so it never holds a
        // closed one.
        Console_SetStandardOutput(m_previousOut);
        std::fclose(m_null);
        Console_SetLogCallback(m_previousLog);
        Error_SetRaiseHandler(m_previousHandler);
        m_objects.reset();
    }

    static RValue Struct(std::initializer_list<std::pair<const char*, RValue>> members) {
        RValue s;
        JS_NewObject(&s);
        for (const auto& [name, value] : members) s.pObj->SetMemberValue(name, &value, 0);
        return s;
    }
    static RValue Array(std::initializer_list<RValue> items) {
        RValue v;
        v.kind = VALUE_ARRAY;
        v.flags = 0;
        v.pArray = Array_New();
        // The array is grown first, since the loop assigns straight into its elements.
        Array_Grow(v.pArray, int64_t(items.size()));
        int i = 0;
        for (const RValue& item : items) v.pArray->m_elements[i++] = item;
        return v;
    }
    static RValue Text(const char* text) {
        RValue v;
        RValue_SetString(&v, text);
        return v;
    }
    static RValue Kind(uint32_t kind) {
        RValue v;
        // Clears the whole payload, so a test that sets only part of it has zeros in the rest.
        v.v64 = 0;
        v.kind = kind;
        return v;
    }

private:
    std::unique_ptr<JSObjectScope> m_objects;
    ErrorRaiseHandler m_previousHandler = nullptr;
    ConsoleLogCallback m_previousLog = nullptr;
    FILE* m_null = nullptr;
    FILE* m_previousOut = nullptr;
};

// Little-endian bytes of values, for expected encodings.
struct Bytes {
    std::vector<uint8_t> b;
    template <typename T>
    Bytes& put(T v) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        b.insert(b.end(), p, p + sizeof v);
        return *this;
    }
    // The named methods fix the width: put(3) would append the four bytes of an int.
    Bytes& u8(uint8_t v) { return put(v); }
    Bytes& u32(uint32_t v) { return put(v); }
    Bytes& s32(int32_t v) { return put(v); }
    Bytes& f64(double v) { return put(v); }
    Bytes& u64(uint64_t v) { return put(v); }
    // The terminator is part of the encoding, so an empty text still adds one byte.
    Bytes& text(const char* t) {
        while (*t) b.push_back(uint8_t(*t++));
        b.push_back(0);
        return *this;
    }
};
