// The thirty colour words of the language and their colour numbers (blue ×
// 65536 + green × 256 + red, as decimal text). A word matches only as a
// whole, case and all: "rosso " or "Rosso" is no colour word, and "verde"
// never matches inside "verde_scuro".
#pragma once

#include <string_view>
#include <vector>

// The number text of the colour the word names; null when it names none.
const char* ColourWord_Number(std::string_view word);
// The thirty words, in the passes' order.
std::vector<std::string_view> ColourWord_Words();
