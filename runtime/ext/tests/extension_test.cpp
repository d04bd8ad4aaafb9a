// Extension packages bound from their chunk records: which files are loaded,
// how ids map to external functions, and how options decode.
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/ext/extension.h"
#include "runtime/ext/external_functions.h"
#include "runtime/io/tests/io_fixture.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a sandbox whose program folder holds a real native library, plus builders for
// the package records a test passes in. The records are made in memory, so no chunk is parsed
// here.
class ExtensionTest : public IoSandboxTest {
protected:
    void SetUp() override {
        IoSandboxTest::SetUp();
        // Packages name "native.so" as their file, so the copy must carry that name and be in
        // place before Load binds anything.
        fs::copy_file(EXT_TEST_NATIVE_LIBRARY, Program() + "native.so");
    }
    void TearDown() override {
        // Extension and library state sits behind free functions and outlives the fixture object.
        // Without both resets, one test's ids and loaded libraries would still be there in the
        // next.
        Extension_Reset();
        DLL_Reset();
        IoSandboxTest::TearDown();
    }

    // The script name and the exported name are the same here. The size of the type list is the
    // declared argument count: {2, 2} declares two numeric arguments.
    static ExtensionFunctionSource Function(const char* name, uint32_t id, std::vector<uint32_t> types = {}) {
        ExtensionFunctionSource f;
        f.name = name;
        f.externalName = name;
        f.id = id;
        f.kind = 12;
        f.argumentTypes = std::move(types);
        return f;
    }
    static ExtensionPackageSource Package(const char* identifier, const char* name,
                                          std::vector<ExtensionFileSource> files) {
        ExtensionPackageSource p;
        // Set explicitly because a default-constructed source stands for an absent package, which
        // the first test relies on.
        p.present = true;
        p.identifier = identifier;
        p.name = name;
        p.files = std::move(files);
        return p;
    }
    static ExtensionFileSource File(const char* fileName, std::vector<ExtensionFunctionSource> functions) {
        ExtensionFileSource f;
        f.fileName = fileName;
        f.functions = std::move(functions);
        return f;
    }
    // Setup works on the records EXTN_Load has taken in, so the order matters. A package's index
    // is its position in the vector.
    static void Load(std::vector<ExtensionPackageSource> packages) {
        EXTN_Load(packages);
        Extension_Setup();
    }
};

TEST_F(ExtensionTest, OnlyNativeFilesOutsideTheUnboundPackageAreBound) {
    ExtensionPackageSource empty;
    Load({Package("mine", "Mine",
                  {File("native.so", {Function("ext_none", 2), Function("ext_add2", 3, {2, 2})}),
                   File("helpers.kxl_script", {Function("helper", 4)})}),
          empty,
          Package("RuvoGames", "Ruvo", {File("native.so", {Function("ext_none", 9)})})});
    // The absent package still takes index 1, so later packages keep their positions and "Ruvo" is
    // found at 2.
    EXPECT_EQ(Extension_PackageCount(), 3);
    EXPECT_EQ(Extension_GetPackage(1), nullptr);
    // The unbound package's ids are not counted.
    EXPECT_EQ(Extension_HighestId(), 4);
    EXPECT_GE(Extension_BoundIndex(2), 0);
    EXPECT_GE(Extension_BoundIndex(3), 0);
    EXPECT_EQ(Extension_BoundIndex(4), -1);  // a script file's function
    RValue args[2] = {RValue(2), RValue(3)}, result;
    EXPECT_TRUE(Extension_CallById(nullptr, nullptr, 3, 2, args, &result));
    EXPECT_EQ(double(result), 5);
    // False means the id has no native function behind it: 4 belongs to a script file, 9 to the
    // unbound package. A native function that failed to bind answers true instead, with 0 as its
    // result.
    EXPECT_FALSE(Extension_CallById(nullptr, nullptr, 4, 0, nullptr, &result));
    EXPECT_FALSE(Extension_CallById(nullptr, nullptr, 9, 0, nullptr, &result));
    // Names resolve in every package, the unbound one too.
    EXPECT_EQ(Extension_FindFunctionId("ext_add2"), 3);
    EXPECT_EQ(Extension_FindFunctionId("helper"), 4);
    EXPECT_EQ(Extension_FindPackage("Ruvo"), 2);
    // Package names are matched with case.
    EXPECT_EQ(Extension_FindPackage("ruvo"), -1);
}

TEST_F(ExtensionTest, AFunctionOfTooManyArgumentsKeepsItsCountAndIsNotCallable) {
    Load({Package("p", "P", {File("native.so", {Function("ext_sum16", 0, std::vector<uint32_t>(20, 2))})})});
    // The count is kept as declared, 20, and not cut to the 16 arguments a native call can take.
    EXPECT_EQ(Extension_GetPackage(0)->files[0].functions[0].argumentCount, 20);
    EXPECT_EQ(Extension_BoundIndex(0), -1);
    RValue result;
    EXPECT_TRUE(Extension_CallById(nullptr, nullptr, 0, 0, nullptr, &result));
    EXPECT_EQ(double(result), 0);
}

// A declared function whose library or entry point is missing is still
// callable by its id and answers the number 0, a text result too; so does a
// call with another argument count than declared.
TEST_F(ExtensionTest, AnUnboundFunctionAnswersTheNumberZero) {
    // Declared with a text result, to show that the fallback is still a number and not an empty
    // string.
    ExtensionFunctionSource text = Function("absent_text", 2, {2});
    text.returnType = 1;
    Load({Package("p", "P",
                  {File("absent_library.so", {Function("absent_real", 0, {2}), text}),
                   File("native.so", {Function("no_such_entry", 1, {2}), Function("ext_add2", 3, {2, 2})})})});
    // Ids 0 and 2 lack their library, 1 lacks its entry point, and 3 is bound but gets one
    // argument where two are declared.
    struct Case {
        int32_t id;
        int32_t argc;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        RValue args[2] = {RValue(2), RValue(3)}, result;
        // Starts as undefined so that the zero checked below must have been written by the call.
        result.SetUndefined();
        EXPECT_TRUE(Extension_CallById(nullptr, nullptr, c.id, c.argc, args, &result));
        EXPECT_EQ(result.Kind(), VALUE_NUMBER);
        EXPECT_EQ(double(result), 0);
    }
    // The bound one answers when given its two arguments.
    RValue args[2] = {RValue(2), RValue(3)}, result;
    EXPECT_TRUE(Extension_CallById(nullptr, nullptr, 3, 2, args, &result));
    EXPECT_EQ(double(result), 5);
}

TEST_F(ExtensionTest, OptionsDecodeByTheirKind) {
    struct Case {
        const char* base64;
        uint32_t kind;
        uint32_t resultKind;
        double number;
        const char* text;
    };
    // Only the exact text "True" gives true for kind 0. Unreadable text of kind 1 gives 0, and a
    // kind outside 0 to 2 gives undefined.
    const Case cases[] = {
        {"VHJ1ZQ==", 0, VALUE_BOOL, 1, nullptr},      // "True"
        {"dHJ1ZQ==", 0, VALUE_BOOL, 0, nullptr},      // "true"
        {"VFJVRQ==", 0, VALUE_BOOL, 0, nullptr},      // "TRUE"
        {"VHJ1ZXg=", 0, VALUE_BOOL, 0, nullptr},      // "Truex"
        {"LTEuNWUy", 1, VALUE_NUMBER, -150, nullptr}, // "-1.5e2"
        {"YWJj", 1, VALUE_NUMBER, 0, nullptr},        // "abc"
        {"aGk=", 2, VALUE_STRING, 0, "hi"},
        {"aGk=", 7, VALUE_UNDEFINED, 0, nullptr},
    };
    for (const Case& c : cases) {
        RValue out;
        Extension_DecodeOption({"o", c.base64, int32_t(c.kind)}, &out);
        EXPECT_EQ(out.Kind(), c.resultKind) << c.base64;
        if (c.resultKind == VALUE_STRING) {
            EXPECT_STREQ(out.CStrOrEmpty(), c.text);
        } else if (c.resultKind != VALUE_UNDEFINED) {
            // Booleans are read as 1 or 0, so one column serves both kinds.
            EXPECT_EQ(RValue_ToReal(&out), c.number) << c.base64;
        }
    }
}

TEST_F(ExtensionTest, TheFirstOfTwoOptionsOfOneNameWins) {
    // No files are needed: options are found even when a package has no library.
    ExtensionPackageSource p = Package("p", "P", {});
    p.options = {{"twice", "Zmlyc3Q=", 2}, {"twice", "c2Vjb25k", 2}};  // "first", "second"
    Load({p});
    RValue value;
    Extension_Get_Option_Value(&value, "P", "twice");
    EXPECT_STREQ(value.CStrOrEmpty(), "first");
    // The value still holds "first" here, so the check also shows that a failed lookup overwrites
    // its output.
    Extension_Get_Option_Value(&value, "Q", "twice");
    EXPECT_EQ(value.Kind(), uint32_t(VALUE_UNDEFINED));
    RValue count, names;
    // Only index 0 exists. One index past the end and one below zero both give undefined, not a
    // count of 0 or an empty array.
    Extension_GetOptionCount(5, &count);
    Extension_GetOptionNames(-1, &names);
    EXPECT_EQ(count.Kind(), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(names.Kind(), uint32_t(VALUE_UNDEFINED));
}

}  // namespace
