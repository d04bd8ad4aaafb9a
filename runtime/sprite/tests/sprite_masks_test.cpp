// Sprites made from pixels without a device: their boxes under scale and
// rotation, the mask kinds, and the precise collision tests over the masks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "runtime/sprite/nine_slice.h"
#include "runtime/sprite/sprite.h"

namespace {

// rgba8 pixels of width x height, opaque white where inside(x, y).
template <class Inside>
std::vector<uint8_t> Pixels(int32_t width, int32_t height, Inside inside) {
    std::vector<uint8_t> rgba(size_t(width) * height * 4, 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (inside(x, y)) std::fill_n(&rgba[(size_t(y) * width + x) * 4], 4, uint8_t(255));
    return rgba;
}

struct SpriteOf {
    CSprite sprite;
    SpriteOf(int32_t width, int32_t height, std::vector<uint8_t> rgba, int32_t frames = 1, int32_t xo = 0,
             int32_t yo = 0) {
        // Keeps alpha (no background removal) and is transparent for boxes and masks.
        EXPECT_TRUE(sprite.LoadFromPixels(rgba.data(), width, height, frames, 1, false, false, xo, yo));
        sprite.m_transparent = true;
        sprite.ComputeBoundingBox();
        sprite.CreateMasksFromBitmaps();
    }
};

std::vector<uint8_t> Full(int32_t w, int32_t h) {
    return Pixels(w, h, [](int32_t, int32_t) { return true; });
}

TEST(SpriteBoxTest, BoxesFollowOriginScaleAndRotation) {
    // A 16 x 8 sprite whose opaque block is columns 2..11, rows 1..6, origin (4, 2).
    SpriteOf s(16, 8, Pixels(16, 8, [](int32_t x, int32_t y) { return x >= 2 && x <= 11 && y >= 1 && y <= 6; }), 1,
               4, 2);
    EXPECT_EQ(s.sprite.m_bboxLeft, 2);
    EXPECT_EQ(s.sprite.m_bboxTop, 1);
    EXPECT_EQ(s.sprite.m_bboxRight, 11);
    EXPECT_EQ(s.sprite.m_bboxBottom, 6);
    struct Case {
        float xscale, yscale, angle;
        float box[4];  // left, top, right, bottom at (100, 50)
    } cases[] = {
        {1, 1, 0, {98, 49, 108, 55}},
        {2, 3, 0, {96, 47, 116, 65}},
        {-1, 1, 0, {92, 49, 102, 55}},   // mirrored about the origin
        {1, -2, 0, {98, 40, 108, 52}},
        {1, 1, 90, {99, 42, 105, 52}},   // turned counter-clockwise: x extents become y
        {1, 1, 180, {92, 45, 102, 51}},
        {2, 2, 90, {98, 34, 110, 54}},
    };
    for (const Case& c : cases) {
        float box[4];
        Sprite_InstanceBoundingBox(s.sprite, 100, 50, c.xscale, c.yscale, c.angle, box);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(box[i], c.box[i], 1e-3) << c.xscale << "," << c.yscale << "," << c.angle << " edge " << i;
    }
}

TEST(SpriteBoxTest, TheCompatibilityOptionKeepsInclusiveEdges) {
    SpriteOf s(32, 32, Full(32, 32));
    float box[4];
    s.sprite.GetBoundingBox(box, 1, 1);
    EXPECT_EQ(box[2], 32);
    g_PreciseCollisionCompat = true;
    s.sprite.GetBoundingBox(box, 1, 1);
    g_PreciseCollisionCompat = false;
    EXPECT_EQ(box[2], 31);
    EXPECT_EQ(box[3], 31);
}

TEST(SpriteBoxTest, AFullyTransparentSpriteHasAnEmptyAutomaticBox) {
    SpriteOf s(8, 8, Pixels(8, 8, [](int32_t, int32_t) { return false; }));
    const int32_t rect[4] = {0, 0, 0, 0};
    s.sprite.SetCollisionMask(true, 0, rect, SPRITE_MASK_PRECISE, 0);
    EXPECT_EQ(s.sprite.m_bboxLeft, 0);
    EXPECT_EQ(s.sprite.m_bboxRight, 0);
    EXPECT_EQ(s.sprite.m_bboxBottom, 0);
}

TEST(SpriteBoxTest, TheManualBoxIsKeptUntilSetAndClampedToTheFrame) {
    SpriteOf s(10, 10, Full(10, 10));
    const float box[4] = {1, 2, 3, 4};
    s.sprite.SetBoundingBox(box);  // automatic mode: nothing changes
    EXPECT_EQ(s.sprite.m_bboxLeft, 0);
    s.sprite.SetBoundingBoxMode(2);
    EXPECT_EQ(s.sprite.m_bboxRight, 9);
    s.sprite.SetBoundingBox(box);
    EXPECT_EQ(s.sprite.m_bboxTop, 2);
    const int32_t rect[4] = {-5, 3, 40, 7};
    s.sprite.SetCollisionMask(true, 2, rect, SPRITE_MASK_RECTANGLE, 0);
    EXPECT_EQ(s.sprite.m_bboxLeft, 0);
    EXPECT_EQ(s.sprite.m_bboxRight, 9);
    EXPECT_EQ(s.sprite.GetMask(0), nullptr) << "a rectangle has no mask";
}

TEST(SpriteMaskTest, MaskKindsShapeTheBits) {
    // A full 9 x 9 frame: rows of 2 bytes; the shapes are inscribed in its box.
    struct Case {
        int32_t shape;
        bool centre, edgeMiddle, corner;
    } cases[] = {
        {SPRITE_MASK_PRECISE, true, true, true},
        {SPRITE_MASK_ELLIPSE, true, true, false},
        {SPRITE_MASK_DIAMOND, true, true, false},
    };
    for (const Case& c : cases) {
        SpriteOf s(9, 9, Full(9, 9));
        const int32_t rect[4] = {0, 0, 0, 0};
        s.sprite.SetCollisionMask(true, 1, rect, c.shape, 0);
        const uint8_t* mask = s.sprite.GetMask(0);
        ASSERT_NE(mask, nullptr);
        EXPECT_EQ(s.sprite.MaskBitSet(4, 4, mask), c.centre) << c.shape;
        EXPECT_EQ(s.sprite.MaskBitSet(0, 4, mask), c.edgeMiddle) << c.shape;
        EXPECT_EQ(s.sprite.MaskBitSet(0, 0, mask), c.corner) << c.shape;
    }
    // The diamond leaves out what the ellipse keeps near the corners.
    SpriteOf e(9, 9, Full(9, 9)), d(9, 9, Full(9, 9));
    const int32_t rect[4] = {0, 0, 0, 0};
    e.sprite.SetCollisionMask(true, 1, rect, SPRITE_MASK_ELLIPSE, 0);
    d.sprite.SetCollisionMask(true, 1, rect, SPRITE_MASK_DIAMOND, 0);
    EXPECT_TRUE(e.sprite.MaskBitSet(1, 1, e.sprite.GetMask(0)));
    EXPECT_FALSE(d.sprite.MaskBitSet(1, 1, d.sprite.GetMask(0)));
}

TEST(SpriteMaskTest, PreciseMasksArePerFrameOrSharedByEveryFrame) {
    // Two frames of 4 x 4: the first opaque on its left column, the second on its right one.
    SpriteOf s(8, 4, Pixels(8, 4, [](int32_t x, int32_t) { return x == 0 || x == 7; }), 2);
    const int32_t rect[4] = {0, 0, 0, 0};
    s.sprite.SetCollisionMask(true, 1, rect, SPRITE_MASK_PRECISE, 0);
    EXPECT_TRUE(s.sprite.MaskBitSet(0, 0, s.sprite.GetMask(0)));
    EXPECT_FALSE(s.sprite.MaskBitSet(3, 0, s.sprite.GetMask(0)));
    EXPECT_TRUE(s.sprite.MaskBitSet(3, 0, s.sprite.GetMask(1)));
    EXPECT_FALSE(s.sprite.MaskBitSet(0, 0, s.sprite.GetMask(1)));
    // Shared: the second frame's mask holds the first frame's shape too.
    s.sprite.SetCollisionMask(false, 1, rect, SPRITE_MASK_PRECISE, 0);
    EXPECT_TRUE(s.sprite.MaskBitSet(0, 0, s.sprite.GetMask(1)));
    EXPECT_TRUE(s.sprite.MaskBitSet(3, 0, s.sprite.GetMask(1)));
    EXPECT_TRUE(s.sprite.MaskBitSet(0, 0, s.sprite.GetMask(-1))) << "frame -1 is the last";
}

TEST(SpriteLoadTest, PixelsThatCannotHoldTheirFramesMakeNoSprite) {
    std::vector<uint8_t> rgba = Full(4, 4);
    CSprite sprite;
    EXPECT_FALSE(sprite.LoadFromPixels(rgba.data(), 4, 4, 5, 1, false, false, 0, 0)) << "frames narrower than a pixel";
    EXPECT_EQ(sprite.m_numFrames, 0);
    EXPECT_FALSE(sprite.LoadFromPixels(nullptr, 4, 4, 1, 1, false, false, 0, 0));
    EXPECT_TRUE(sprite.LoadFromPixels(rgba.data(), 4, 4, 0, 1, false, false, 0, 0)) << "0 frames counts as 1";
    EXPECT_EQ(sprite.m_numFrames, 1);
    EXPECT_EQ(sprite.m_width, 4);
}

// A 16 x 16 fully set mask at the origin, unscaled and unturned.
class CollisionTest : public ::testing::Test {
protected:
    SpriteOf a{16, 16, Full(16, 16)};
    SpriteOf b{16, 16, Full(16, 16)};
    const float boxA[4] = {0, 0, 16, 16};
};

TEST_F(CollisionTest, SpritesMeetAtTheSharedColumnOnlyInTheInclusiveTest) {
    const float at15[4] = {15, 0, 31, 16}, at16[4] = {16, 0, 32, 16};
    EXPECT_TRUE(a.sprite.CollisionSpriteInclusive(0, boxA, 0, 0, 1, 1, 0, &b.sprite, 0, at15, 15, 0, 1, 1, 0));
    EXPECT_TRUE(a.sprite.CollisionSpriteExclusive(0, boxA, 0, 0, 1, 1, 0, &b.sprite, 0, at15, 15, 0, 1, 1, 0));
    EXPECT_FALSE(a.sprite.CollisionSpriteExclusive(0, boxA, 0, 0, 1, 1, 0, &b.sprite, 0, at16, 16, 0, 1, 1, 0));
    EXPECT_FALSE(a.sprite.CollisionSpriteInclusive(0, boxA, 0, 0, 0, 1, 0, &b.sprite, 0, at15, 15, 0, 1, 1, 0))
        << "a zero scale never collides";
    EXPECT_FALSE(a.sprite.CollisionSpriteExclusive(0, boxA, 0, 0, 1, 1, 0, nullptr, 0, at15, 15, 0, 1, 1, 0));
}

TEST_F(CollisionTest, ARotatedRingMissesADotInItsHole) {
    SpriteOf ring(16, 16, Pixels(16, 16, [](int32_t x, int32_t y) { return x < 2 || y < 2 || x > 13 || y > 13; }),
                  1, 8, 8);
    SpriteOf dot(2, 2, Full(2, 2));
    // The ring about its centre (100, 100), turned 45 degrees: its box grows to about 11.3 each way.
    const float ringBox[4] = {88, 88, 112, 112};
    const float dotCentre[4] = {99, 99, 101, 101}, dotOnRim[4] = {100, 89, 102, 91};
    EXPECT_FALSE(ring.sprite.CollisionSpriteExclusive(0, ringBox, 100, 100, 1, 1, 45, &dot.sprite, 0, dotCentre,
                                                      99, 99, 1, 1, 0));
    // The rotated square's top corner lies at (100, 88.7).
    EXPECT_TRUE(ring.sprite.CollisionSpriteExclusive(0, ringBox, 100, 100, 1, 1, 45, &dot.sprite, 0, dotOnRim, 100,
                                                     89, 1, 1, 0));
    EXPECT_TRUE(ring.sprite.CollisionSpriteInclusive(0, ringBox, 100, 100, 1, 1, 45, &dot.sprite, 0, dotOnRim, 100,
                                                     89, 1, 1, 0));
}

TEST_F(CollisionTest, PointRectangleEllipseAndLineTestsReadTheMask) {
    // A frame whose only set pixels are the 4 x 4 block at (6, 6), drawn at (20, 30).
    SpriteOf s(16, 16, Pixels(16, 16, [](int32_t x, int32_t y) { return x >= 6 && x < 10 && y >= 6 && y < 10; }));
    const float box[4] = {26, 36, 30, 40};
    EXPECT_TRUE(s.sprite.CollisionPoint(0, 20, 30, 1, 1, 0, 26, 36));
    EXPECT_FALSE(s.sprite.CollisionPoint(0, 20, 30, 1, 1, 0, 25, 36));
    EXPECT_FALSE(s.sprite.CollisionPoint(0, 20, 30, 1, 1, 0, 20 + 16, 30)) << "outside the frame";
    // Doubled, the block covers 32..39 x 42..49.
    EXPECT_TRUE(s.sprite.CollisionPoint(0, 20, 30, 2, 2, 0, 39, 49));
    EXPECT_FALSE(s.sprite.CollisionPoint(0, 20, 30, 2, 2, 0, 40, 49));
    EXPECT_TRUE(s.sprite.CollisionRectangle(0, box, 20, 30, 1, 1, 0, 29, 39, 35, 45));
    EXPECT_FALSE(s.sprite.CollisionRectangle(0, box, 20, 30, 1, 1, 0, 10, 10, 25, 35));
    EXPECT_TRUE(s.sprite.CollisionEllipse(0, box, 20, 30, 1, 1, 0, 24, 34, 32, 42));
    // The ellipse's box overlaps the block's corner, the ellipse itself does not.
    EXPECT_FALSE(s.sprite.CollisionEllipse(0, box, 20, 30, 1, 1, 0, 29, 39, 41, 51));
    EXPECT_TRUE(s.sprite.CollisionLine(0, box, 20, 30, 1, 1, 0, 20, 30, 40, 50)) << "the diagonal crosses it";
    EXPECT_FALSE(s.sprite.CollisionLine(0, box, 20, 30, 1, 1, 0, 20, 45, 40, 35));
    EXPECT_TRUE(s.sprite.CollisionLine(0, box, 20, 30, 1, 1, 0, 10, 37, 50, 37)) << "a horizontal line is a rectangle";
}

TEST(NineSliceBoxTest, AnEnabledNineSliceKeepsTheSlicesWhenScaled) {
    // A 48 x 48 sprite whose box is columns 8..39: inside the 16-pixel slices
    // the box edges keep their distance to the frame's edge.
    SpriteOf s(48, 48, Pixels(48, 48, [](int32_t x, int32_t) { return x >= 8 && x <= 39; }));
    auto n = std::make_shared<CNineSliceData>();
    n->m_left = n->m_top = n->m_right = n->m_bottom = 16;
    n->m_enabled = true;
    s.sprite.SetNineSlice(std::move(n));
    float box[4];
    s.sprite.GetBoundingBox(box, 2, 1);
    EXPECT_FLOAT_EQ(box[0], 8);
    EXPECT_FLOAT_EQ(box[2], 96 - 8);
    // A zero slice: the edge stretches with the centre.
    s.sprite.GetNineSlice()->m_left = 0;
    s.sprite.GetBoundingBox(box, 2, 1);
    EXPECT_FLOAT_EQ(box[0], 8.0f / 32 * 80);
}

}  // namespace
