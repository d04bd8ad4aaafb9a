// The text and font-query builtins of the graphics module.
#pragma once

// Adds the rows to the graphics module at their places in its order.
void TextBuiltins_Install();
