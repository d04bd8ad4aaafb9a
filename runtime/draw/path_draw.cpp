// Drawing of paths (draw_path) and of motion-planning grids (mp_grid_draw),
// for seeing what an instance will follow and where it may go.
#include "runtime/draw/path_draw.h"

#include <cmath>

#include "runtime/core/error_report.h"
#include "runtime/draw/draw_state.h"
#include "runtime/draw/shapes.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/world/motion_grid.h"
#include "runtime/world/path.h"
#include "runtime/world/path_table.h"

void Path_Draw(const CPath& path, float x, float y, bool absolute) {
    // Rounds to the nearest count, ties to even in the default rounding mode: length 100 gives 25
    // and length 10 (2.5) gives 2. A length of 2 or less gives 0, so nothing is allocated.
    const int32_t n = int32_t(std::nearbyint(path.Length() / 4.0f));
    if (n <= 0) return;
    const int32_t count = path.Closed() ? n + 1 : n;
    auto* v = static_cast<Vertex16*>(
        Graphics::AllocVerts(PRIM_LINESTRIP, GR_Primitive_Texture(), VertexKind::Untextured, count));
    // Without room in the batch the path is skipped, as the loop writes straight into the returned
    // vertices.
    if (!v) return;
    float dx = x, dy = y;
    // With the path's start at (100, 50) and x = 20, dx becomes -80, so a path point at 110 is
    // drawn at 30.
    if (!absolute) {
        PathPoint start = path.GetPosition(0.0f);
        dx -= start.x;
        dy -= start.y;
    }
    const float z = GR_Draw_Get_Depth();
    const uint32_t colour = GR_Draw_Get_Colour();
    // With 25 vertices the step is 0.04 and the last one is taken at about 0.96.
    const float step = 1.0f / float(count);
    float t = 0.0f;
    // The strip stops one step short of the end, as the fraction never reaches 1.
    for (int32_t k = 0; k < count; ++k, t += step) {
        PathPoint at = path.GetPosition(t);
        v[k] = Vertex16{at.x + dx, at.y + dy, z, colour};
    }
}

void MPGrid_Draw(const CGrid& grid) {
    const float cw = float(grid.CellWidth()), ch = float(grid.CellHeight());
    for (int32_t h = 0; h < grid.HCells(); ++h)
        for (int32_t v = 0; v < grid.VCells(); ++v) {
            // Colours hold red in the low byte, so 0x0000FF is red. A negative cell value means
            // blocked; zero and above count as free.
            const int32_t colour = grid.GetCell(h, v) < 0 ? 0x0000FF : 0x008000;
            // h counts columns and v rows: with Left 0 and cells 16 wide, column 3 spans x 48 to
            // 64.
            const float x = float(grid.Left()) + cw * float(h), y = float(grid.Top()) + ch * float(v);
            GR_Draw_Rectangle_Colours(x, y, x + cw, y + ch, colour, colour, colour, colour, false);
        }
}

namespace {

BUILTIN_ROUTINE(F_DrawPath) {
    const CPath* path = Path_GetByIndex(QVGetInt32(args, 0));
    if (!path) return Error_Report("Trying to drawn non-existing path.");
    // An absolute draw never reads arguments 1 and 2, the position.
    if (QVGetBool(args, 3)) Path_Draw(*path, 0.0f, 0.0f, true);
    else Path_Draw(*path, QVGetFloat(args, 1), QVGetFloat(args, 2), false);
}

BUILTIN_ROUTINE(F_MpGridDraw) {
    // An index with no grid draws nothing and reports no error, unlike draw_path.
    if (const CGrid* grid = MPGrid_Get(QVGetInt32(args, 0))) MPGrid_Draw(*grid);
}

}  // namespace

void PathDraw_RegisterGraphicBuiltins() {
    Code_Function_Add("draw_path", F_DrawPath, 4, 0);
}

void PathDraw_RegisterGameBuiltins() {
    Code_Function_Add("mp_grid_draw", F_MpGridDraw, 1, 0);
}
