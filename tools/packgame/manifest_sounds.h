// The sounds of the manifest: gamedata/sounds/*.json, one sound a file, each
// naming its index, its audio group and a WAV or Ogg file beside it; and
// game.json's "audioGroups", the names of the audio groups. Group 0's files
// go into the game data; every other group's into "audiogroup<n>.dat".
#pragma once

struct ManifestPack;
struct json_object;

// Writes SOND and AGRP, and keeps the sounds' files for AUDO.
void Manifest_PackSounds(json_object* audioGroups, ManifestPack& pack);
// Writes AUDO: the files of group 0, in the order the sounds' records name
// them; and each other group's file as a side file of the pack.
void Manifest_PackAudioFiles(json_object*, ManifestPack& pack);
