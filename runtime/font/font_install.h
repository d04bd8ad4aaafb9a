// What the font area gives the program at install.
#pragma once

// The text and font-query builtins take their places in the graphics module,
// the font family joins the resource module.
void Font_Install();
