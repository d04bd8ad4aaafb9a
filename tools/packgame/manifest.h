// The readable manifest of the game data (gamedata/), turned into the game
// data file. game.json holds the header, the options, the feature names and
// the texture pages; every index the program uses by number is written in it.
// Unknown keys and values of the wrong kind are errors, so a typo never
// packs silently.
//
// The file is made by the sections of kManifestSections (manifest.cpp), in
// order: each reads its member of game.json (or its own folder) and writes its
// chunks. A step that adds a chunk adds its section there.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "runtime/data/chunk_layouts.h"
#include "tools/packgame/form_writer.h"

struct json_object;

// What the sections share while one file is packed.
struct ManifestPack {
    std::string folder;  // the manifest folder; files are named relative to it
    FormWriter writer;
    GameHeader header;  // read first, so later sections know the format version
    // Bytes of files the manifest names, alive until the file is finished.
    std::deque<std::vector<uint8_t>> files;
    // Texts made while packing (a file's bytes as text), alive as long.
    std::deque<std::string> texts;
    // The audio files of group 0 in AUDO order, pointing into files; and
    // those of every other group (index = group), each packed into a file of
    // its own beside the game data.
    std::vector<ImageBytes> audioFiles;
    std::vector<std::vector<ImageBytes>> groupAudioFiles;
    // Files written beside the game data: name and bytes.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> sideFiles;
    // Texture pages and their entries, gathered by the sections that fill
    // them and written together (TPAG before TXTR, which names its entries' pages).
    std::vector<TexturePage> pages;
    std::vector<TexturePageEntry> entries;
    // Sprite masks made while packing, alive as long.
    std::deque<std::vector<uint8_t>> maskBits;
    // Reads a file of the manifest folder and keeps it.
    const std::vector<uint8_t>& ReadFile(const std::string& name);
};

struct ManifestSection {
    const char* key;  // the member of game.json this section reads; null for none
    // value is null when game.json has no such member.
    void (*pack)(json_object* value, ManifestPack& pack);
};

// Files the game data needs beside it ("audiogroup1.dat", ...).
using ManifestSideFiles = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// "shaders": [{"name", "type", "vertex", "fragment", "attributes"}, ...];
// writes SHDR.
void Manifest_PackShaders(json_object* value, ManifestPack& pack);

// Packs game.json (its text) into an image; files it names are read from folder.
bool Manifest_PackGameJson(const std::string& json, const std::string& folder, std::vector<uint8_t>& image,
                           std::string& error, ManifestSideFiles* sideFiles = nullptr);
// The text of the folder's game.json; false with error when it cannot be read.
bool Manifest_ReadGameJson(const std::string& folder, std::string& json, std::string& error);
// Packs the manifest folder.
bool Manifest_Pack(const std::string& folder, std::vector<uint8_t>& image, std::string& error,
                   ManifestSideFiles* sideFiles = nullptr);
