// png-pixels: the colours of pixels of a PNG file, for the checks that run
// orvena-run as a user does and look at the frame it kept.
//   png-pixels FILE X,Y ...   prints "X,Y RRGGBB" for each pixel asked for
// (nothing for a pixel outside the picture); exits 1 when the file is no PNG.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: png-pixels FILE X,Y ...\n");
        return 2;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, argv[1])) return 1;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return 1;
    for (int i = 2; i < argc; ++i) {
        int x = -1, y = -1;
        if (std::sscanf(argv[i], "%d,%d", &x, &y) != 2) return 2;
        if (x < 0 || y < 0 || png_uint_32(x) >= image.width || png_uint_32(y) >= image.height) continue;
        const png_byte* p = &pixels[(size_t(y) * image.width + size_t(x)) * 3];
        std::printf("%d,%d %02X%02X%02X\n", x, y, p[0], p[1], p[2]);
    }
    return 0;
}
