// packgame <manifest folder> <output file>: packs the manifest into a game
// data file, and writes the files it needs beside it (audio groups).
// packgame --indices <manifest folder> <header>: writes the header of the
// assets' indices that the application's code names them by.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_indices.h"

namespace {

// Written beside the target and renamed, so a failed write never leaves half a file.
bool WriteWhole(const std::string& output, const std::vector<uint8_t>& bytes) {
    std::string partial = output + ".partial";
    FILE* file = std::fopen(partial.c_str(), "wb");
    bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file && std::fclose(file) != 0) written = false;
    if (!written || std::rename(partial.c_str(), output.c_str()) != 0) {
        std::fprintf(stderr, "packgame: cannot write %s\n", output.c_str());
        std::remove(partial.c_str());
        return false;
    }
    return true;
}

// A header that says what it said before is left alone, so the code that
// includes it is not built again for a manifest change that moves no index.
int WriteIndices(const std::string& folder, const std::string& header) {
    std::vector<ManifestAssetIndex> indices;
    std::string error;
    if (!Manifest_AssetIndices(folder, indices, error)) {
        std::fprintf(stderr, "packgame: %s\n", error.c_str());
        return 1;
    }
    const std::string text = Manifest_AssetIndexHeader(indices);
    std::ifstream existing(header, std::ios::binary);
    std::stringstream before;
    before << existing.rdbuf();
    if (existing && before.str() == text) return 0;
    return WriteWhole(header, std::vector<uint8_t>(text.begin(), text.end())) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--indices") == 0) return WriteIndices(argv[2], argv[3]);
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: packgame <manifest folder> <output file>\n"
                     "       packgame --indices <manifest folder> <header>\n");
        return 2;
    }
    std::vector<uint8_t> image;
    std::string error;
    ManifestSideFiles sideFiles;
    if (!Manifest_Pack(argv[1], image, error, &sideFiles)) {
        std::fprintf(stderr, "packgame: %s\n", error.c_str());
        return 1;
    }
    std::string output = argv[2];
    std::string folder = output.substr(0, output.find_last_of('/') + 1);
    for (const auto& [name, bytes] : sideFiles)
        if (!WriteWhole(folder + name, bytes)) return 1;
    return WriteWhole(output, image) ? 0 : 1;
}
