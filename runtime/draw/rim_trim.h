// Which points of a convex rim a filled shape of one colour can do without.
//
// A filled shape covers the pixels whose centres its rim encloses, each
// exactly once, however the inside is cut into triangles. A run of rim
// points can be replaced by the chord between its ends when no pixel centre
// lies in the sliver between the two or within a margin of it: the pixels
// covered stay the same, byte for byte. The margin is far above what
// snapping vertices to a rasteriser's sub-pixel grid can move an edge.
#pragma once

#include <cstdint>

// Rim points in pixels (a pixel's centre at half-integers), in order around
// a convex shape either way, the last closing it. keep[i] is set for the
// points to draw (the first and the last always); returns how many.
int32_t Rim_Trim(const float* x, const float* y, int32_t count, bool* keep);

// Points the trimming takes at most: beyond that a rim is kept whole.
constexpr int32_t kRimTrimMaxPoints = 257;
