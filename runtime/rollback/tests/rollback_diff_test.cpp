// The sync test's comparison of two snapshots: the lines it prints for each
// kind of difference, and nothing for equal states.
#include <functional>

#include "runtime/core/instance.h"
#include "runtime/rollback/rollback_diff.h"
#include "runtime/rollback/rollback_snapshot.h"
#include "runtime/rollback/tests/rollback_test_support.h"

namespace {

// Checks what RollbackStateDiff prints for pairs of hand-made states. Snapshot serialises one
// instance behind a small header, after a test's callback has changed it; Diff runs the comparison
// and returns the console lines that remain once the report's fixed lines are removed. The lines
// arrive through g_rollbackLines, which has to be cleared before each comparison.
class DiffTest : public RollbackTest {
protected:
    // A snapshot of one instance at (10, 20) of no object, as the change leaves it.
    std::vector<uint8_t> Snapshot(const std::function<void(CInstance*)>& change) {
        // Every snapshot starts from a new instance with the same values, so two of them differ
        // only by what their callbacks changed.
        CInstance instance(10, 20, 100001, 7, false);
        instance.m_instanceFlags &= ~uint32_t(INSTANCE_BBOX_DIRTY);
        if (change) change(&instance);
        RollbackByteWriter out;
        // The header takes 8 + 4 + 4 = 16 bytes: the current frame first, the instance count last.
        out.U64(12);
        out.S32(0);
        out.S32(1);
        RollbackSerializer({}).WriteInstance(out, &instance);
        out.Raw("\0\0", 2);
        return out.Bytes();
    }
    std::vector<std::string> Diff(const std::vector<uint8_t>& base, const std::vector<uint8_t>& rolled,
                                  bool skipLengths = true) {
        g_rollbackLines.clear();
        RollbackStateDiff().Diff(base.data(), int32_t(base.size()), rolled.data(), int32_t(rolled.size()));
        // Only what lies between the banner, the byte position, the lengths and the end line.
        std::vector<std::string> lines;
        // rfind with position 0 tests for a prefix. The length line is dropped by default, as its
        // numbers depend on how many bytes the serializer writes.
        for (const std::string& line : g_rollbackLines)
            if (line.rfind("=====", 0) != 0 && line.rfind("Diff at byte position", 0) != 0 &&
                (!skipLengths || line.rfind("Diff in state len", 0) != 0))
                lines.push_back(line);
        return lines;
    }
};

TEST_F(DiffTest, EqualSnapshotsPrintOnlyTheFrameOfTheReport) {
    const auto set = [](CInstance* i) {
        RValue list = Array({RValue(1.0), Text("a")});
        i->SetMemberValue("list", &list, 0);
    };
    const std::vector<uint8_t> base = Snapshot(set);
    // The comparison is called directly because Diff would strip the very lines expected here. The
    // byte position equals the state's size when no byte differs.
    g_rollbackLines.clear();
    RollbackStateDiff().Diff(base.data(), int32_t(base.size()), base.data(), int32_t(base.size()));
    EXPECT_EQ(g_rollbackLines, (std::vector<std::string>{"============= Diff =============\n",
                                                          "Diff at byte position " + std::to_string(base.size()) + "\n",
                                                          "=========== End Diff ===========\n"}));
}

TEST_F(DiffTest, EachDifferencePrintsItsLine) {
    RValue shared = Array({RValue(1.0), RValue(2.0), RValue(3.0)});
    // A null callback leaves the instance unchanged. An empty lines list means no difference may
    // be reported: 1.0 and 1.0000000001 are the same number in single precision.
    const struct {
        const char* what;
        std::function<void(CInstance*)> base, rolled;
        std::vector<std::string> lines;
    } cases[] = {
        {"x", nullptr, [](CInstance* i) { i->m_x = 10.5f; },
         {"Instance 0 (<undefined>) diff in i_x: 10.000000 10.500000\n"}},
        {"an alarm", nullptr, [](CInstance* i) { i->SetAlarm(3, 4); }, {"Instance 0 (<undefined>) diff in timer[]: -1 4\n"}},
        {"beyond single precision", [](CInstance* i) { RValue v(1.0); i->SetMemberValue("v", &v, 0); },
         [](CInstance* i) { RValue v(1.0000000001); i->SetMemberValue("v", &v, 0); }, {}},
        {"a number and a text", [](CInstance* i) { RValue v(1.0); i->SetMemberValue("name", &v, 0); },
         [](CInstance* i) { RValue v = Text("1"); i->SetMemberValue("name", &v, 0); },
         {"Instance 0 (<undefined>) diff in kind of rvalues of varMap.name: 0 1\n"}},
        {"one array shared, two equal ones",
         [&](CInstance* i) {
             // p and q refer to one array here and to two equal arrays on the rolled side, so the
             // values match and the sharing alone differs.
             i->SetMemberValue("p", &shared, 0);
             i->SetMemberValue("q", &shared, 0);
         },
         [](CInstance* i) {
             RValue p = Array({RValue(1.0), RValue(2.0), RValue(3.0)}), q = Array({RValue(1.0), RValue(2.0), RValue(3.0)});
             i->SetMemberValue("p", &p, 0);
             i->SetMemberValue("q", &q, 0);
         },
         std::vector<std::string>(3,
             "Instance 0 (<undefined>) diff in graph structure: orig instance seen: 1 rollback instance seens: 0\n")},
        {"a path on one side", nullptr, [](CInstance* i) { i->PathTimeline(); },
         {"Diff in paths 0: orig path exists: 0 rollback path exists: 1\n"}},
    };
    // The base goes first: the expected texts name its value before the rolled one, as in
    // 10.000000 10.500000.
    for (const auto& c : cases) EXPECT_EQ(Diff(Snapshot(c.base), Snapshot(c.rolled)), c.lines) << c.what;
}

TEST_F(DiffTest, DifferentInstanceCountsAndLengthsAreReportedWithoutComparingInstances) {
    std::vector<uint8_t> one = Snapshot(nullptr);
    // A state of the header alone, with frame 13 and no instances, hence the 16 in the expected
    // length line.
    RollbackByteWriter none;
    none.U64(13);
    none.S32(0);
    none.S32(0);
    const std::vector<std::string> lines = Diff(one, none.Bytes(), false);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Diff in current frame: base: 12 rollback: 13\n",
                         "Diff in state len: base: " + std::to_string(one.size()) + " rollback: 16\n",
                         "Diff in number of instances: 1 != 0\n"}));
}

}  // namespace
