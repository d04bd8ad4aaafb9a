// The overlay's line plots (see debug_plot.h).
#include "runtime/draw/debug_plot.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

// Keeps samples in a ring and draws them as line plots inside the current ImGui window.
// DebugPlot_Draw first claims its item, then measures the tick labels, since the widest one fixes
// the left edge of the plot area, and only then maps plot units to pixels for the grid, the lines
// and the legend. It reads each buffer through At, which undoes the ring's rotation, so a line
// runs from the oldest point to the newest. An ImGui window must be open, because position, room
// and draw list come from it.
void ScrollingBuffer::AddPoint(float x, float y) {
    if (Count() < maxSize) {
        points.push_back(PlotPoint{x, y});
        return;
    }
    points[size_t(offset)] = PlotPoint{x, y};
    // offset is both the next slot to overwrite and the oldest point: with room for 4 and offset
    // 3, the write goes to slot 3 and offset wraps to 0.
    offset = (offset + 1) % maxSize;
}

namespace {

constexpr float kPadding = 10.0f;   // around the plot area, inside the frame
constexpr float kTickGap = 5.0f;    // between a tick label and the plot area
constexpr int kWantedTicks = 5;

// A round step (1, 2 or 5 times a power of ten) that cuts the span into
// about the wanted number of parts.
double TickStep(double span) {
    if (!(span > 0.0) || !std::isfinite(span)) return 0.0;
    const double raw = span / kWantedTicks;
    // For a span of 12, raw is 2.4 and magnitude 1, so 1 and 2 fall short and the step is 5; a
    // span of 33 gives raw 6.6 and falls through to 10. The 0.999 lets a factor pass when rounding
    // leaves it a hair below raw.
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0})
        if (factor * magnitude >= raw * 0.999) return factor * magnitude;
    return 10.0 * magnitude;
}

void TickText(char* text, size_t size, double value, double step) {
    // Values within a hundredth of a step of zero print as 0, not -1e-17.
    std::snprintf(text, size, "%g", std::fabs(value) < step * 0.01 ? 0.0 : value);
}

}  // namespace

bool DebugPlot_Draw(const char* id, float width, float height, const DebugPlotRange& range, uint32_t background,
                    const DebugPlotLine* lines, int32_t count) {
    ImVec2 size(width, height);
    if (size.x < 0) size.x = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    ImGui::PushID(id);
    const ImVec2 p0 = ImGui::GetCursorScreenPos();
    // Position and visibility are both read before Dummy, which moves the cursor past the item.
    const bool visible = ImGui::IsRectVisible(size);
    ImGui::Dummy(size);
    ImGui::PopID();
    if (!visible) return false;

    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 p1(p0.x + size.x, p0.y + size.y);
    const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);
    const ImU32 grid = ImGui::GetColorU32(ImGuiCol_Text, 0.25f);
    draw->AddRectFilled(p0, p1, background);

    const double yStep = TickStep(double(range.yMax) - double(range.yMin));
    const double xStep = TickStep(double(range.xMax) - double(range.xMin));
    char label[32];
    float labelWidth = 0.0f;
    if (yStep > 0.0)
        for (double v = std::ceil(range.yMin / yStep) * yStep; v <= range.yMax + yStep * 1e-3; v += yStep) {
            TickText(label, sizeof label, v, yStep);
            labelWidth = std::max(labelWidth, ImGui::CalcTextSize(label).x);
        }
    const float lineHeight = ImGui::GetTextLineHeight();
    const ImVec2 a(p0.x + kPadding + labelWidth + kTickGap, p0.y + kPadding);
    const ImVec2 b(p1.x - kPadding, p1.y - kPadding - lineHeight - kTickGap);
    // Leaves only the frame when labels and padding use up the room or the range is empty. The
    // negated comparisons also catch NaN, and the divisions below rely on both spans being
    // positive.
    if (b.x <= a.x || b.y <= a.y || !(range.xMax > range.xMin) || !(range.yMax > range.yMin)) return true;
    draw->AddRectFilled(a, b, background);
    const float xScale = (b.x - a.x) / (range.xMax - range.xMin);
    const float yScale = (b.y - a.y) / (range.yMax - range.yMin);
    auto X = [&](float x) { return a.x + (x - range.xMin) * xScale; };
    auto Y = [&](float y) { return b.y - (y - range.yMin) * yScale; };

    // Grid and tick labels; the lines are square so that a point falls on
    // whole pixels, not smeared over two by the anti-aliasing fringe.
    const ImDrawListFlags flags = draw->Flags;
    // The flags belong to the draw list the whole window shares, so they are put back at the end;
    // the early returns above happen before this change.
    draw->Flags &= ~(ImDrawListFlags_AntiAliasedLines | ImDrawListFlags_AntiAliasedLinesUseTex);
    if (yStep > 0.0)
        for (double v = std::ceil(range.yMin / yStep) * yStep; v <= range.yMax + yStep * 1e-3; v += yStep) {
            const float y = std::floor(Y(float(v))) + 0.5f;
            draw->AddLine(ImVec2(a.x, y), ImVec2(b.x, y), grid);
            TickText(label, sizeof label, v, yStep);
            const float w = ImGui::CalcTextSize(label).x;
            draw->AddText(ImVec2(a.x - kTickGap - w, y - lineHeight / 2), text, label);
        }
    if (xStep > 0.0)
        for (double v = std::ceil(range.xMin / xStep) * xStep; v <= range.xMax; v += xStep) {
            const float x = std::floor(X(float(v))) + 0.5f;
            draw->AddLine(ImVec2(x, a.y), ImVec2(x, b.y), grid);
            TickText(label, sizeof label, v, xStep);
            const float w = ImGui::CalcTextSize(label).x;
            draw->AddText(ImVec2(x - w / 2, b.y + kTickGap), text, label);
        }

    // X and Y do not clamp, so this clip cuts off what lies outside the range.
    draw->PushClipRect(a, b, true);
    std::vector<ImVec2> path;
    for (int32_t l = 0; l < count; ++l) {
        const ScrollingBuffer* buffer = lines[l].points;
        if (!buffer || buffer->Count() == 0) continue;
        path.clear();
        for (int32_t i = 0; i < buffer->Count(); ++i) {
            const PlotPoint& p = buffer->At(i);
            path.emplace_back(std::floor(X(p.x)) + 0.5f, std::floor(Y(p.y)) + 0.5f);
        }
        if (path.size() == 1) path.push_back(path[0]);
        draw->AddPolyline(path.data(), int(path.size()), lines[l].colour, ImDrawFlags_None, 1.0f);
    }

    // The legend: one swatch and label per line, in a row from the top right.
    const float swatch = lineHeight - 4.0f;
    float right = b.x - kTickGap;
    // Walking from the last line leftwards keeps the row in array order. When the next entry would
    // pass the left edge the loop stops, so the first lines are the ones left without an entry.
    for (int32_t l = count - 1; l >= 0; --l) {
        const char* name = lines[l].label ? lines[l].label : "";
        const float w = ImGui::CalcTextSize(name).x;
        const float left = right - w - swatch - 4.0f;
        if (left < a.x) break;
        const ImVec2 at(left, a.y + kTickGap);
        draw->AddRectFilled(ImVec2(at.x, at.y + 2.0f), ImVec2(at.x + swatch, at.y + 2.0f + swatch), lines[l].colour);
        draw->AddText(ImVec2(at.x + swatch + 4.0f, at.y), text, name);
        right = left - 8.0f;
    }
    draw->PopClipRect();
    draw->Flags = flags;
    return true;
}
