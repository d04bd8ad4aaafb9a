// The manifest's fonts: one JSON file per font in the manifest's "fonts"
// folder, each naming its index:
//   {"index": 0, "name": "fnt_text", "face": "DejaVu Sans", "size": 14,
//    "bold": false, "italic": false, "first": 32, "last": 255,
//    "chars": "extra characters beyond the range", "sdfSpread": 0}
// The face is found through fontconfig among the system's free fonts and
// rasterised with FreeType at 96 dots per inch, the glyphs of first..last
// and of "chars" (when the face has them) placed on a texture page of the
// font's own by the shelf packer, the whole page one texture page entry. The
// U+25AF substitute of missing chars is there only when "chars" names it.
// sdfSpread above 0 stores signed distance fields.
#pragma once

#include <cstdint>
#include <string>

struct json_object;
struct ManifestPack;

// Empty pixels around each glyph: drawing reads one texel past the glyph's
// rectangle, half a texel more for its padding.
constexpr uint32_t FONT_PAGE_GAP = 2;
constexpr uint32_t FONT_PAGE_MAX = 4096;

// Writes FONT and adds the fonts' pages and entries to the pack.
void Manifest_PackFonts(json_object* value, ManifestPack& pack);
// The font file fontconfig gives for a face and style; empty when none.
std::string Manifest_FindFace(const char* face, bool bold, bool italic);
