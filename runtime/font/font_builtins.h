// The font family of the resource module's builtins.
#pragma once

// Registers the family's builtins in their order.
void FontBuiltins_Register();
// Chains the family after what the resource module registers before it.
void FontBuiltins_Install();
