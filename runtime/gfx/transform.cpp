// The current transform: view, projection and world with their products.
// Every change flushes the batch first, so batched vertices are drawn with
// the transform in force when they were reserved.
#include "runtime/gfx/display.h"
#include "runtime/gfx/matrix.h"
#include "runtime/gfx/state_manager.h"
#include "runtime/gfx/vertex_batch.h"

namespace {

// Keeps one shared transform block and its derived products in step. The setters store new
// matrices and call Recompute, which refreshes the products, the user shader matrices and the
// dirty state, while changes to view or projection also raise a flag that TakeFrustumDirty hands
// out once.
TransformBlock MakeIdentityBlock() {
    TransformBlock block;
    Matrix_Identity(block.view);
    Matrix_Identity(block.projection);
    Matrix_Identity(block.world);
    Matrix_Identity(block.worldView);
    Matrix_Identity(block.worldViewProjection);
    return block;
}

TransformBlock g_transform = MakeIdentityBlock();
bool g_frustumDirty = true;

// World times view comes first because the second product is built from it. Pass false only if
// neither has changed.
void Recompute(bool worldView) {
    if (worldView) Matrix_Multiply(g_transform.worldView, g_transform.world, g_transform.view);
    Matrix_Multiply(g_transform.worldViewProjection, g_transform.worldView, g_transform.projection);
    Graphics_GiveUserShaderMatrices();
    StateManager::SetDirty(StateManager::DIRTY_MATRIX);
}

}  // namespace

namespace Graphics {

void GetMatrix(int32_t kind, Matrix& out) {
    switch (kind) {
        case MATRIX_VIEW: out = g_transform.view; break;
        case MATRIX_PROJECTION: out = g_transform.projection; break;
        case MATRIX_WORLD: out = g_transform.world; break;
        default: Matrix_Identity(out); break;
    }
}

void SetMatrix(int32_t kind, const Matrix& matrix) {
    // Without a device the new matrix is dropped, not kept for later.
    if (!Display_HasDevice()) return;
    Flush();
    switch (kind) {
        case MATRIX_VIEW: g_transform.view = matrix, g_frustumDirty = true; break;
        case MATRIX_PROJECTION: g_transform.projection = matrix, g_frustumDirty = true; break;
        case MATRIX_WORLD: g_transform.world = matrix; break;
        default: return;
    }
    Recompute(true);
}

// Null leaves that matrix as it is. Setting several here costs one flush and one recompute.
void SetMatrices(const Matrix* world, const Matrix* view, const Matrix* projection) {
    if (!Display_HasDevice()) return;
    Flush();
    if (world) g_transform.world = *world;
    if (view) g_transform.view = *view;
    if (projection) g_transform.projection = *projection;
    if (view || projection) g_frustumDirty = true;
    Recompute(view || world);
}

const TransformBlock& CurrentTransform() { return g_transform; }

// Reading clears the flag, so only the first caller after a change sees true.
bool TakeFrustumDirty() {
    bool dirty = g_frustumDirty;
    g_frustumDirty = false;
    return dirty;
}

}  // namespace Graphics
