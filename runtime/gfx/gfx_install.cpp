#include "runtime/gfx/gfx_install.h"

#include "runtime/gfx/image_decode.h"
#include "runtime/gfx/splash_graphics.h"
#include "runtime/gfx/vertex_buffer.h"
#include "runtime/gfx/vertex_format.h"

void Gfx_Install() {
    // Textures from encoded images: texture pages, the splash, loaded files.
    Image_Init();
    VertexFormat_Install();
    VertexBuffer_Install();
    SplashGraphics_Install();
}
