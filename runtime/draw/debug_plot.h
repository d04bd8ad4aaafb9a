// Line plots of the overlay's windows, drawn with ImGui's draw lists: a
// framed plot area with a grid, lines of points in plot units, and a legend
// in its top right corner. Points come from scrolling buffers, rings that
// keep the newest points and read back oldest first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct PlotPoint {
    float x, y;
};

struct ScrollingBuffer {
    ScrollingBuffer() { points.reserve(size_t(maxSize)); }
    // Appends until the buffer holds its maximum, then overwrites the oldest.
    void AddPoint(float x, float y);
    int32_t Count() const { return int32_t(points.size()); }
    // The i-th point in time order (0: the oldest).
    const PlotPoint& At(int32_t i) const { return points[size_t((offset + i) % Count())]; }

    int32_t maxSize = 2000;
    int32_t offset = 0;  // the oldest point once the buffer is full
    std::vector<PlotPoint> points;
};

struct DebugPlotLine {
    const char* label;
    const ScrollingBuffer* points;
    uint32_t colour;  // ABGR, red in the low byte
};

struct DebugPlotRange {
    float xMin, xMax, yMin, yMax;
};

// The first colour of the plots' palette: the frame time's line.
constexpr uint32_t kDebugPlotFirstColour = 0xffb0724cu;

// A plot of the given size (a width of -1: the room left on the line) as one
// item of the current window, its frame and plot area filled with the
// background. False, with nothing drawn but the item's room, when the plot
// lies outside the window's visible part.
bool DebugPlot_Draw(const char* id, float width, float height, const DebugPlotRange& range, uint32_t background,
                    const DebugPlotLine* lines, int32_t count);
