// Entries of the runner interface table called directly, as a native library
// would call them: the table's fixed positions, type errors and refusals.
#include <string>

#include "runtime/core/value.h"
#include "runtime/ext/runner_interface.h"
#include "runtime/io/tests/io_fixture.h"
#include "runtime/io/load_save.h"
#include "runtime/lib/ds_map.h"

namespace {

// The fixture fills a table before each test. Tests fetch entries by index, cast them to function
// pointers and call them, then check the outcome through other entries or the runtime's own
// whitelist and map functions. The path tests change whitelists that outlive the fixture, so they
// clear them before ending.
class RunnerInterfaceTest : public IoSandboxTest {
protected:
    void SetUp() override {
        IoSandboxTest::SetUp();
        RunnerInterface_Fill(&m_table);
    }
    template <class F>
    F* At(size_t entry) {
        // Nothing checks the cast: F must match the signature of the function stored at that
        // index, or the call is undefined behaviour.
        return reinterpret_cast<F*>(m_table.entries[entry]);
    }
    QVRunnerInterface m_table;
};

TEST_F(RunnerInterfaceTest, EntryThirtyOneStaysNullAndTheTableKeepsItsSize) {
    // 792 bytes hold 99 eight-byte pointers, indexes 0 to 98.
    EXPECT_EQ(sizeof m_table, 792u);
    EXPECT_EQ(m_table.entries[31], nullptr);
}

TEST_F(RunnerInterfaceTest, AStructArgumentIsCheckedByItsPosition) {
    auto structArgument = At<RValue*(RValue*, int32_t)>(93);
    RValue args[2] = {RValue(1.0), RValue(2.0)};
    // The index passed is zero-based but the message counts from one, so 1 is reported as argument
    // 2.
    std::string message = Raised([&] { EXPECT_EQ(structArgument(args, 1), nullptr); });
    EXPECT_NE(message.find("argument 2 incorrect type (number) expecting a struct (object)"), std::string::npos)
        << message;
}

TEST_F(RunnerInterfaceTest, ArraysFromNumbersAndTheirLengths) {
    auto fromDoubles = At<void(RValue*, int32_t, const double*)>(29);
    auto length = At<int32_t(RValue*)>(98);
    const double numbers[] = {4, 5, 6};
    RValue array;
    fromDoubles(&array, 3, numbers);
    EXPECT_EQ(length(&array), 3);
    RValue empty;
    // A negative count gives an empty array of length 0, while a value that is no array answers
    // -1.
    fromDoubles(&empty, -2, numbers);
    EXPECT_EQ(length(&empty), 0);
    RValue text = BuiltinCalls::Text("abc");
    EXPECT_EQ(length(&text), -1);
}

TEST_F(RunnerInterfaceTest, ChosenPathsAreAskedAboutPerList) {
    auto openFolder = At<bool(const char*)>(81);
    auto saveFile = At<bool(const char*)>(82);
    Whitelist_Add(&chosenOpenFiles, (SaveFolder() + "chosen/").c_str(), true);
    Whitelist_Add(&chosenSaveFiles, (SaveFolder() + "out.txt").c_str(), false);
    EXPECT_TRUE(openFolder((SaveFolder() + "chosen/a.txt").c_str()));
    EXPECT_FALSE(openFolder((SaveFolder() + "out.txt").c_str()));
    // The upper-case name still matches the out.txt entry, so case is ignored here.
    EXPECT_TRUE(saveFile((SaveFolder() + "OUT.txt").c_str()));
    EXPECT_FALSE(saveFile((SaveFolder() + "chosen/a.txt").c_str()));
    EXPECT_FALSE(openFolder(nullptr));
    Whitelist_Clear();
}

TEST_F(RunnerInterfaceTest, AdditionsStayInsideTheSandbox) {
    auto readFolder = At<int32_t(const char*)>(67);
    auto writeFile = At<int32_t(const char*)>(70);
    auto read = At<void(const char*, bool)>(83);
    auto openFolder = At<bool(const char*)>(81);
    auto saveFile = At<bool(const char*)>(82);
    // The folder is given without a closing slash, yet must still cover picked/a.png.
    EXPECT_NE(readFolder((SaveFolder() + "picked").c_str()), 0);
    EXPECT_NE(readFolder((SaveFolder() + "picked/").c_str()), 0);  // already covered
    EXPECT_TRUE(openFolder((SaveFolder() + "picked/a.png").c_str()));
    EXPECT_NE(writeFile((SaveFolder() + "log.txt").c_str()), 0);
    EXPECT_TRUE(saveFile((SaveFolder() + "log.txt").c_str()));
    // Outside the save area and the program folder nothing is added.
    EXPECT_EQ(readFolder("/etc"), 0);
    // The path starts under /tmp but resolves to /etc/passwd, so a check of the prefix alone would
    // not do.
    EXPECT_EQ(writeFile("/tmp/../etc/passwd"), 0);
    EXPECT_EQ(readFolder((SaveFolder() + "../../").c_str()), 0);
    // This entry returns nothing, so a refusal shows only in the questions that follow.
    read("/etc", true);
    EXPECT_FALSE(openFolder("/etc/passwd"));
    EXPECT_FALSE(saveFile("/etc/passwd"));
    Whitelist_Clear();
}

TEST_F(RunnerInterfaceTest, MapEntriesNeedAKeyAndALiveMap) {
    auto addBool = At<void(int32_t, const char*, bool)>(72);
    auto addValue = At<void(int32_t, const char*, RValue*)>(73);
    auto destroy = At<void(int32_t)>(74);
    int32_t map = DsMap_CreateFromPairs(0);
    RValue number(3.0);
    addValue(map, nullptr, &number);
    addValue(map, "three", &number);
    addBool(map, "yes", true);
    addValue(map + 1000, "elsewhere", &number);
    {
        // The inner block releases the lock before destroy is called.
        DsMutexLock lock;
        ASSERT_NE(DsMap_Get(map), nullptr);
        // Of the four additions only "three" and "yes" count; the null key and the unknown map id
        // add nothing.
        EXPECT_EQ(DsMap_Get(map)->Size(), 2);
    }
    destroy(map);
    // Destroying the same id again must be harmless.
    destroy(map);
    DsMutexLock lock;
    EXPECT_EQ(DsMap_Get(map), nullptr);
}

}  // namespace
