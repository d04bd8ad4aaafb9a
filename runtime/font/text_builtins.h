// The text and font-query builtins of the graphics module.
#pragma once

// The font queries, of the graphics module after the primitives' vertices.
void TextBuiltins_RegisterFontQueries();
// Fonts and alignment set, text measured and drawn, of the graphics module
// after the texture queries.
void TextBuiltins_RegisterText();
