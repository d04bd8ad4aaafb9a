// The extension packages of the manifest: game.json's "extensions", a list of
// packages, each with its files (a native library or a script file), their
// functions with the ids scripts call them by, start-up and shut-down
// functions, and named options given as plain JSON values.
#pragma once

struct ManifestPack;
struct json_object;

// Writes EXTN; nothing when the manifest has no "extensions".
void Manifest_PackExtensions(json_object* extensions, ManifestPack& pack);
