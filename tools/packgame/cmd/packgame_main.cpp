// packgame <manifest folder> <output file>: packs the manifest into a game data file.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/packgame/manifest.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: packgame <manifest folder> <output file>\n");
        return 2;
    }
    std::vector<uint8_t> image;
    std::string error;
    if (!Manifest_Pack(argv[1], image, error)) {
        std::fprintf(stderr, "packgame: %s\n", error.c_str());
        return 1;
    }
    // Written beside the target and renamed, so a failed write never leaves half a file.
    std::string output = argv[2];
    std::string partial = output + ".partial";
    FILE* file = std::fopen(partial.c_str(), "wb");
    bool written = file && std::fwrite(image.data(), 1, image.size(), file) == image.size();
    if (file && std::fclose(file) != 0) written = false;
    if (!written || std::rename(partial.c_str(), output.c_str()) != 0) {
        std::fprintf(stderr, "packgame: cannot write %s\n", output.c_str());
        std::remove(partial.c_str());
        return 1;
    }
    return 0;
}
