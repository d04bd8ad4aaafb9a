// The tile-set builtins that hand a background's image to scripts: its
// texture handle (for primitives, vertex buffers and shaders) and its UV set.
#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/gfx/background.h"
#include "runtime/gfx/builtin_values.h"
#include "runtime/gfx/gfx_install.h"
#include "runtime/gfx/texture.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"

namespace {

// Reports a bad index and still returns null, so each caller has to check before using the
// pointer.
CBackground* ExistingBackground(RValue* args) {
    CBackground* b = Background_Get(QVGetInt32(args, 0));
    if (!b) Error_Report("Trying to get texture from non-existing background.");
    return b;
}

BUILTIN_ROUTINE(F_TilesetGetTexture) {
    // Whatever result held is released before being overwritten. The -1 set next is what a script
    // gets for a missing background.
    result.ReleaseIfHeap();
    result.kind = VALUE_NUMBER;
    result.val = -1;
    CBackground* b = ExistingBackground(args);
    if (!b) return;
    // The handle is 64 bits wide, so it goes into v64 under the pointer kind instead of being
    // stored as a real.
    result.v64 = b->GetTexture();
    result.flags = 0;
    result.kind = VALUE_PTR;
}

BUILTIN_ROUTINE(F_TilesetGetUvs) {
    CBackground* b = ExistingBackground(args);
    // Returns before result is written.
    if (!b) return;
    const TPE* entry = nullptr;
    GR_Texture_ResolveHandle(b->GetTexture(), &entry);
    double uvs[8];
    GR_TPE_UVs(entry, uvs);
    GfxResult_Reals(result, uvs, 8);
}

}  // namespace

void InitTilesetFunctions() {
    Code_Function_Add("tileset_get_texture", F_TilesetGetTexture, 1, 1);
    Code_Function_Add("tileset_get_uvs", F_TilesetGetUvs, 1, 1);
}
