// The system's font files, for fonts added by the name of an installed
// font. The system's fonts are the ones fontconfig lists; a name finds the
// file whose own name is exactly that name, or that name with ".ttf" added,
// never anything by a partial or case-blind match. Names that are paths (a
// "/" or "\" in them) or too long are refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

bool FontFile_Exists(const char* name);
// The whole file; false when there is none or it cannot be read.
bool FontFile_Load(const char* name, std::vector<uint8_t>& contents);
// The file fontconfig matches best for a pattern ("DejaVu Sans Mono:bold");
// empty when fontconfig finds no file.
std::string FontFile_Match(const char* pattern);
