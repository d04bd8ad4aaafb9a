// A sandbox in a temporary folder: "prog/" as the program folder, "save/" as
// the save area and "cwd" as the working folder (outside the program folder),
// with console lines and raised errors captured.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/core/error_report.h"
#include "runtime/core/convert.h"
#include "runtime/core/value.h"
#include "runtime/io/file_builtins.h"
#include "runtime/io/file_services.h"
#include "runtime/io/load_save.h"
#include "runtime/script/builtin_registry.h"

// Gives each test a fresh folder and swaps process-wide state over to it: the working folder,
// g_FileServices, the output sink and the raise handler. SetUp saves the old values in members and
// TearDown puts them back, so nothing carries over into the next test. The paths and captured
// lines sit in function-local statics because the hooks are plain functions that receive no
// fixture pointer. FileBuiltinsFixture joins this sandbox with BuiltinCalls for tests that go
// through the builtin table, while PackedZeros stands apart and makes compressed input.
class IoSandboxTest : public ::testing::Test {
public:
    void SetUp() override {
        char pattern[] = "/tmp/io_sandbox_XXXXXX";
        // mkdtemp writes the final name over the X's, so pattern has to be a writable array.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Root() = pattern;
        Program() = Root() + "/prog/";
        Save() = Root() + "/save/";
        std::filesystem::create_directories(Program());
        std::filesystem::create_directories(Save());
        std::filesystem::create_directories(Root() + "/cwd");
        m_oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(Root() + "/cwd");
        m_previousFiles = g_FileServices;
        g_FileServices.programFolder = ProgramFolder;
        g_FileServices.saveFolder = SaveFolder;
        // The list is static and still holds the lines of the previous test.
        Console().clear();
        m_previousSink = Debug_SetOutputSink([](const char* text) { Console().push_back(text); });
        // Throwing unwinds out of the raising call, which is how Raised gets the message.
        m_previousRaise =
            Error_SetRaiseHandler([](const char* message) { throw std::runtime_error(message); });
    }
    void TearDown() override {
        Error_SetRaiseHandler(m_previousRaise);
        Debug_SetOutputSink(m_previousSink);
        g_FileServices = m_previousFiles;
        LoadSave_SetSandboxOff(false);
        Whitelist_Clear();
        // The process has to leave cwd before the folder is removed, or its working folder would
        // no longer exist.
        std::filesystem::current_path(m_oldCwd);
        std::filesystem::remove_all(Root());
    }

    static std::string& Root() {
        static std::string root;
        return root;
    }
    static std::string& Program() {
        static std::string folder;
        return folder;
    }
    static std::string& Save() {
        static std::string folder;
        return folder;
    }
    static const std::string& ProgramFolder() { return Program(); }
    static const std::string& SaveFolder() { return Save(); }
    static std::vector<std::string>& Console() {
        static std::vector<std::string> lines;
        return lines;
    }

    static void WriteFile(const std::string& path, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The temporary stream is destroyed at the end of this statement, so the bytes are in the
        // file before the caller goes on.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened also reads as ""; Exists tells the two apart.
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }
    // The message a call raises, or "" when it raises none.
    template <typename F>
    static std::string Raised(F call) {
        // Exceptions of other types pass through to the test.
        try {
            call();
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "";
    }

private:
    std::filesystem::path m_oldCwd;
    FileServices m_previousFiles;
    DebugOutputSink m_previousSink = nullptr;
    ErrorRaiseHandler m_previousRaise = nullptr;
};

// Calls builtins by name, as a script would, with arguments made in the test.
struct BuiltinCalls {
    static RValue Text(const char* text) {
        RValue value;
        RValue_SetString(&value, text);
        return value;
    }
    static RValue Call(const char* name, std::vector<RValue> args) {
        int index = Code_Function_FindBuiltin(name);
        EXPECT_GE(index, 0) << name;
        RValue result;
        Builtin_Call(index, result, nullptr, nullptr, (int)args.size(), args.data());
        return result;
    }
    static double Number(const char* name, std::vector<RValue> args) {
        RValue result = Call(name, std::move(args));
        return RValue_ToReal(&result);
    }
    static std::string String(const char* name, std::vector<RValue> args) {
        RValue result = Call(name, std::move(args));
        // The text is copied into the returned string while result is still alive.
        return result.CStrOrEmpty();
    }
};

// The file builtins registered over the sandbox, their tables shut down after.
class FileBuiltinsFixture : public IoSandboxTest, public BuiltinCalls {
public:
    // The sandbox comes first, so the file services already point at it when the builtins
    // register.
    void SetUp() override {
        IoSandboxTest::SetUp();
        Code_Function_Free();
        FileFunctions_Register();
    }
    // Undone in reverse, so the file tables shut down while the sandbox folder still exists.
    void TearDown() override {
        FileFunctions_Shutdown();
        Code_Function_Free();
        IoSandboxTest::TearDown();
    }
};

// zlib bytes of count zero bytes, made in pieces so the test never holds them all.
inline std::vector<uint8_t> PackedZeros(int64_t count) {
    std::vector<uint8_t> zeros(1 << 20), packed, piece(1 << 16);
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, Z_BEST_SPEED), Z_OK);
    // With count 2621440 the takes are 1048576, 1048576 and 524288; the last brings left to 0 and
    // selects Z_FINISH. A count of 0 makes one pass with no input and still gives a complete,
    // empty stream.
    for (int64_t left = count;;) {
        uInt take = (uInt)std::min<int64_t>(left, (int64_t)zeros.size());
        left -= take;
        stream.next_in = zeros.data();
        stream.avail_in = take;
        int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int result;
        // A full piece may mean more output is waiting. Only when deflate leaves room in it has
        // the input been used up, so that next_in can be set again.
        do {
            stream.next_out = piece.data();
            stream.avail_out = (uInt)piece.size();
            result = deflate(&stream, flush);
            packed.insert(packed.end(), piece.data(), piece.data() + (piece.size() - stream.avail_out));
        } while (stream.avail_out == 0);
        if (result == Z_STREAM_END) break;
    }
    deflateEnd(&stream);
    return packed;
}
