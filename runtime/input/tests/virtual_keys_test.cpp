#include <cstring>
#include <vector>

#include "runtime/core/ibuffer.h"
#include "runtime/core/value.h"
#include "runtime/input/tests/input_test_support.h"
#include "runtime/input/virtual_keys.h"

namespace {

// Typed little-endian items over memory, enough for the saved-game record.
class MemoryBuffer : public IBuffer {
public:
    std::vector<uint8_t> bytes;
    size_t position = 0;

    int Write(int type, const RValue* value) override {
        int64_t v = RValue_ToInt64(value);
        size_t n = type == BUFFER_S16 ? 2 : 4;
        bytes.resize(position + n);
        std::memcpy(&bytes[position], &v, n);
        position += n;
        return 0;
    }
    int Read(int type, RValue* value) override {
        size_t n = type == BUFFER_S16 ? 2 : 4;
        if (position + n > bytes.size()) return -1;
        int32_t v = 0;
        if (n == 2) {
            int16_t s;
            std::memcpy(&s, &bytes[position], 2);
            v = s;
        } else {
            std::memcpy(&v, &bytes[position], 4);
        }
        position += n;
        *value = double(v);
        return 0;
    }
    void WriteString(const char*) override {}
    char* ReadString() override { return nullptr; }
    int64_t Remaining() const override { return int64_t(bytes.size() - position); }
};

// A touch contact in the window's table (the mouse is contact 0).
void Touch(int32_t record, int32_t x, int32_t y, bool down) {
    g_RawInputBlock.pointers[record] = PointerRecord{x, y, record, down ? int32_t(0x80000002u) : 0, 0};
}

}  // namespace

using VirtualKeysTest = InputTest;

TEST_F(VirtualKeysTest, ATouchedKeyPressesHoldsAndReleases) {
    int32_t handle = IO_VirtualKeyAdd(10, 10, 20, 20, 65);
    EXPECT_EQ(handle, 1);
    struct Step {
        bool down;
        bool held, pressed, released;
    } steps[] = {
        {true, false, true, false},  // first frame: pressed only
        {true, true, false, false},
        {false, false, false, true},
        {false, false, false, false},
    };
    for (const Step& s : steps) {
        Touch(2, 15, 15, s.down);
        Frame();
        EXPECT_EQ(IO_KeyCheck(65), s.held);
        EXPECT_EQ(IO_KeyPressedCheck(65), s.pressed);
        EXPECT_EQ(IO_KeyReleasedCheck(65), s.released);
    }
}

TEST_F(VirtualKeysTest, EdgesAndSlotsBeyondTheMaskMiss) {
    // A key of mouse button 2 (key 0), hit only inside its exclusive edges.
    int32_t handle = IO_VirtualKeyAdd(0, 0, 10, 10, 0);
    IO_VirtualKeyAt(handle - 1)->button = 2;
    struct Case {
        int32_t x, y;
        bool hit;
    } cases[] = {{0, 0, true}, {9, 9, true}, {10, 5, false}, {5, 10, false}, {-1, 5, false}};
    for (const Case& c : cases) {
        Touch(1, c.x, c.y, true);
        Frame();
        EXPECT_EQ(IO_VirtualKeysHitMask() == 1u, c.hit) << c.x << "," << c.y;
        Touch(1, 0, 0, false);
        Frame();
    }

    for (int i = 1; i < 40; ++i) IO_VirtualKeyAdd(100, 100, 10, 10, 70);
    int32_t high = IO_VirtualKeyAdd(200, 200, 10, 10, 71);
    EXPECT_EQ(high, 41);
    Touch(0, 205, 205, true);
    Frame();
    Frame();
    EXPECT_FALSE(IO_KeyCheck(71) || IO_KeyPressedCheck(71)) << "slot 40 never fires";

    IO_VirtualKeysClear();
    EXPECT_EQ(IO_VirtualKeyFindFree(), 0);
}

TEST_F(VirtualKeysTest, SavedGameRecordRestoresKeys) {
    int32_t handle = IO_VirtualKeyAdd(1, 2, 3, 4, 66);
    IO_VirtualKeyAt(handle - 1)->flags |= 2;  // shown
    MemoryBuffer buffer;
    ASSERT_TRUE(IO_VirtualKeysSave(&buffer));
    EXPECT_EQ(buffer.bytes.size(), 8u + 128u * 44u);

    IO_VirtualKeysClear();
    buffer.position = 0;
    ASSERT_TRUE(IO_VirtualKeysLoad(&buffer));
    const VirtualKey* k = IO_VirtualKeyAt(0);
    EXPECT_EQ(k->flags, 3);
    EXPECT_EQ(k->right, 4);
    EXPECT_EQ(k->bottom, 6);
    EXPECT_EQ(k->key, 66);

    // A wrong tag changes nothing; a count beyond the table stops at its end.
    MemoryBuffer bad;
    RValue v(851);
    bad.Write(BUFFER_S32, &v);
    bad.position = 0;
    EXPECT_FALSE(IO_VirtualKeysLoad(&bad));
    EXPECT_EQ(IO_VirtualKeyAt(0)->flags, 3);

    std::memcpy(&buffer.bytes[4], "\x00\x01\x00\x00", 4);  // 256 slots
    buffer.position = 0;
    EXPECT_TRUE(IO_VirtualKeysLoad(&buffer));
    EXPECT_EQ(IO_VirtualKeyAt(127)->slot, 127);
}

TEST_F(VirtualKeysTest, ShownKeysScaleOntoTheSurface) {
    int32_t shown = IO_VirtualKeyAdd(10, 20, 30, 40, 65);
    IO_VirtualKeyAdd(0, 0, 5, 5, 66);  // not shown
    IO_VirtualKeyAt(shown - 1)->flags |= 2;
    float xy[24] = {};
    ASSERT_EQ(IO_VirtualKeysQuads(xy, 2, 100, 100, 5, 0, 200, 50), 1);
    const float want[12] = {25, 10, 85, 10, 85, 30, 85, 30, 25, 30, 25, 10};
    for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(xy[i], want[i]) << i;
}
