// The readable manifest of the game data (gamedata/), turned into the game
// data file. game.json holds the header, the options, the feature names and
// the texture pages; every index the program uses by number is written in it.
// Unknown keys and values of the wrong kind are errors, so a typo never
// packs silently.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Packs game.json (its text) into an image; files it names are read from folder.
bool Manifest_PackGameJson(const std::string& json, const std::string& folder, std::vector<uint8_t>& image,
                           std::string& error);
// Packs the manifest folder.
bool Manifest_Pack(const std::string& folder, std::vector<uint8_t>& image, std::string& error);
