// The index the packer gives each asset that the application addresses by
// number, under the asset's own name, and the header that hands them to the
// application's code: a manifest that moves an asset moves the code's number
// with it, and one that renames or drops an asset the code names stops the
// build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ManifestAssetIndex {
    const char* kind;  // "object", "sprite", "room", "font", "sound" or "shader"
    std::string name;
    uint32_t index;
};

// The objects, rooms, fonts and sounds by the index their files give, the
// sprites and shaders by their place in game.json's lists, each kind in index
// order. False with error when the folder cannot be read as the packer reads
// it (an index given twice, a file without index or name).
bool Manifest_AssetIndices(const std::string& folder, std::vector<ManifestAssetIndex>& indices,
                           std::string& error);

// The header: a namespace a kind ("game_object", "game_sprite", ...) with an
// `inline constexpr int` an asset, and the list of every row
// (kGameAssetIndices). A name that is no identifier of the application's own
// (one with a double underscore, or a leading one before a capital: the
// runtime's shaders, found by name) gets no constant but stays in the list.
std::string Manifest_AssetIndexHeader(const std::vector<ManifestAssetIndex>& indices);
