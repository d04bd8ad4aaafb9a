// Test helper for the interpreter: runs assembled code as a code object with
// the script-object layer installed and reports captured as exceptions.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/tests/js_fixture.h"
#include "runtime/core/tests/raise_capture.h"
#include "runtime/script/code.h"
#include "runtime/script/tests/vm_assembler.h"
#include "runtime/script/vm_buffer.h"
#include "runtime/script/vm_interp.h"

class VMTest : public ::testing::Test {
protected:
    void SetUp() override {
        VM_Init();
        g_VMCodeStrings = m_texts.data();
        g_VMCodeStringCount = (int32_t)m_texts.size();
    }
    void TearDown() override {
        g_VMCodeStrings = nullptr;
        g_VMCodeStringCount = 0;
    }

    // A code object over the assembled bytes (the code keeps its own copy).
    CCode* MakeCode(const VMAssembler& code, int declaredArgs = 0) {
        std::vector<uint8_t> bytes = code.Bytes();
        auto* object = new CCode(-1, 0);
        object->m_pVM = VMBuffer::CopyOf(bytes.data(), (int32_t)bytes.size(), 0, declaredArgs);
        object->m_argCount = declaredArgs;
        object->m_name = "test_code";
        m_codes.emplace_back(object);
        return object;
    }

    RValue Run(const VMAssembler& code, std::vector<RValue> args = {}, int declaredArgs = 0,
               CInstance* self = nullptr) {
        CCode* object = MakeCode(code, declaredArgs);
        RValue result;
        VM_ExecCode(object, self, self, &result, nullptr, (int)args.size(), args.data(), nullptr);
        return result;
    }

    // The text an error reported while running, "" when none.
    std::string ErrorOf(const VMAssembler& code, std::vector<RValue> args = {}) {
        return ReportedBy([&] { Run(code, args); });
    }

    JSObjectScope m_objects;
    RaiseCaptureScope m_raise;
    // Code-list texts: index 0 "2", 1 "abc", 2 "4.9", 3 "ab", 4 "0b101", 5 "4", 6 "b".
    std::vector<const char*> m_texts{"2", "abc", "4.9", "ab", "0b101", "4", "b"};
    std::vector<std::unique_ptr<CCode>> m_codes;
};

// A text from the code list as a string value.
inline VMAssembler& PushTextValue(VMAssembler& a, int index) {
    return a.PushText(index).Conv(VM_TYPE_STRING, VM_TYPE_VARIABLE);
}
