// Sprite drawing: every form picks its frame, decides whether the sprite can
// be visible, and hands the frame to the textured-quad operations of the
// graphics back end (nine-slice sprites to their own layout). Nothing is
// drawn directly: every quad goes into the vertex batch.
#include <algorithm>
#include <cmath>

#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/matrix.h"
#include "runtime/script/console.h"
#include "runtime/core/instance_services.h"
#include "runtime/sprite/nine_slice.h"
#include "runtime/sprite/skeleton_sprite.h"
#include "runtime/sprite/sprite.h"

namespace {

// The textured-quad calls get radians, while vector, nine-slice and skeleton drawing are handed
// the angle in degrees.
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;

// The remainder keeps the sign of the frame, so negative ones are lifted by count: with 4 frames,
// -1 becomes 3 and 9 becomes 1. The count must not be zero, which callers check first.
int32_t Wrap(int32_t frame, int32_t count) {
    int32_t f = frame % count;
    return f < 0 ? f + count : f;
}

// False when the sphere of the radius around the centre lies wholly beyond a
// plane of the view frustum (the world matrix applied first).
bool InFrustum(float x, float y, float z, float radius) {
    if (GR_Get_Sprite_Culling_Off()) return true;
    Matrix world;
    Graphics::GetMatrix(MATRIX_WORLD, world);
    const float* m = world.m;
    // The longest of the three matrix columns scales the radius, so a world matrix that doubles
    // one axis doubles the sphere.
    float scale = 0;
    for (int c = 0; c < 3; ++c)
        scale = std::max(scale, std::sqrt(m[c] * m[c] + m[4 + c] * m[4 + c] + m[8 + c] * m[8 + c]));
    // The translation sits in elements 12 to 14, so the point is multiplied as a row vector.
    const float tx = x * m[0] + y * m[4] + z * m[8] + m[12];
    const float ty = x * m[1] + y * m[5] + z * m[9] + m[13];
    const float tz = x * m[2] + y * m[6] + z * m[10] + m[14];
    const FrustumPlane* planes = GR_Get_View_Frustum();
    // Without frustum planes nothing can be ruled out, so the sprite counts as visible.
    if (!planes) return true;
    // The inner side of a plane is positive. With a scale of 2 and a radius of 4, a centre 5 units
    // outside still passes, because -5 is not below -8.
    for (int i = 0; i < 6; ++i)
        if (planes[i].a * tx + planes[i].b * ty + planes[i].c * tz + planes[i].d < -(scale * radius)) return false;
    return true;
}

// The form text marks which drawing method failed, and a sprite without a name prints an empty
// one.
void ReportFailure(const char* form, const CSprite& sprite) {
    g_pDebugConsole->Output("Error attempting to draw sprite%s %s\n", form, sprite.m_pName ? sprite.m_pName : "");
}

const char kNineSliceRefused[] = "This function can't be used to draw sprites that have nine-slice drawing enabled";

// An instance's skeleton sprite at its image_index (wrapped into the track-0
// animation's length in frames when it runs outside), on its behalf.
void DrawSkeletonOf(CSkeletonSprite* skeleton, CInstance* instance, float xscale, float yscale, float angle,
                    int32_t colour, float alpha) {
    if (!skeleton) return;
    const float frame = Skeleton_InstanceFrame(instance, Skeleton_GetInstance(instance));
    // CSprite::Draw looks at this global to find whose skeleton is being drawn. The former value
    // is put back afterwards, so a draw nested in another instance's draw does not change the
    // outer one's.
    CInstance* previous = g_SkeletonDrawInstance;
    g_SkeletonDrawInstance = instance;
    skeleton->Draw(frame, instance->m_x, instance->m_y, xscale, yscale, angle, colour, alpha);
    g_SkeletonDrawInstance = previous;
}

// Slice data may be present but switched off, and it counts for sprites of kind 0 alone.
bool NineSliceOn(const CSprite& sprite) {
    const CNineSliceData* n = sprite.GetNineSlice();
    return sprite.m_kind == 0 && n && n->m_enabled;
}

}  // namespace

// Gives -1 for a sprite without frames, which also keeps Wrap from dividing by zero. Callers take
// a negative result as nothing to draw.
int32_t CSprite::PickFrame(int32_t frame) const {
    if (m_numFrames <= 0) return -1;
    return Wrap(frame, m_numFrames);
}

void CSprite::Draw(float frame, float x, float y, float xscale, float yscale, float angle, int32_t colour,
                   float alpha) {
    // Skeletons branch off before PickFrame, because their frame is a fractional position in an
    // animation and not an index into the sprite's frames.
    if (m_kind == 2) {
        if (!m_pSkeleton) return;
        // With a skeleton instance at hand its own track 0 sets the length to wrap into; otherwise
        // the first animation of the shared data does.
        if (CSkeletonInstance* si = Skeleton_GetInstance(g_SkeletonDrawInstance)) {
            frame = FModPositive(frame, si->GetAnimationFrames(nullptr, 0));
        } else if (const skel::SkeletonData* data = m_pSkeleton->Data(); data && !data->animations.empty()) {
            // Duration times frames per second gives the length in frames. Speed type 1 takes the
            // game speed as that rate, other types the sprite's own speed.
            const double rate = m_playbackSpeedType == 1 ? g_InstanceServices.gameSpeed() : m_playbackSpeed;
            const float length = float(rate * data->animations.front()->duration);
            // At 30 frames per second a 2 second animation has 60 frames, so 130 becomes 10 and -5
            // becomes 55. The outer fmod brings -60, which the inner sum turns into 60, back to 0.
            // A length of 0 is left out because fmod by zero gives NaN.
            if (length > 0 && (frame < 0 || frame >= length)) frame = std::fmod(std::fmod(frame, length) + length, length);
        }
        m_pSkeleton->Draw(frame, x, y, xscale, yscale, angle, colour, alpha);
        return;
    }
    // Floor takes -0.5 to -1 and so to the last frame, whereas the truncating forms below show
    // frame 0 for it.
    const int32_t f = PickFrame(int32_t(std::floor(frame)));
    if (f < 0) return;
    // The larger absolute scale is used, so mirrored and unevenly scaled sprites keep a positive
    // radius that covers their longer direction.
    const float radius = float(m_maxRadius) * std::max(std::fabs(xscale), std::fabs(yscale));
    if (m_kind != 2 && !InFrustum(x, y, GR_Draw_Get_Depth(), radius)) return;
    if (m_kind == 1)
        return DrawVectorFrame(f, float(m_xOrigin), float(m_yOrigin), x, y, xscale, yscale, angle, colour, alpha);
    if (m_kind != 0) return;
    if (NineSliceOn(*this)) {
        // Nine-slice drawing takes a target size instead of a scale: a sprite 32 wide at xscale 3
        // is laid out 96 wide.
        m_pNineSlice->Draw(x, y, float(m_width) * xscale, float(m_height) * yscale, angle, colour, alpha, f, this,
                           false);
        return;
    }
    TPE* entry = const_cast<TPE*>(GetTPE(f));
    // A missing frame entry and a draw refused by the back end are reported alike.
    if (!entry || !GR_Texture_Draw_TPE(entry, float(m_xOrigin), float(m_yOrigin), x, y, xscale, yscale,
                                       angle * kDegreesToRadians, colour, alpha))
        ReportFailure("", *this);
}

// Draws with the instance's own position, scale, angle, blend and alpha. The frame count is tested
// before the skeleton branch, so a skeleton sprite that counts no frames draws nothing here.
void CSprite::DrawInstance(CInstance* instance) {
    if (!instance || m_numFrames <= 0) return;
    if (m_kind == 2)
        return DrawSkeletonOf(m_pSkeleton.get(), instance, instance->m_imageXScale, instance->m_imageYScale,
                              instance->m_imageAngle, int32_t(instance->m_imageBlend), instance->m_imageAlpha);
    // The fraction of the image index is cut toward zero before wrapping: with 4 frames, 4.7 shows
    // frame 0 and -1.5 shows frame 3.
    const int32_t f = Wrap(int32_t(std::trunc(instance->GetImageIndex())), m_numFrames);
    const float xs = instance->m_imageXScale, ys = instance->m_imageYScale;
    const float radius = float(m_maxRadius) * std::max(std::fabs(xs), std::fabs(ys));
    if (m_kind != 2 && !InFrustum(instance->m_x, instance->m_y, GR_Draw_Get_Depth(), radius)) return;
    if (m_kind == 1)
        return DrawVectorFrame(f, float(m_xOrigin), float(m_yOrigin), instance->m_x, instance->m_y, xs, ys,
                               instance->m_imageAngle, int32_t(instance->m_imageBlend), instance->m_imageAlpha);
    if (m_kind != 0) return;
    if (NineSliceOn(*this)) {
        m_pNineSlice->Draw(instance->m_x, instance->m_y, float(m_width) * xs, float(m_height) * ys,
                           instance->m_imageAngle, int32_t(instance->m_imageBlend), instance->m_imageAlpha, f, this,
                           false);
        return;
    }
    TPE* entry = const_cast<TPE*>(GetTPE(f));
    if (!entry || !GR_Texture_Draw_TPE(entry, float(m_xOrigin), float(m_yOrigin), instance->m_x, instance->m_y, xs,
                                       ys, instance->m_imageAngle * kDegreesToRadians,
                                       int32_t(instance->m_imageBlend), instance->m_imageAlpha))
        ReportFailure(" (3)", *this);
}

// Takes position and image index from the instance and replaces its scale, angle, blend and alpha
// with fixed values.
void CSprite::DrawSimpleInstance(CInstance* instance) {
    if (!instance) return;
    // Skeletons are handled before the frame count is looked at, unlike in DrawInstance.
    if (m_kind == 2) return DrawSkeletonOf(m_pSkeleton.get(), instance, 1, 1, 0, -1, 1);
    // Drawn at scale 1, the sprite needs no scaling of its radius.
    if (m_kind != 2 && !InFrustum(instance->m_x, instance->m_y, GR_Draw_Get_Depth(), float(m_maxRadius))) return;
    if (m_numFrames <= 0) return;
    const int32_t f = Wrap(int32_t(std::trunc(instance->GetImageIndex())), m_numFrames);
    if (m_kind == 1)
        return DrawVectorFrame(f, float(m_xOrigin), float(m_yOrigin), instance->m_x, instance->m_y, 1, 1, 0, -1, 1);
    if (m_kind != 0) return;
    if (NineSliceOn(*this)) {
        m_pNineSlice->Draw(instance->m_x, instance->m_y, float(m_width), float(m_height), 0, -1, 1, f, this, false);
        return;
    }
    TPE* entry = const_cast<TPE*>(GetTPE(f));
    // The simple call has no origin parameters, so the origin is taken off the position here: x
    // 100 with an origin of 16 puts the left edge at 84.
    if (!entry || !GR_Texture_Draw_Simple_TPE(entry, instance->m_x - float(m_xOrigin), instance->m_y - float(m_yOrigin)))
        ReportFailure(" (9)", *this);
}

void CSprite::DrawSimple(float frame, float x, float y) {
    if (m_kind == 2) {
        // The frame goes to the skeleton as it comes, without the wrapping that Draw does.
        if (m_pSkeleton) m_pSkeleton->Draw(frame, x, y, 1, 1, 0, -1, 1);
        return;
    }
    // Cuts toward zero as the instance forms do, so -0.5 is frame 0.
    const int32_t f = PickFrame(int32_t(std::trunc(frame)));
    if (f < 0) return;
    if (m_kind != 2 && !InFrustum(x, y, GR_Draw_Get_Depth(), float(m_maxRadius))) return;
    if (m_kind == 1) return DrawVectorFrame(f, float(m_xOrigin), float(m_yOrigin), x, y, 1, 1, 0, -1, 1);
    if (m_kind != 0) return;
    if (NineSliceOn(*this)) {
        m_pNineSlice->Draw(x, y, float(m_width), float(m_height), 0, -1, 1, f, this, false);
        return;
    }
    TPE* entry = const_cast<TPE*>(GetTPE(f));
    if (!entry || !GR_Texture_Draw_Simple_TPE(entry, x - float(m_xOrigin), y - float(m_yOrigin)))
        ReportFailure(" (7)", *this);
}

// Draws a rectangle of the frame with its own rotation and four colours. The position is the
// rectangle's corner; the sprite's origin plays no part.
void CSprite::DrawGeneral(int32_t frame, float left, float top, float width, float height, float x, float y,
                          float xscale, float yscale, float angle, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                          float alpha) {
    const int32_t f = PickFrame(frame);
    if (f < 0 || m_kind != 0) return;
    const float a = angle * kDegreesToRadians;
    const float W = width * xscale, H = height * yscale;
    // The culling sphere sits on the centre of the turned rectangle. A 64 by 32 part at (100, 50)
    // has its centre at (132, 66) without rotation and at (116, 18) at 90 degrees; half the
    // diagonal, about 35.8, reaches the corners.
    const float cx = x + (W * std::cos(a) + H * std::sin(a)) / 2, cy = y + (H * std::cos(a) - W * std::sin(a)) / 2;
    if (!InFrustum(cx, cy, GR_Draw_Get_Depth(), std::sqrt(W * W + H * H) / 2)) return;
    // Refused after culling, so the error appears when the part would have been in view.
    if (NineSliceOn(*this)) return Error_Report("%s", kNineSliceRefused);
    const TPE* entry = GetTPE(f);
    if (!entry ||
        !GR_Texture_Draw_General_TPE(entry, left, top, width, height, x, y, xscale, yscale, a, c1, c2, c3, c4, alpha))
        ReportFailure(" (14)", *this);
}

// There is no culling in this form, so a nine-slice sprite is refused wherever it is placed. The
// part is drawn unrotated, with the same colour throughout.
void CSprite::DrawPart(int32_t frame, float left, float top, float width, float height, float x, float y,
                       float xscale, float yscale, int32_t colour, float alpha) {
    const int32_t f = PickFrame(frame);
    if (f < 0 || m_kind != 0) return;
    if (NineSliceOn(*this)) return Error_Report("%s", kNineSliceRefused);
    const TPE* entry = GetTPE(f);
    if (!entry ||
        !GR_Texture_Draw_Part_TPE(entry, left, top, width, height, x, y, xscale, yscale, 0, colour, alpha))
        ReportFailure(" (12)", *this);
}

// The four corners are given outright, so neither origin nor scale enters, and no culling is done.
void CSprite::DrawPos(int32_t frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      int32_t colour, float alpha) {
    const int32_t f = PickFrame(frame);
    if (f < 0) return;
    if (NineSliceOn(*this)) return Error_Report("%s", kNineSliceRefused);
    // Without frame entries nothing is drawn and nothing reported.
    const TPE* entry = GetTPE(f);
    if (!entry) return;
    if (!GR_Texture_Draw_Pos_TPE(entry, x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha)) ReportFailure(" (5)", *this);
}

void CSprite::DrawStretched(int32_t frame, float x, float y, float width, float height, int32_t colour,
                            float alpha) {
    // Both sprite sizes are divisors below. As the frame count is tested here too, PickFrame
    // cannot return -1 afterwards.
    if (m_numFrames <= 0 || width <= 0 || height <= 0 || m_width <= 0 || m_height <= 0) return;
    const int32_t f = PickFrame(frame);
    // The origin is passed as 0, so x and y are the top left corner. The scale is the wanted size
    // over the sprite's: 100 over a width of 32 gives 3.125.
    if (m_kind == 1)
        return DrawVectorFrame(f, 0, 0, x, y, width / float(m_width), height / float(m_height), 0, colour, alpha);
    if (m_kind != 0) return;
    if (NineSliceOn(*this)) {
        // The wanted size is handed over directly, with no scale worked out from it.
        m_pNineSlice->Draw(x, y, width, height, 0, colour, alpha, f, this, true);
        return;
    }
    TPE* entry = const_cast<TPE*>(GetTPE(f));
    if (!entry || !GR_Texture_Draw_TPE(entry, 0, 0, x, y, width / float(m_width), height / float(m_height), 0,
                                       colour, alpha))
        ReportFailure(" (10)", *this);
}

// Origin, scale and the area go to the back end unchanged, which lays out the repeats; no culling
// is done here.
void CSprite::DrawTiled(int32_t frame, float x, float y, float xscale, float yscale, bool horizontal,
                        bool vertical, float left, float top, float width, float height, int32_t colour,
                        float alpha) {
    const int32_t f = PickFrame(frame);
    // Vector sprites have their own tiling and leave before the test that drops the other kinds.
    if (f >= 0 && m_kind == 1)
        return DrawVectorTiled(f, x, y, xscale, yscale, horizontal, vertical, left, top, width, height, colour, alpha);
    if (f < 0 || m_kind != 0) return;
    if (NineSliceOn(*this)) return Error_Report("%s", kNineSliceRefused);
    TPE* entry = const_cast<TPE*>(GetTPE(f));
    // Unlike in DrawPos, a missing frame entry is reported here.
    if (!entry) return ReportFailure(" (16)", *this);
    if (!GR_Texture_Draw_Tiled_TPE(entry, float(m_xOrigin), float(m_yOrigin), x, y, xscale, yscale, horizontal,
                                   vertical, left, top, width, height, colour, alpha))
        ReportFailure(" (16)", *this);
}
