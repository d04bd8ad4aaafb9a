// The snapshot encoding byte for byte, its reader, and what a malformed or
// short block does to the reader.
#include <cstring>

#include "runtime/core/instance.h"
#include "runtime/rollback/rollback_snapshot.h"
#include "runtime/rollback/tests/rollback_test_support.h"

namespace {

using SnapshotTest = RollbackTest;

// Pins the rollback encoding to hand-built byte strings, first for single values, then for shared
// and cyclic containers, and last for whole instance records. Expected blocks come from Bytes, and
// errors land in g_rollbackErrors, which the fixture empties before each test, so a test can count
// exactly what it caused. Written blocks are then read back and written again, so that the reader
// is held to the writer's layout. Malformed and shortened blocks go through the same reader, which
// has to report or fail without leaving the buffer.
std::vector<uint8_t> Write(const RValue& value) {
    return Rollback_SerializeValue(value);
}

// Each expected block starts with the kind as four bytes, and the payload's form depends on that
// kind: a bool is a double, undefined and null have no payload at all.
TEST_F(SnapshotTest, EachWritableKindHasItsPayload) {
    RValue int32 = Kind(VALUE_INT32);
    int32.v32 = -7;
    RValue int64 = Kind(VALUE_INT64);
    int64.v64 = 0x0102030405060708;
    RValue ref = Kind(VALUE_REF);
    // A reference packs its type into the upper 32 bits and its index into the lower 32. Only the
    // index, 100005, appears in the expected bytes.
    ref.v64 = int64_t((uint64_t(REFTYPE_INSTANCE) << 32) | 100005u);
    RValue noArray = Kind(VALUE_ARRAY);
    // A null array still needs a readable payload: reference kind 3 followed by a zero, unlike 0
    // for a new array and 1 for one already written.
    noArray.pArray = nullptr;
    const struct {
        const char* what;
        RValue value;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"number", RValue(2.5), Bytes().u32(0).f64(2.5).b},
        {"string", Text("hi"), Bytes().u32(1).text("hi").b},
        {"bool", RValue(true), Bytes().u32(13).f64(1).b},
        {"int32", int32, Bytes().u32(7).s32(-7).b},
        {"int64", int64, Bytes().u32(10).u64(0x0102030405060708).b},
        {"undefined", Kind(VALUE_UNDEFINED), Bytes().u32(5).b},
        {"null", Kind(VALUE_NULL), Bytes().u32(12).b},
        {"an array value without an array", noArray, Bytes().u32(2).u8(3).s32(0).b},
        {"a reference without instance mapping", ref, Bytes().u32(15).s32(100005).b},
        {"a struct", Struct({{"n", RValue(1.5)}}),
         Bytes().u32(6).s32(0).s32(0).u8(0).s32(0).s32(1).text("n").u32(0).f64(1.5).b},
    };
    for (const auto& c : cases) EXPECT_EQ(Write(c.value), c.bytes) << c.what;
    // The null array and the unmapped reference are ordinary input, so neither may report
    // anything.
    EXPECT_TRUE(g_rollbackErrors.empty());
}

TEST_F(SnapshotTest, AKindTheEncodingCannotHoldIsReportedAndKeptAsUndefined) {
    // The value shrinks to the bare undefined kind, so whatever follows it in a block still starts
    // where the reader expects it.
    EXPECT_EQ(Write(Kind(VALUE_VEC3)), Bytes().u32(5).b);
    ASSERT_EQ(g_rollbackErrors.size(), 1u);
    // rfind with position 0 is a starts-with test. The text inside the parentheses is left open.
    EXPECT_EQ(g_rollbackErrors[0].rfind("Can't serialize RValue with kind=4 (", 0), 0u) << g_rollbackErrors[0];
}

TEST_F(SnapshotTest, AnArrayReachedTwiceOrFromItselfIsWrittenOnce) {
    RValue shared = Array({RValue(7.0)});
    // The struct takes RefID 0 and the array RefID 1. Under "a" the array is written in full:
    // reference kind 0, id 1, length 1, then the element. Under "b" only reference kind 1 and id 1
    // follow, with no length or elements.
    EXPECT_EQ(Write(Struct({{"a", shared}, {"b", shared}})), Bytes()
                                                                 .u32(6).s32(0).s32(0).u8(0).s32(0).s32(2)
                                                                 .text("a").u32(2).u8(0).s32(1).s32(1).u32(0).f64(7)
                                                                 .text("b").u32(2).u8(1).s32(1)
                                                                 .b);
    RValue loop = Array({RValue(0.0)});
    // The array now holds itself. The writer must assign RefID 0 before it visits the elements, or
    // this would recurse without end; the inner value is then just a back-reference to 0.
    loop.pArray->m_elements[0] = loop;
    EXPECT_EQ(Write(loop), Bytes().u32(2).u8(0).s32(0).s32(1).u32(2).u8(1).s32(0).b);
}

// Blocks are compared as bytes, so the order in which members were added must not show, or two
// equal states would look different.
TEST_F(SnapshotTest, EqualStructsFilledInAnotherOrderGiveEqualBytes) {
    RValue first = Struct({{"alpha", RValue(1.0)}, {"beta", Text("b")}, {"gamma", RValue(true)}});
    RValue second = Struct({{"gamma", RValue(true)}, {"alpha", RValue(1.0)}, {"beta", Text("b")}});
    EXPECT_EQ(Write(first), Write(second));
    // A deleted member (unset) is neither written nor counted.
    RValue third = Struct({{"alpha", RValue(1.0)}, {"beta", Text("b")}, {"gamma", RValue(true)}, {"delta", RValue(2.0)}});
    // Only the kind is changed, so the member's slot stays in the object. The count written must
    // therefore be 3 and not 4.
    third.pObj->FindMemberByName("delta")->kind = VALUE_UNSET;
    EXPECT_EQ(Write(third), Write(first));
}

TEST_F(SnapshotTest, ReadingBackKeepsSharingAndCycles) {
    RValue shared = Array({RValue(1.0), Text("x")});
    RValue outer = Struct({{"a", shared}, {"b", shared}});
    // The cycle can be made only once the outer struct exists, hence the separate call.
    outer.pObj->SetMemberValue("self", &outer, 0);
    const std::vector<uint8_t> bytes = Write(outer);
    RValue back = Rollback_DeserializeValue(bytes.data(), bytes.size());
    ASSERT_EQ(back.Kind(), uint32_t(VALUE_STRUCT));
    EXPECT_STREQ(back.pObj->m_className, "___struct___");
    RValue* a = back.pObj->FindMemberByName("a");
    RValue* b = back.pObj->FindMemberByName("b");
    RValue* self = back.pObj->FindMemberByName("self");
    ASSERT_TRUE(a && b && self);
    ASSERT_EQ(a->Kind(), uint32_t(VALUE_ARRAY));
    // The pointers are compared, not the contents: two equal copies would pass a comparison of
    // elements but would no longer change together.
    EXPECT_EQ(a->pArray, b->pArray) << "one array seen from both members";
    ASSERT_EQ(a->pArray->m_length, 2);
    EXPECT_EQ(a->pArray->m_elements[0].val, 1.0);
    EXPECT_STREQ(a->pArray->m_elements[1].CStrOrEmpty(), "x");
    EXPECT_EQ(self->pObj, back.pObj) << "the cycle survives";
    // Written again, the copy gives the same bytes.
    EXPECT_EQ(Write(back), bytes);
}

TEST_F(SnapshotTest, InstanceMappingWritesPositionsAndReadsIdsBack) {
    RValue listed = Kind(VALUE_REF), stranger = Kind(VALUE_REF);
    listed.v64 = int64_t((uint64_t(REFTYPE_INSTANCE) << 32) | 100020u);
    stranger.v64 = int64_t((uint64_t(REFTYPE_INSTANCE) << 32) | 555u);
    // With a list of ids, a reference is written as its position in that list: 100020 stands at
    // index 1. The id 555 is not listed and becomes undefined.
    RollbackSerializer serializer({100010, 100020});
    RollbackByteWriter out;
    serializer.WriteValue(out, nullptr, listed);
    serializer.WriteValue(out, nullptr, stranger);
    EXPECT_EQ(out.Bytes(), Bytes().u32(15).s32(1).u32(5).b);

    // Index 1 maps back to 100020. Index 2 is the first one past a list of two and must be
    // reported.
    const std::vector<uint8_t> in = Bytes().u32(15).s32(1).u32(15).s32(2).b;
    RollbackByteReader reader(in.data(), in.size());
    RollbackReader mapped({100010, 100020});
    RValue first, second;
    mapped.ReadValue(reader, nullptr, nullptr, &first);
    mapped.ReadValue(reader, nullptr, nullptr, &second);
    EXPECT_EQ(uint64_t(first.v64), (uint64_t(REFTYPE_INSTANCE) << 32) | 100020u);
    // One error in total also shows that writing the unlisted id above reported nothing.
    ASSERT_EQ(g_rollbackErrors.size(), 1u);
    EXPECT_EQ(g_rollbackErrors[0],
              "Instance mapping is enabled but we tried to deserialise an out of range index. 2 is not in [0, 2].");
}

TEST_F(SnapshotTest, MalformedBlocksAreReportedAndNeverReadPast) {
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    } cases[] = {
        {"a back-reference to nothing", Bytes().u32(2).u8(1).s32(9).b, "RefID 9 has no object (malformed input?)."},
        {"an unknown reference kind", Bytes().u32(2).u8(7).b, "Invalid ReferenceKind 7 (malformed input?)."},
        {"an unreadable value kind", Bytes().u32(4).b, "Invalid RValue in deserialisation."},
        {"an object kind it cannot make", Bytes().u32(6).s32(0).s32(20).u8(0).s32(0).b,
         "No idea how to create OBJECT_KIND=20."},
    };
    for (const auto& c : cases) {
        // The list is emptied for each row, so that the count of one below belongs to that row
        // alone.
        g_rollbackErrors.clear();
        RValue value = Rollback_DeserializeValue(c.bytes.data(), c.bytes.size());
        ASSERT_EQ(g_rollbackErrors.size(), 1u) << c.what;
        EXPECT_EQ(g_rollbackErrors[0], c.error) << c.what;
    }
    // A count larger than the block can hold ends the read at once.
    g_rollbackErrors.clear();
    // The header promises 0x7fffffff elements, yet no byte follows it. The array must come back
    // with length 0 instead of being grown to the promised size.
    const std::vector<uint8_t> huge = Bytes().u32(2).u8(0).s32(0).s32(0x7fffffff).b;
    RValue array = Rollback_DeserializeValue(huge.data(), huge.size());
    ASSERT_EQ(array.Kind(), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(array.pArray->m_length, 0);
    // Every cut of a valid block reads what it has and stops at its end.
    RValue shared = Array({RValue(1.0), Text("x")});
    const std::vector<uint8_t> whole = Write(Struct({{"a", shared}, {"b", shared}, {"s", Text("text")}}));
    // The loop stops one short of the full size, since the whole block would not fail. Cut 0 is
    // the empty block.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        // Each cut gets a vector of its own size, so a read past the cut also leaves the buffer,
        // where a memory checker can notice it.
        std::vector<uint8_t> part(whole.begin(), whole.begin() + long(cut));
        RollbackByteReader reader(part.data(), part.size());
        RollbackReader read({});
        RValue value;
        read.ReadValue(reader, nullptr, nullptr, &value);
        EXPECT_TRUE(reader.Failed()) << "cut at " << cut;
        // A failed read ends at the end of the block even if the cut falls inside a field: a block
        // of 2 bytes, half of the first kind, leaves the position at 2.
        EXPECT_EQ(reader.Position(), part.size());
    }
}

class InstanceRecordTest : public RollbackTest {
protected:
    // The base class sets up the object layer before the instances are made, and TearDown deletes
    // them before that layer goes. The target starts at 0, 0, so a position of 10, 20 can only
    // have come from the record.
    void SetUp() override {
        RollbackTest::SetUp();
        source = new CInstance(10, 20, 100001, 3, false);
        target = new CInstance(0, 0, 100002, 3, false);
    }
    void TearDown() override {
        delete source;
        delete target;
        RollbackTest::TearDown();
    }
    std::vector<uint8_t> Record(CInstance* instance) {
        RollbackSerializer serializer({});
        RollbackByteWriter out;
        serializer.WriteInstance(out, instance);
        return out.Bytes();
    }
    // Copies the bytes out because fields need not be aligned: offsets 190 and 242 are not
    // multiples of four.
    template <typename T>
    static T At(const std::vector<uint8_t>& bytes, size_t offset) {
        T value;
        std::memcpy(&value, bytes.data() + offset, sizeof value);
        return value;
    }
    CInstance* source = nullptr;
    CInstance* target = nullptr;
};

TEST_F(InstanceRecordTest, TheRecordHasItsFixedLayout) {
    // The layer and collision tree flags must be masked out of the record, while the solid flag
    // set beside them has to stay.
    source->m_instanceFlags |= INSTANCE_ON_LAYER | INSTANCE_IN_COLLISION_TREE | INSTANCE_SOLID;
    source->m_instanceFlags &= ~uint32_t(INSTANCE_BBOX_DIRTY);
    source->SetAlarm(3, 12);
    std::vector<uint8_t> bytes = Record(source);
    ASSERT_EQ(bytes.size(), 194u);
    EXPECT_EQ(At<uint32_t>(bytes, 0) & (INSTANCE_ON_LAYER | INSTANCE_IN_COLLISION_TREE), 0u);
    EXPECT_NE(At<uint32_t>(bytes, 0) & INSTANCE_SOLID, 0u);
    EXPECT_EQ(At<int32_t>(bytes, 4), 3);
    EXPECT_EQ(At<float>(bytes, 60), 10.0f);
    EXPECT_EQ(At<float>(bytes, 64), 20.0f);
    // Alarms start at 132 with four bytes each, so alarm 3 is at 144. Twelve of them end at 180,
    // where the path marker follows.
    EXPECT_EQ(At<int32_t>(bytes, 132 + 3 * 4), 12);
    EXPECT_EQ(At<int32_t>(bytes, 180), 0) << "no path record";
    EXPECT_EQ(At<int32_t>(bytes, 190), 0) << "no variables";

    source->PathTimeline()->path_position = 1.5f;  // as a record from elsewhere might hold it
    RValue hp(3.0);
    source->SetMemberValue("hp", &hp, 0);
    bytes = Record(source);
    // The path record adds 52 bytes, which moves the variable count from 190 to 242. The variable
    // then takes 3 bytes for "hp" with its terminator, 4 for the kind and 8 for the double, 261 in
    // all.
    ASSERT_EQ(bytes.size(), 246u + 3 + 4 + 8) << "a path record and \"hp\" = 3.0";
    EXPECT_EQ(At<int32_t>(bytes, 180), 1);
    EXPECT_EQ(At<int32_t>(bytes, 242), 1) << "one variable";
}

TEST_F(InstanceRecordTest, ARecordReadsBackIntoAnotherInstance) {
    source->m_imageAngle = 45;
    source->m_hspeed = -2;
    source->SetAlarm(11, 7);
    source->m_instanceFlags |= INSTANCE_PERSISTENT;
    source->PathTimeline()->path_position = 1.5f;
    source->PathTimeline()->timeline_speed = 2;
    RValue hp(3.0);
    source->SetMemberValue("hp", &hp, 0);
    const std::vector<uint8_t> bytes = Record(source);
    RollbackByteReader in(bytes.data(), bytes.size());
    RollbackReader reader({});
    ASSERT_TRUE(reader.ReadInstance(in, target, false));
    // The reader must consume exactly what the writer produced, or the next record in a section
    // would start at the wrong byte.
    EXPECT_EQ(in.Position(), bytes.size());
    EXPECT_EQ(target->m_x, 10.0f);
    EXPECT_EQ(target->m_y, 20.0f);
    EXPECT_EQ(target->m_imageAngle, 45.0f);
    EXPECT_EQ(target->m_hspeed, -2.0f);
    EXPECT_EQ(target->GetAlarm(11), 7);
    EXPECT_TRUE(target->m_instanceFlags & INSTANCE_PERSISTENT);
    ASSERT_NE(target->m_pPathTimeline, nullptr);
    EXPECT_EQ(target->m_pPathTimeline->path_position, 1.0f) << "held to 0..1";
    EXPECT_EQ(target->m_pPathTimeline->timeline_speed, 2.0f);
    RValue* member = target->FindMemberByName("hp");
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->val, 3.0);
    // Written again, the copy's record is the source's but for the clamped position.
    source->PathTimeline()->path_position = 1.0f;
    EXPECT_EQ(Record(target), Record(source));
}

TEST_F(InstanceRecordTest, AShortInstanceSectionFailsWithoutReadingPastItsEnd) {
    RValue hp(3.0);
    source->SetMemberValue("hp", &hp, 0);
    RollbackByteWriter out;
    // A section is a count followed by that many records, so the cuts also fall inside the count.
    out.S32(1);
    RollbackSerializer({}).WriteInstance(out, source);
    const std::vector<uint8_t> whole = out.Bytes();
    // Unlike the value test, this loop includes the full length, the one pass that has to succeed.
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        std::vector<uint8_t> part(whole.begin(), whole.begin() + long(cut));
        RollbackByteReader in(part.data(), part.size());
        std::vector<CInstance*> read;
        const bool ok = Rollback_ReadDetachedInstances(in, &read);
        EXPECT_EQ(ok, cut == whole.size()) << "cut at " << cut;
        EXPECT_LE(in.Position(), part.size());
        // The list is released on each pass, after failed reads too, since it is filled through a
        // pointer and may hold instances by then.
        Rollback_DeleteDetached(read);
    }
}

}  // namespace
