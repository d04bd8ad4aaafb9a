/*
 * Draws the shown virtual keys as one batch of opaque white triangles, counting them first so that
 * a frame with none returns before any service is asked.
 */
#include <cstddef>
#include <vector>

#include "runtime/gfx/vertex_batch.h"
#include "runtime/input/io_state.h"
#include "runtime/input/virtual_keys.h"

void IO_VirtualKeysDraw() {
    int32_t shown = 0;
    for (int32_t i = 0; i < IO_VIRTUAL_KEY_SLOTS; ++i) {
        const VirtualKey* k = IO_VirtualKeyAt(i);
        if (k && (k->flags & 2)) ++shown;
    }
    if (shown == 0) return;

    int32_t cw = 0, ch = 0;
    g_InputServices.clientSize(&cw, &ch);
    int32_t gw = cw, gh = ch;
    if (!g_InputServices.guiSize(&gw, &gh)) {
        gw = cw;
        gh = ch;
    }
    int32_t sx = 0, sy = 0, sw = cw, sh = ch;
    g_InputServices.surfaceRect(&sx, &sy, &sw, &sh);
    // Two triangles a key, six vertices of x and y, make 12 floats: three shown keys need 36.
    std::vector<float> xy(size_t(shown) * 12);
    int32_t count = IO_VirtualKeysQuads(xy.data(), shown, float(gw), float(gh), float(sx), float(sy),
                                        float(sw), float(sh));
    if (count == 0) return;

    g_InputServices.beginScreenSpace();
    auto* v = static_cast<Vertex24*>(
        Graphics::AllocVerts(PRIM_TRIANGLELIST, nullptr, VertexKind::Textured, count * 6));
    // A null from AllocVerts skips the fill, while endScreenSpace still runs to pair with the
    // begin above.
    if (v) {
        for (int32_t i = 0; i < count * 6; ++i)
            v[i] = Vertex24{0.0f, 0.0f, 0xFFFFFFFFu, xy[size_t(i) * 2], xy[size_t(i) * 2 + 1], 0.5f};
    }
    g_InputServices.endScreenSpace();
}
