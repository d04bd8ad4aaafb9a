// The manifest's asset tags and language table.
//
// "tags" in game.json: a list of tagged assets, each
//   {"kind": "sprite", "index": 0, "tags": ["hero", "player"]}
// kind is one of "object", "sprite", "sound", "room", "background", "path",
// "script", "font", "timeline", "tileset", "shader", "sequence", "animcurve",
// "particlesystem"; index is the asset's index in its kind. The tag names
// are gathered in the order they first appear.
//
// "languages" in game.json: the entry keys and, per language, one text for
// each key in key order (null leaves a text out):
//   {"keys": ["greeting", "farewell"],
//    "languages": [{"name": "en", "second": "English", "texts": ["Hello", "Bye"]}, ...]}
#pragma once

struct json_object;
struct ManifestPack;

// Writes TAGS (nothing when the manifest has no tags).
void Manifest_PackTags(json_object* value, ManifestPack& pack);
// Writes LANG (nothing when the manifest has no languages).
void Manifest_PackLanguages(json_object* value, ManifestPack& pack);
