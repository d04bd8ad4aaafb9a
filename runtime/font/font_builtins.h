// The font family of the resource module's builtins.
#pragma once

// Registers the family's builtins in their order (of the resource module).
void FontBuiltins_Register();
