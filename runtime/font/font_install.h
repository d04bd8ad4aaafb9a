// What the font area gives the program at install.
#pragma once

// The text and font-query builtins take their places in the graphics module.
void Font_Install();
